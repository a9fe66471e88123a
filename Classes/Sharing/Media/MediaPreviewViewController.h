#pragma once
// The full-screen list of shared videos: three tabs (top, new, the user's liked videos) under a
// header with a close button. It sends pending ratings and reports when it opens and closes, saves
// the user's list when it closes or the app ends, and empties the thumbnail cache once it has grown
// past 10 MiB. Nothing in the app opens it. Presented inside a navigation controller; main thread.
#include <memory>
#include <string>

#include "Classes/Sharing/Media/MediaList.h"
#include "Classes/Sharing/Media/MediaListTableView.h"
#include "Classes/Shell/Media/Y4MediaSegmentedControl.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/ViewController.h"

// The screen's owner; told when the screen closes.
class MediaPreviewViewControllerDelegate {
public:
    virtual ~MediaPreviewViewControllerDelegate() = default;
    virtual void closeMediaView() {}
};

class MediaPreviewViewController : public pf::ViewController {
public:
    static constexpr std::uint64_t kThumbCacheLimit = 10485760;
    static constexpr double kCloseGuardSeconds = 3.0;

    static std::shared_ptr<MediaPreviewViewController>
    initWithDelegate(std::weak_ptr<MediaPreviewViewControllerDelegate> delegate);

    void viewDidLoad() override;
    void loadUI();
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void updateTableWithIndex(int tab);
    void selectionChanged();
    void close();
    void removeCellById(const std::string& videoId);
    void removeMediaFromList(const pf::Notification& n);
    void removeMediaFromListUnaccesible(const pf::Notification& n) { removeMediaFromList(n); }
    void removeMediaFromMyList(const pf::Notification& n);
    void saveMediaData();
    void applicationWillTerminateNotification();
    bool shouldAutorotateToInterfaceOrientation(int orientation) const override;
    unsigned supportedInterfaceOrientations() const override;

    const std::shared_ptr<MediaListTableView>& mediaTableViewController() const { return m_table; }
    const std::shared_ptr<Y4MediaSegmentedControl>& segmentedControl() const { return m_segmentedControl; }
    const std::shared_ptr<pf::Button>& btnClose() const { return m_btnClose; }
    int selectedTab() const { return m_selectedTab; }
    double appearTime() const { return m_appearTime; }

private:
    friend class pf::ViewController;
    MediaPreviewViewController() = default;

    std::weak_ptr<MediaPreviewViewControllerDelegate> m_delegate;
    MediaList* m_mediaList = nullptr;
    std::shared_ptr<MediaList> m_ownList; // until the view loads and takes the shared one
    std::shared_ptr<MediaListTableView> m_table;
    std::shared_ptr<Y4MediaSegmentedControl> m_segmentedControl;
    std::shared_ptr<pf::ImageView> m_header;
    std::shared_ptr<pf::Button> m_btnClose;
    std::shared_ptr<pf::ActivityIndicatorView> m_activity;
    int m_selectedTab = 0;
    bool m_isIpad = true;
    double m_appearTime = -1;
    pf::Subscriptions m_observers;
    pf::Subscriptions m_actions;
};
