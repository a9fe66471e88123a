/*
 * Builds a gallery row in code and places its views with computed frames. The constructor makes
 * the four views through initItems, and the setters swap one view at a time. Both, like every
 * layout pass, end in setConstraints, which works the frames out again from the content view's
 * bounds. The two label classes change only how text is drawn: one cuts the drawing rectangle to
 * the text's height, the other adds an outline style.
 */
#include "Y4Ads/Classes/VideoGallery/MediaGalleryCell.h"

#include <cmath>

#include "Platform/Core/Device.h"
#include "Platform/Graphics/Font.h"

pf::Rect TopLeftLabel::textRectForBoundsLimitedToNumberOfLines(const pf::Rect& bounds, int lines) const {
    const pf::Size fits = sizeThatFits(pf::Size{bounds.size.width, 0});
    double height = std::min(fits.height, bounds.size.height);
    // A line count of 0 sets no cap. With a line height of 13.2 and 2 lines, the cap is 14 * 2 =
    // 28.
    if (lines > 0) {
        const double lineHeight = std::ceil(effectiveFont().lineHeight());
        height = std::min(height, lineHeight * lines);
    }
    return pf::Rect(bounds.origin.x, bounds.origin.y, bounds.size.width, height);
}

// The base label gets a rectangle no taller than the measured text, so no spare height is left
// above the first line.
void TopLeftLabel::drawTextInRect(pf::Canvas& canvas, const pf::Rect& rect) {
    pf::Label::drawTextInRect(canvas, textRectForBoundsLimitedToNumberOfLines(rect, numberOfLines()));
}

// With a border of 3, a rectangle at x 10 and 100 wide becomes x 13 and 94 wide.
pf::Rect Y4OutlinedLabel::outlinedTextRect(const pf::Rect& rect) const {
    return pf::Rect(rect.origin.x + m_borderWidth, rect.origin.y, rect.size.width - 2.0 * m_borderWidth,
                    rect.size.height);
}

void Y4OutlinedLabel::drawTextInRect(pf::Canvas& canvas, const pf::Rect& rect) {
    if (!m_isUnityApp) {
        pf::Label::drawTextInRect(canvas, rect);
        return;
    }
    // The outline is drawn under the fill, both into the narrowed rectangle, without a shadow.
    pf::TextStyle style = textStyle();
    // The style is a local copy, so the label's own shadow setting stays as it was.
    style.shadow.reset();
    if (m_strokeColor && m_borderWidth > 0)
        style.outline = pf::TextOutline{*m_strokeColor, static_cast<double>(m_borderWidth), true};
    drawStyledText(canvas, outlinedTextRect(rect), style);
}

MediaGalleryCell::MediaGalleryCell(pf::TableViewCellStyle style, std::string reuseIdentifier)
    : pf::TableViewCell(style, std::move(reuseIdentifier)) {
    initItems();
}

void MediaGalleryCell::layoutSubviews() {
    // The base layout goes first, so that setConstraints reads the bounds it leaves behind.
    pf::TableViewCell::layoutSubviews();
    setConstraints();
}

// Earlier views are not removed here, so a second call would stack a new set over the old one.
void MediaGalleryCell::initItems() {
    const bool tablet = pf::Device::isPad();
    setBackgroundColor(pf::Color::clear());
    contentView()->setBackgroundColor(pf::Color::clear());
    setSelectionStyle(pf::TableViewCellSelectionStyle::None);
    contentView()->setFrame(bounds());
    setClipsToBounds(true);
    m_videoImage = pf::View::make<pf::ImageView>();
    m_videoImage->setClipsToBounds(true);
    contentView()->addSubview(m_videoImage);
    m_videoDuration = pf::View::make<pf::Label>();
    m_videoDuration->setTextColor(pf::Color::white());
    m_videoDuration->setBackgroundColor(pf::Color::black(0.7));
    m_videoDuration->setFont(pf::Font::named("HelveticaNeue", tablet ? 12 : 10));
    m_videoImage->addSubview(m_videoDuration);
    m_videoTitle = pf::View::make<TopLeftLabel>();
    // setConstraints repeats this 2 as the title's height cap; change both together.
    m_videoTitle->setNumberOfLines(2);
    m_videoTitle->setLineBreakMode(pf::LineBreakMode::TruncateTail);
    m_videoTitle->setBackgroundColor(pf::Color::clear());
    m_videoTitle->setFont(pf::Font::named("HelveticaNeue", tablet ? 15 : 11));
    contentView()->addSubview(m_videoTitle);
    m_videoDescription = pf::View::make<TopLeftLabel>();
    m_videoDescription->setNumberOfLines(3);
    m_videoDescription->setLineBreakMode(pf::LineBreakMode::TruncateTail);
    m_videoDescription->setBackgroundColor(pf::Color::clear());
    m_videoDescription->setTextColor(pf::Color::rgb(128, 128, 128));
    m_videoDescription->setFont(pf::Font::named("HelveticaNeue", tablet ? 14 : 10));
    contentView()->addSubview(m_videoDescription);
    setConstraints();
}

// Null is accepted: the old label goes, and the other views keep their frames until a new label is
// set.
void MediaGalleryCell::setVideoTitle(std::shared_ptr<TopLeftLabel> v) {
    if (m_videoTitle)
        m_videoTitle->removeFromSuperview();
    m_videoTitle = std::move(v);
    if (m_videoTitle)
        contentView()->addSubview(m_videoTitle);
    setConstraints();
}

void MediaGalleryCell::setVideoDescription(std::shared_ptr<TopLeftLabel> v) {
    if (m_videoDescription)
        m_videoDescription->removeFromSuperview();
    m_videoDescription = std::move(v);
    if (m_videoDescription)
        contentView()->addSubview(m_videoDescription);
    setConstraints();
}

void MediaGalleryCell::setVideoImage(std::shared_ptr<pf::ImageView> v) {
    if (m_videoImage)
        m_videoImage->removeFromSuperview();
    m_videoImage = std::move(v);
    if (m_videoImage) {
        contentView()->addSubview(m_videoImage);
        // The duration label is a child of the thumbnail and must move to the new one to stay
        // visible.
        if (m_videoDuration)
            m_videoImage->addSubview(m_videoDuration);
    }
    setConstraints();
}

void MediaGalleryCell::setVideoDuration(std::shared_ptr<pf::Label> v) {
    if (m_videoDuration)
        m_videoDuration->removeFromSuperview();
    m_videoDuration = std::move(v);
    // Without a thumbnail the label is only stored; setVideoImage attaches it later.
    if (m_videoDuration && m_videoImage)
        m_videoImage->addSubview(m_videoDuration);
    setConstraints();
}

void MediaGalleryCell::setConstraints() {
    if (!m_videoImage || !m_videoDuration || !m_videoTitle || !m_videoDescription)
        return;
    const bool tablet = pf::Device::isPad();
    const double thumbH = tablet ? 80 : 60;
    const double thumbW = tablet ? 110 : 83;
    const pf::Rect b = contentView()->bounds();
    m_videoImage->setFrame(pf::Rect(10, 10, thumbW, thumbH));
    // The frame is in the thumbnail's coordinates, 5 points from its bottom right corner. On a
    // phone a 30 by 12 label lands at x 83 - 5 - 30 = 48, y 60 - 5 - 12 = 43.
    const pf::Size d = m_videoDuration->sizeThatFits(pf::Size{thumbW, thumbH});
    m_videoDuration->setFrame(pf::Rect(thumbW - 5 - d.width, thumbH - 5 - d.height, d.width, d.height));
    const double x = 10 + thumbW + 8;
    // On a phone x is 101, so a row 320 wide leaves 209; a row too narrow gives 0, not a negative
    // width.
    const double width = std::max(0.0, b.size.width - x - 10);
    const pf::Size t = m_videoTitle->sizeThatFits(pf::Size{width, 0});
    const double titleH = std::min(t.height, std::ceil(m_videoTitle->effectiveFont().lineHeight()) * 2);
    m_videoTitle->setFrame(pf::Rect(x, 7, width, titleH));
    // The description follows the title's real height: a title 14 high puts it at 23, one 28 high
    // at 37.
    const double descY = 7 + titleH + 2;
    m_videoDescription->setFrame(pf::Rect(x, descY, width, std::max(0.0, b.size.height - 10 - descY)));
}
