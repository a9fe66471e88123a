/*
 * Draws first-start progress as a figure that fills from the bottom, with a bar panel and two text
 * lines in one of the views. The character view passes each accepted progress value on to its bar
 * panel and then cuts a new picture of the filled figure, which lies exactly over the empty one.
 * The single-figure view makes the same cut but leaves the unfilled part half visible instead of
 * hiding it. Both remember the last value they accepted and skip small steps, because each redraw
 * builds a whole new image.
 */
#include "Classes/Engine/FirstStart/Y4StartupProgressViews.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Platform/Core/Device.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ResizableImageView.h"
#include "Y4Marketing/Classes/UI/Y4CatUtils.h"
#include "Y4Marketing/Classes/UI/Y4ProgressBar.h"
#include "Y4Marketing/Classes/Utils/Y4LocalizationLib.h"

namespace {

// On phones with phoneScale set, two pixels make one point, so a 400 pixel wide file measures 200
// points; otherwise a pixel is a point.
std::shared_ptr<pf::Image> figureImage(const std::string& name, bool phoneScale) {
    return pf::Image::fromFile(pf::Sandbox::pathForResource(name), phoneScale && !pf::Device::isPad() ? 2.0 : 1.0);
}

// An image of the figure's size showing only its rows from pixel row `fromRow` down, the rows above
// with the given opacity (0 hides them).
std::shared_ptr<pf::Image> partialFigure(const pf::Image& figure, int fromRow, double upperAlpha) {
    // Works in pixels, not points, so callers multiply by the image's scale first. A fromRow of 0
    // or less copies the whole figure, and one at or past the height leaves only the upper part.
    const int w = figure.pixelWidth(), h = figure.pixelHeight();
    // The buffer starts as zeros, that is fully transparent, so rows skipped below need no
    // clearing.
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4, 0);
    const std::uint8_t* src = figure.pixels();
    for (int y = 0; y < h; ++y) {
        const std::size_t off = static_cast<std::size_t>(y) * w * 4;
        if (y >= fromRow) {
            std::memcpy(px.data() + off, src + off, static_cast<std::size_t>(w) * 4);
        } else if (upperAlpha > 0) {
            // Alpha and colour bytes are scaled alike, as premultiplied pixels need in order to
            // fade: at 0.5 a byte of 200 becomes 100.
            for (int i = 0; i < w * 4; ++i)
                px[off + i] = static_cast<std::uint8_t>(std::lround(src[off + i] * upperAlpha));
        }
    }
    return pf::Image::fromPixels(w, h, std::move(px), figure.scale());
}

// The text is given as its localization key, and f must be the point size of the font, since the
// shrink limit is worked out from it.
std::shared_ptr<pf::Label> makeLine(const pf::Rect& frame, const std::string& key, const pf::Font& font, double f) {
    auto label = pf::View::make<pf::Label>(frame);
    label->setText(pf::localizedString(key));
    label->setFont(font);
    label->setTextColor(pf::Color::white());
    label->setTextAlignment(pf::TextAlignment::Center);
    label->setBackgroundColor(pf::Color::clear());
    label->setNumberOfLines(1);
    label->setAdjustsFontSizeToFitWidth(true);
    // Long translations may shrink to 8 points and no further: with f at 14 the factor is about
    // 0.57, with 18 about 0.44.
    label->setMinimumScaleFactor(8.0 / f);
    return label;
}

} // namespace

Y4StartupProgressBarView::Y4StartupProgressBarView(const pf::Rect& frame) : pf::View(frame) {
    const bool pad = pf::Device::isPad();
    const double w = frame.size.width, h = frame.size.height;
    auto panel =
        pf::Image::fromFile(pf::Sandbox::pathForResource(pad ? "buybtn_background_ipad.png" : "buybtn_background.png"));
    // Without the panel picture the view still gets its texts and bar, only with no background
    // behind them.
    if (panel) {
        const double cap = pad ? 40 : 20;
        auto panelView =
            pf::View::make<pf::ResizableImageView>(panel, pf::ResizableImageView::stretchableCaps(*panel, cap, cap));
        panelView->setFrame({{0, 0}, {w, h}});
        addSubview(panelView);
    }
    const double f = pad ? 18 : 14;
    // Cut to whole points: 18 gives 21 and 14 gives 16.
    const double lineHeight = static_cast<int>(f * 1.2);
    m_firstLine = makeLine({{0, h * 0.5}, {w, lineHeight}}, "Extracting animations...", pf::Font::boldSystemFont(f), f);
    m_secondLine =
        makeLine({{0, h * 0.5 + lineHeight}, {w, lineHeight}}, "(only on first launch)", pf::Font::systemFont(f), f);
    addSubview(m_firstLine);
    addSubview(m_secondLine);
    // Made with an empty frame, after which its own size is read back and kept; only the position
    // is set here. The bar's lower edge lies on the panel's middle, where the first text line
    // begins.
    m_progressBar = pf::View::make<Y4ProgressBar>(pf::Rect{}, 2);
    const pf::Size bar = m_progressBar->frame().size;
    m_progressBar->setFrame({{(w - bar.width) * 0.5, h * 0.5 - bar.height}, bar});
    addSubview(m_progressBar);
}

void Y4StartupProgressBarView::setProgress(float progress) {
    if (m_progressBar)
        m_progressBar->setProgress(progress);
}

Y4StartupCharacterBarView::Y4StartupCharacterBarView(const pf::Rect& frame) : Y4StartupProgressView(frame) {
    const bool pad = pf::Device::isPad();
    const bool tall = Y4CatUtils::realScreenHeight() == 568;
    const double screenWidth = Y4CatUtils::realScreenWidth();
    m_imgBackgroundView = pf::View::make<pf::ImageView>(pf::Rect{{0, 0}, frame.size});
    m_imgBackgroundView->setImage(figureImage("extractbackground_corvo.jpg", true));
    m_imgBackgroundView->setContentMode(pf::ContentMode::ScaleAspectFill);
    addSubview(m_imgBackgroundView);

    // The empty figure is added first so that the filled one covers it. Both start at the same
    // point, which keeps the two outlines together only if the pictures have the same size.
    auto empty = figureImage("extractfigure1_corvo.png", true);
    m_img = figureImage("extractfigure2_corvo.png", true);
    const double figureY = pad ? 140 : (tall ? 100 : 56);
    // The difference is cut to whole points before it is halved, so a half point can stay.
    const double figureX = empty ? static_cast<int>(screenWidth - empty->size().width) * 0.5 : 0;
    m_imgHeardBackView =
        pf::View::make<pf::ImageView>(pf::Rect{{figureX, figureY}, empty ? empty->size() : pf::Size{}});
    m_imgHeardBackView->setImage(empty);
    addSubview(m_imgHeardBackView);
    m_imgView = pf::View::make<pf::ImageView>(pf::Rect{{figureX, figureY}, m_img ? m_img->size() : pf::Size{}});
    addSubview(m_imgView);

    double panelWidth = pad ? 440 : 220;
    // Tests the start of the setting only, so a regional form such as "fr-CA" gets the wider panel
    // too.
    if (Y4LocalizationLib::getUserLanguageSetting().rfind("fr", 0) == 0)
        panelWidth += 40;
    const double panelHeight = pad ? 168 : 84;
    const double panelY = pad ? 700 : (tall ? 384 : 340);
    m_progressView = pf::View::make<Y4StartupProgressBarView>(pf::Rect{
        {static_cast<double>(static_cast<int>((screenWidth - panelWidth) * 0.5)), panelY}, {panelWidth, panelHeight}});
    addSubview(m_progressView);
    // Needs the image views and the panel made above. With the last value still 0 the call isn't
    // skipped.
    setProgress(0);
    m_progressView->setProgress(0);
}

void Y4StartupCharacterBarView::setProgress(float p) {
    // Once a value above 0 was accepted, the next must be at least 0.05 higher: after 0.50, 0.53
    // is skipped and 0.56 is drawn. A step back is skipped as well. The bar panel gets only the
    // accepted values.
    if (m_lastProgress > 0 && p - m_lastProgress < 0.05f)
        return;
    if (m_progressView)
        m_progressView->setProgress(p);
    m_lastProgress = p;
    if (!m_img)
        return;
    const double H = m_img->size().height;
    // Height in points still unfilled: a 200 point figure at 0.25 gives 150, which at scale 2
    // hides the top 300 pixel rows.
    const int e = static_cast<int>(H - p * H);
    // Nothing is filled yet, so the view is emptied instead of being given a fully transparent
    // picture.
    if (H - e <= 0) {
        m_imgView->setImage(nullptr);
        return;
    }
    m_imgView->setImage(partialFigure(*m_img, static_cast<int>(std::lround(e * m_img->scale())), 0));
}

Y4StartupCharacterProgressView::Y4StartupCharacterProgressView(const pf::Rect& frame) : Y4StartupProgressView(frame) {
    m_img = pf::Image::fromFile(
        pf::Sandbox::pathForResource(pf::Device::isPad() ? "extractfigure2_qoz2@2x.png" : "extractfigure2_qoz2.png"));
    const pf::Size size = m_img ? m_img->size() : pf::Size{};
    // The figure's size replaces the size and position passed in; a missing picture leaves the
    // view with no size.
    setFrame({{0, 0}, size});
    m_imgView = pf::View::make<pf::ImageView>(pf::Rect{{0, 0}, size});
    addSubview(m_imgView);
}

void Y4StartupCharacterProgressView::setProgress(float p) {
    // A value of 0 draws nothing, so the figure stays unseen until the first value above 0. After
    // that the same 0.05 step applies as in the character view.
    if (p == 0 || (m_lastProgress > 0 && p - m_lastProgress < 0.05f))
        return;
    m_lastProgress = p;
    if (!m_img)
        return;
    const double H = m_img->size().height;
    const int e = static_cast<int>(H - p * H);
    // Rows not yet reached are drawn at half opacity, so the whole figure shows from the first
    // drawn step on.
    m_imgView->setImage(partialFigure(*m_img, static_cast<int>(std::lround(e * m_img->scale())), 0.5));
}
