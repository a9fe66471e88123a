/*
 * Builds the bar once through a factory: a toolbar of five drawn buttons and one empty place, each
 * button tied to one of the browser's actions. A tap goes from the button straight to the browser,
 * so the bar itself holds no navigation logic. The factory makes the items at x = 0 and
 * layoutItems then spreads them, as it does again after each later frame change. Pictures are
 * drawn with cairo at run time, so no image files are needed.
 */
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXBrowserControlsView.h"

#include <cairo.h>

#include <cmath>
#include <functional>
#include <stdexcept>

#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Image.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXBrowser.h"

namespace {
constexpr double kItem = 30;
// Kept free at the left and right ends of the bar, before the first item and after the last.
constexpr double kPadding = 12;

// A 30 x 30 pixel item picture drawn by a path.
std::shared_ptr<pf::Image> icon(const std::function<void(cairo_t*)>& path, double r, double g, double b) {
    // The path callback only adds lines in pixel coordinates, with y growing downwards; colour,
    // width and round ends are set here, and the single stroke at the end draws it all. A callback
    // should therefore not stroke by itself, as cairo_stroke clears the path.
    pf::Canvas canvas(30, 30);
    canvas.clear();
    cairo_t* cr = canvas.native();
    cairo_set_source_rgb(cr, r, g, b);
    cairo_set_line_width(cr, 3);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    path(cr);
    cairo_stroke(cr);
    return canvas.makeImage();
}
constexpr double kBlue[3] = {0.0, 0.48, 1.0};
constexpr double kDark[3] = {0.2, 0.2, 0.2};
} // namespace

void Y4QXBrowserControlsView::init() {
    throw std::logic_error("-init is not a valid initializer for the class VandrelBrowserControlsView");
}
void Y4QXBrowserControlsView::initWithFrame(const pf::Rect&) {
    throw std::logic_error("-initWithFrame: is not a valid initializer for the class VandrelBrowserControlsView");
}

Y4QXBrowserControlsView::Y4QXBrowserControlsView(const pf::Rect& frame) : pf::View(frame) {}

std::shared_ptr<Y4QXBrowserControlsView>
Y4QXBrowserControlsView::initWithVandrelBrowser(const std::shared_ptr<Y4QXBrowser>& browser) {
    // The bar takes its width from the browser's view, so that view must be usable before this is
    // called.
    const double width = browser->view()->bounds().width();
    auto bar = pf::View::make<Y4QXBrowserControlsView>(pf::Rect{0, 0, width, kHeight});
    bar->m_qxBrowser = browser;
    bar->m_controlsToolbar = pf::View::make(pf::Rect{0, 0, width, kHeight});
    bar->m_controlsToolbar->setBackgroundColor(pf::Color::rgb(247, 247, 247, 0.95));
    bar->addSubview(bar->m_controlsToolbar);

    // The browser's view owns the bar and the bar owns the buttons, so a strong pointer in their
    // handlers would close a cycle and keep the browser alive for good. With the weak one, a tap
    // after the browser is gone does nothing.
    std::weak_ptr<Y4QXBrowser> weak = browser;
    auto item = [&](std::shared_ptr<pf::Image> image, void (Y4QXBrowser::*action)()) {
        // Only y is final here: 7 is (44 - 30) / 2, which centres the item. layoutItems sets x.
        auto button = pf::View::make<pf::Button>(pf::Rect{0, 7, kItem, kItem});
        button->setImage(std::move(image));
        button->addTarget(bar.get(), pf::ControlEvent::TouchUpInside, [weak, action] {
            if (auto b = weak.lock())
                ((*b).*action)();
        });
        bar->m_controlsToolbar->addSubview(button);
        return button;
    };
    bar->m_backButton = item(icon(
                                 [](cairo_t* cr) {
                                     cairo_move_to(cr, 19, 6);
                                     cairo_line_to(cr, 10, 15);
                                     cairo_line_to(cr, 19, 24);
                                 },
                                 kBlue[0], kBlue[1], kBlue[2]),
                             &Y4QXBrowser::back);
    // Back and forward both start disabled. Nothing in this class enables them, so that is left to
    // whoever holds the bar, through the button accessors.
    bar->m_backButton->setEnabled(false);
    bar->m_forwardButton = item(icon(
                                    [](cairo_t* cr) {
                                        cairo_move_to(cr, 11, 6);
                                        cairo_line_to(cr, 20, 15);
                                        cairo_line_to(cr, 11, 24);
                                    },
                                    kBlue[0], kBlue[1], kBlue[2]),
                                &Y4QXBrowser::forward);
    bar->m_forwardButton->setEnabled(false);
    // An empty view of item size that takes its turn in the layout, so the spacing stays even
    // whether or not something is shown in it.
    bar->m_loadingIndicator = pf::View::make(pf::Rect{0, 7, kItem, kItem});
    bar->m_controlsToolbar->addSubview(bar->m_loadingIndicator);
    bar->m_refreshButton = item(icon(
                                    [](cairo_t* cr) {
                                        // The arc covers 5.4 radians, about 309 degrees, and
                                        // leaves a gap near the top for the arrowhead. The move_to
                                        // after it starts a new piece, without which a line would
                                        // join the arc's end to the arrow.
                                        cairo_arc(cr, 15, 15, 8, -1.2, 4.2);
                                        cairo_move_to(cr, 18, 4);
                                        cairo_line_to(cr, 21, 8);
                                        cairo_line_to(cr, 16, 10);
                                    },
                                    kDark[0], kDark[1], kDark[2]),
                                &Y4QXBrowser::refresh);
    bar->m_launchSafariButton = item(icon(
                                         [](cairo_t* cr) {
                                             cairo_move_to(cr, 11, 11);
                                             cairo_line_to(cr, 7, 11);
                                             cairo_line_to(cr, 7, 25);
                                             cairo_line_to(cr, 23, 25);
                                             cairo_line_to(cr, 23, 11);
                                             cairo_line_to(cr, 19, 11);
                                             cairo_move_to(cr, 15, 18);
                                             cairo_line_to(cr, 15, 4);
                                             cairo_move_to(cr, 11, 8);
                                             cairo_line_to(cr, 15, 4);
                                             cairo_line_to(cr, 19, 8);
                                         },
                                         kDark[0], kDark[1], kDark[2]),
                                     &Y4QXBrowser::launchSafari);
    bar->m_stopButton = item(icon(
                                 [](cairo_t* cr) {
                                     cairo_move_to(cr, 8, 8);
                                     cairo_line_to(cr, 22, 22);
                                     cairo_move_to(cr, 22, 8);
                                     cairo_line_to(cr, 8, 22);
                                 },
                                 kDark[0], kDark[1], kDark[2]),
                             &Y4QXBrowser::dismiss);
    // The items still lie on top of each other at x = 0, and the bar's frame may never change
    // again, so they are placed now.
    bar->layoutItems();
    return bar;
}

void Y4QXBrowserControlsView::frameDidChange(const pf::Rect&) {
    if (m_controlsToolbar)
        m_controlsToolbar->setFrame(bounds());
    layoutItems();
}

// Six items with five flexible spaces between them, as a toolbar spreads them.
void Y4QXBrowserControlsView::layoutItems() {
    // A frame change may come before the factory has filled the bar. The toolbar stands for all
    // the items in this test, since the factory sets every one of them before it returns.
    if (!m_controlsToolbar)
        return;
    const std::shared_ptr<pf::View> items[] = {m_backButton,    m_forwardButton,      m_loadingIndicator,
                                               m_refreshButton, m_launchSafariButton, m_stopButton};
    const double width = bounds().width();
    // At width 320 this gives (320 - 24 - 180) / 5 = 23.2, so the items start at 12, 65, 118, 172,
    // 225 and 278, and the last ends at 308, one padding from the edge. Below 204 the space stays
    // 0 and the row runs past the right edge instead of overlapping.
    const double space = std::max(0.0, (width - 2 * kPadding - 6 * kItem) / 5);
    double x = kPadding;
    for (const auto& item : items) {
        // Only the frame gets the rounded x. The running x keeps its fraction, so rounding errors
        // do not add up along the row.
        item->setFrame({std::round(x), (kHeight - kItem) / 2, kItem, kItem});
        x += kItem + space;
    }
}
