#pragma once
// The table of one tab of the shared-video list: one MediaInfoTableViewCell per video of the tab's
// own list (not a copy). Selecting a row shows its buttons and opens the video's page on the
// navigation stack. Its own data source and delegate. Owned by the list screen's view; main thread.
#include <memory>
#include <mutex>

#include "Classes/Sharing/Media/MediaInfoTableViewCell.h"
#include "Classes/Sharing/Media/MyMediaList.h"
#include "Classes/Shell/Media/Y4YouTubeController.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TableView.h"

class MediaListTableView : public pf::TableView,
                           public pf::TableViewDataSource,
                           public pf::TableViewDelegate,
                           public Y4YouTubeControllerDelegate {
public:
    static constexpr const char* kCellIdentifier = "MediaListCell";

    static std::shared_ptr<MediaListTableView>
    initWithFrameStyleMediaList(const pf::Rect& frame, pf::TableViewStyle style, std::shared_ptr<MediaInfoList> list);

    int tableViewNumberOfRowsInSection(pf::TableView& table, int section) override;
    std::shared_ptr<pf::TableViewCell> tableViewCellForRowAtIndexPath(pf::TableView& table,
                                                                      pf::IndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(pf::TableView& table, pf::IndexPath path) override;

    void resetRowInTable(int row);
    void cleanSelectedRow();
    void cancelSelectors();
    void removeCellById(const std::string& videoId);
    void openYoutubePreveiewAndTitle(const std::string& url, const std::string& title);
    void closeYoutubePreveiew() override;

    const std::shared_ptr<MediaInfoList>& tableData() const { return m_tableData; }
    int selectedRow() const { return m_selectedRow; }
    void setParentNavigation(pf::NavigationController* nav) { m_parentNavigation = nav; }
    const std::shared_ptr<Y4YouTubeController>& ytc() const { return m_ytc; }
    std::shared_ptr<MediaInfoTableViewCell> mediaCellAt(int row) const;

private:
    std::shared_ptr<MediaInfoList> m_tableData;
    int m_selectedRow = -1;
    bool m_isIpad = true;
    pf::NavigationController* m_parentNavigation = nullptr;
    std::shared_ptr<Y4YouTubeController> m_ytc;
    std::recursive_mutex m_lock;

protected:
    friend class pf::View;
    MediaListTableView(const pf::Rect& frame, pf::TableViewStyle style) : pf::TableView(frame, style) {}
};
