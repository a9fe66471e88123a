#pragma once
// The native gallery's list row and its two labels: TopLeftLabel keeps its text at the top of its
// area; Y4OutlinedLabel draws the gallery's title with an outline when the resources ask for it.
// Owned by the gallery's list; main thread.
#include <memory>

#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/View.h"

class TopLeftLabel : public pf::Label {
protected:
    friend class pf::View;
    TopLeftLabel() = default;
    using pf::Label::Label;

public:
    // The label's usual text rectangle moved to the top of the bounds.
    pf::Rect textRectForBoundsLimitedToNumberOfLines(const pf::Rect& bounds, int lines) const;
    void drawTextInRect(pf::Canvas& canvas, const pf::Rect& rect) override;
};

class Y4OutlinedLabel : public pf::Label {
protected:
    friend class pf::View;
    Y4OutlinedLabel() = default;
    using pf::Label::Label;

public:
    bool isUnityApp() const { return m_isUnityApp; }
    void setIsUnityApp(bool v) { m_isUnityApp = v; }
    int borderWidth() const { return m_borderWidth; }
    void setBorderWidth(int v) { m_borderWidth = v; }
    // The stroke colour of the outline (the resources' "titleBorderColor"); none draws no outline.
    void setStrokeColor(std::optional<pf::Color> c) { m_strokeColor = c; }
    // Where the outlined text goes inside rect: moved right by the border and narrowed by twice it.
    pf::Rect outlinedTextRect(const pf::Rect& rect) const;
    void drawTextInRect(pf::Canvas& canvas, const pf::Rect& rect) override;

private:
    bool m_isUnityApp = false;
    int m_borderWidth = 0;
    std::optional<pf::Color> m_strokeColor;
};

// The list registers the class for "VideoCell"; the views sit on the content view, which follows
// the row's size.
class MediaGalleryCell : public pf::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VideoCell";

protected:
    friend class pf::View;
    MediaGalleryCell(pf::TableViewCellStyle style, std::string reuseIdentifier);

public:
    // The cell the list's registration makes for "VideoCell".
    static std::shared_ptr<MediaGalleryCell> initWithStyleReuseIdentifier(pf::TableViewCellStyle style,
                                                                          const std::string& reuseIdentifier) {
        return pf::View::make<MediaGalleryCell>(style, reuseIdentifier);
    }
    void initItems();
    // Places the thumbnail, its duration, the title and the description for the row's size.
    void setConstraints();
    void updateConstraints() { setConstraints(); }
    void layoutSubviews() override;

    const std::shared_ptr<TopLeftLabel>& videoTitle() const { return m_videoTitle; }
    const std::shared_ptr<TopLeftLabel>& videoDescription() const { return m_videoDescription; }
    const std::shared_ptr<pf::ImageView>& videoImage() const { return m_videoImage; }
    const std::shared_ptr<pf::Label>& videoDuration() const { return m_videoDuration; }
    // The thumbnail takes the duration label along; the new views go where the old ones were.
    void setVideoTitle(std::shared_ptr<TopLeftLabel> v);
    void setVideoDescription(std::shared_ptr<TopLeftLabel> v);
    void setVideoImage(std::shared_ptr<pf::ImageView> v);
    void setVideoDuration(std::shared_ptr<pf::Label> v);

private:
    std::shared_ptr<TopLeftLabel> m_videoTitle;
    std::shared_ptr<TopLeftLabel> m_videoDescription;
    std::shared_ptr<pf::ImageView> m_videoImage;
    std::shared_ptr<pf::Label> m_videoDuration;
};
