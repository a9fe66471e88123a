/*
 * Builds and runs the player screen's control bar. The factory makes the buttons, the time label
 * and the progress line; after that m_items decides what the toolbar shows, and layoutSubviews
 * places the listed items and takes the others off. Whether pause or play is in that list is also
 * the bar's paused state, which the screen consults before it resumes. Button touches go to the
 * weakly held screen, and the screen sends progress back on its playback tick. Showing pause
 * starts the hide timer, while showing play stops it and keeps the bar up.
 */
#include "Y4Ads/Classes/RichMedia/Kit/Y4QXVASTControls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include <cairo.h>

#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Screen.h"

#include "Y4Ads/Classes/RichMedia/Kit/Y4QXVASTViewController.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDSupport.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastTimers.h"
#include "Y4Ads/Classes/RichMedia/Y4QXLogger.h"

namespace {
constexpr const char* kVASTControlsTag = "VAST-Toolbar";

int wholeSeconds(double s) {
    return std::isfinite(s) && s > 0 ? static_cast<int>(s) : 0;
}

// A white 24-point toolbar glyph drawn by a path (filled or stroked).
std::shared_ptr<pf::Image> vastControlsIcon(const std::function<void(cairo_t*)>& path) {
    // The bitmap is 24 points times the screen scale on each side, 48 pixels at scale 2, while the
    // glyph paths keep to coordinates between 0 and 24.
    const double scale = pf::Screen::main().scale();
    pf::Canvas canvas(static_cast<int>(24 * scale), static_cast<int>(24 * scale), scale);
    canvas.clear();
    cairo_t* cr = canvas.native();
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 2.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    path(cr);
    return canvas.makeImage();
}

std::shared_ptr<pf::Image> vastControlsPlayIcon() {
    return vastControlsIcon([](cairo_t* cr) {
        cairo_move_to(cr, 6, 3);
        cairo_line_to(cr, 21, 12);
        cairo_line_to(cr, 6, 21);
        cairo_close_path(cr);
        cairo_fill(cr);
    });
}

std::shared_ptr<pf::Image> vastControlsPauseIcon() {
    return vastControlsIcon([](cairo_t* cr) {
        cairo_rectangle(cr, 5, 3, 5, 18);
        cairo_rectangle(cr, 14, 3, 5, 18);
        cairo_fill(cr);
    });
}

// The action glyph: a box open at the top with an arrow leaving it.
std::shared_ptr<pf::Image> vastControlsActionIcon() {
    return vastControlsIcon([](cairo_t* cr) {
        cairo_move_to(cr, 8, 9);
        cairo_line_to(cr, 5, 9);
        cairo_line_to(cr, 5, 22);
        cairo_line_to(cr, 19, 22);
        cairo_line_to(cr, 19, 9);
        cairo_line_to(cr, 16, 9);
        // Each further move starts a new subpath, so one stroke draws the box, the shaft and the
        // head with no lines between them.
        cairo_move_to(cr, 12, 15);
        cairo_line_to(cr, 12, 2);
        cairo_move_to(cr, 8, 6);
        cairo_line_to(cr, 12, 2);
        cairo_line_to(cr, 16, 6);
        cairo_stroke(cr);
    });
}

std::shared_ptr<pf::Image> vastControlsStopIcon() {
    return vastControlsIcon([](cairo_t* cr) {
        cairo_move_to(cr, 5, 5);
        cairo_line_to(cr, 19, 19);
        cairo_move_to(cr, 19, 5);
        cairo_line_to(cr, 5, 19);
        cairo_stroke(cr);
    });
}

} // namespace

// A factory and not a constructor, because its last step starts a timer through
// shared_from_this(), which needs a shared owner. That step also lays the bar out, so the buttons
// and the label must exist by then. Without a player the bounds are an empty rectangle.
std::shared_ptr<Y4QXVASTControls>
Y4QXVASTControls::initWithVASTPlayer(const std::shared_ptr<Y4QXVASTViewController>& player, bool hasClickThrough) {
    auto bar = pf::View::make<Y4QXVASTControls>();
    bar->m_player = player;
    const pf::Rect bounds = player ? player->view()->bounds() : pf::Rect();
    bar->setFrame(pf::Rect(0, bounds.size.height - kToolbarHeight, bounds.size.width, kToolbarHeight));
    bar->m_controlsToolbar = pf::View::make<pf::View>(pf::Rect(0, 0, bounds.size.width, kToolbarHeight));
    bar->addSubview(bar->m_controlsToolbar);
    bar->m_pauseButton = bar->makeButton(vastControlsPauseIcon(), &Y4QXVASTControls::pausePlay);
    bar->m_playButton = bar->makeButton(vastControlsPlayIcon(), &Y4QXVASTControls::pausePlay);
    bar->m_infoButton = bar->makeButton(vastControlsActionIcon(), &Y4QXVASTControls::info);
    bar->m_stopButton = bar->makeButton(vastControlsStopIcon(), &Y4QXVASTControls::stopButtonTouched);
    bar->m_playbackTimeLabel = pf::View::make<pf::Label>(pf::Rect(0, 0, 0, kToolbarHeight));
    bar->m_playbackTimeLabel->setBackgroundColor(pf::Color::clear());
    bar->m_playbackTimeLabel->setTextColor(pf::Color::white());
    bar->m_playbackTimeLabel->setFont(pf::Font::systemFont(14));
    bar->m_playbackTimeLabel->setText(bar->m_playbackTimeText);
    // Pause and play must stay neighbours here: toggling turns one into the other and then merges
    // equal neighbours into one.
    bar->m_items = {Item::FixedLeft,    Item::PauseButton, Item::PlayButton, Item::FixedPause, Item::PlaybackTime,
                    Item::FlexPlayback, Item::InfoButton,  Item::FixedInfo,  Item::StopButton};
    auto drop = [&](Item item) {
        bar->m_items.erase(std::remove(bar->m_items.begin(), bar->m_items.end(), item), bar->m_items.end());
    };
    // Only the button leaves the list. The spaces stay, so the stop button keeps its place at the
    // right.
    if (!hasClickThrough)
        drop(Item::InfoButton);
    if (y4qx::systemVersionBelow("7.0")) {
        drop(Item::PlaybackTime);
        bar->setBackgroundColor(pf::Color::black());
    } else {
        bar->setBackgroundColor(pf::Color::black(0.6));
        bar->m_progressBar = pf::View::make<pf::View>(pf::Rect(0, 0, bounds.size.width, kProgressBarHeight));
        bar->m_progressBar->setBackgroundColor(pf::Color::rgb(211, 211, 211));
        // The line lies over the top 10 points of the buttons, so it has to let touches through to
        // them.
        bar->m_progressBar->setUserInteractionEnabled(false);
        bar->m_progressFill = pf::View::make<pf::View>(pf::Rect(0, 0, 0, kProgressBarHeight));
        bar->m_progressFill->setBackgroundColor(pf::Color::white());
        bar->m_progressBar->addSubview(bar->m_progressFill);
        bar->addSubview(bar->m_progressBar);
    }
    // Reduces the list to pause alone, does a layout and starts the hide countdown.
    bar->toggleToPlayButton(false);
    return bar;
}

// The action captures a bare this, so it must not outlive the bar; its subscription is kept in a
// member of the bar. All buttons start at x 0 and get their place from layoutSubviews.
std::shared_ptr<pf::Button> Y4QXVASTControls::makeButton(std::shared_ptr<pf::Image> icon,
                                                         void (Y4QXVASTControls::*action)()) {
    auto button = pf::Button::custom(pf::Rect(0, 0, kButtonWidth, kToolbarHeight));
    button->setImage(std::move(icon));
    m_buttonActions += button->addAction(pf::ControlEvent::TouchUpInside, [this, action] { (this->*action)(); });
    return button;
}

// Spaces have no view and give null, which layoutSubviews takes as "advance x only".
std::shared_ptr<pf::View> Y4QXVASTControls::viewOf(Item item) const {
    switch (item) {
    case Item::PauseButton:
        return m_pauseButton;
    case Item::PlayButton:
        return m_playButton;
    case Item::PlaybackTime:
        return m_playbackTimeLabel;
    case Item::InfoButton:
        return m_infoButton;
    case Item::StopButton:
        return m_stopButton;
    default:
        return nullptr;
    }
}

// Side by side as a toolbar puts them: fixed spaces and buttons take their widths, the time its
// text's, and the flexible space what is left.
void Y4QXVASTControls::layoutSubviews() {
    // A layout can be asked for as soon as the factory sets the frame, before the toolbar has been
    // made.
    if (!m_controlsToolbar)
        return;
    const double width = bounds().width();
    m_controlsToolbar->setFrame(pf::Rect(0, 0, width, kToolbarHeight));
    if (m_progressBar) {
        m_progressBar->setFrame(pf::Rect(0, 0, width, kProgressBarHeight));
        pf::Rect fill = m_progressFill->frame();
        // Worked out again from the stored fraction, so that the fill follows a change of width:
        // 0.25 of 320 points is 80.
        fill.size.width = width * m_progress;
        m_progressFill->setFrame(fill);
    }
    m_playbackTimeLabel->sizeToFit();
    // The lambda's return type is deduced, so each branch has to return a double; a plain 0 for
    // the flexible space would not compile.
    auto widthOf = [this](Item item) {
        switch (item) {
        case Item::FixedLeft:
            return kFixedLeft;
        case Item::FixedPause:
            return kFixedPause;
        case Item::FixedInfo:
            return kFixedInfo;
        case Item::FlexPlayback:
            return 0.0;
        case Item::PlaybackTime:
            return std::ceil(m_playbackTimeLabel->frame().width());
        default:
            return kButtonWidth;
        }
    };
    double used = 0;
    for (Item item : m_items)
        used += widthOf(item);
    // With a width of 568, a time text of 90 and all items present, the fixed parts take 302 and
    // the flexible space gets 266, which puts the stop button at 524 to 568. If the items need
    // more than the width, the space is 0 and the last ones run past the edge.
    const double flex = std::max(0.0, width - used);
    // A button that was toggled out or dropped must leave the toolbar, or it would stay visible
    // and touchable at its old place.
    for (Item item : {Item::PauseButton, Item::PlayButton, Item::PlaybackTime, Item::InfoButton, Item::StopButton})
        if (std::find(m_items.begin(), m_items.end(), item) == m_items.end())
            viewOf(item)->removeFromSuperview();
    double x = 0;
    for (Item item : m_items) {
        const double w = item == Item::FlexPlayback ? flex : widthOf(item);
        if (auto view = viewOf(item)) {
            if (view->superview() != m_controlsToolbar)
                m_controlsToolbar->addSubview(view);
            view->setFrame(pf::Rect(x, 0, w, kToolbarHeight));
        }
        x += w;
    }
}

// There is no separate flag: the bar counts as paused exactly while play is in the list.
bool Y4QXVASTControls::controlsPaused() const {
    return std::find(m_items.begin(), m_items.end(), Item::PlayButton) != m_items.end();
}

// Swaps the button and sets the hiding rule that goes with it. The list has to change first, since
// both the layout and showControls read it.
void Y4QXVASTControls::toggleToPlayButton(bool showPlay) {
    std::lock_guard lock(m_lock);
    std::replace(m_items.begin(), m_items.end(), showPlay ? Item::PauseButton : Item::PlayButton,
                 showPlay ? Item::PlayButton : Item::PauseButton);
    // The factory's pause, play pair becomes pause, pause and shrinks to one pause. Later calls
    // find a single button, so nothing merges.
    m_items.erase(std::unique(m_items.begin(), m_items.end()), m_items.end());
    setNeedsLayout();
    layoutIfNeeded();
    if (showPlay) {
        stopControlsTimer();
        // Play is already listed, so this unhides the bar without starting the timer just stopped.
        showControls();
        Y4QXLogger::debugWithMessage(kVASTControlsTag, "Toggle to playButton visible");
    } else {
        startControlsTimer();
        Y4QXLogger::debugWithMessage(kVASTControlsTag, "Toggle to pauseButton visible");
    }
}

// The screen decides by its own playing state, not by the button that was touched.
void Y4QXVASTControls::pausePlay() {
    auto player = m_player.lock();
    if (!player)
        return;
    if (player->isPlaying()) {
        player->pause();
        toggleToPlayButton(true);
    } else {
        // The button has to change before resume(), because the screen refuses to resume while
        // controlsPaused() is true.
        toggleToPlayButton(false);
        player->resume();
    }
}

void Y4QXVASTControls::info() {
    if (auto player = m_player.lock())
        player->info();
}

void Y4QXVASTControls::stopButtonTouched() {
    if (auto player = m_player.lock())
        player->close();
}

// Stopping the earlier timer first makes each call begin a full kHideDelay again, so a touch on
// the screen prolongs the bar's stay.
void Y4QXVASTControls::startControlsTimer() {
    stopControlsTimer();
    m_controlsTimer = vastScheduleTimer(std::static_pointer_cast<Y4QXVASTControls>(shared_from_this()), kHideDelay,
                                        false, &Y4QXVASTControls::hideControls);
}

void Y4QXVASTControls::stopControlsTimer() {
    vastStopTimer(m_controlsTimer);
}

// While play is shown no timer is started, so a paused bar stays up.
void Y4QXVASTControls::showControls() {
    setHidden(false);
    if (!controlsPaused())
        startControlsTimer();
}

void Y4QXVASTControls::hideControls() {
    setHidden(true);
}

// Takes the fraction as 0 to 1, not as a percentage. The value is stored even before iOS 7, where
// there is no line to move.
void Y4QXVASTControls::updateProgressBarWithPlayedSecondsWithTotalDuration(double fraction, double played,
                                                                           double duration) {
    // A NaN passes through clamp unchanged and would end up in the frame width, so it is replaced
    // by 0 first.
    m_progress = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0;
    if (m_progressBar) {
        pf::Rect fill = m_progressFill->frame();
        fill.size.width = m_progressBar->bounds().size.width * m_progress;
        pf::View::animate(kProgressAnimation, 0, pf::AnimationOption::CurveLinear,
                          [&] { m_progressFill->setFrame(fill); });
    }
    const int p = wholeSeconds(played);
    const int d = wholeSeconds(duration);
    char buffer[32];
    // The remainders keep each field to two digits, so the text is 13 characters and fits the
    // buffer. Played 65.4 of 90 seconds gives "01:05 / 01:30"; whole hours are not shown.
    std::snprintf(buffer, sizeof buffer, "%02d:%02d / %02d:%02d", (p / 60) % 60, p % 60, (d / 60) % 60, d % 60);
    m_playbackTimeText = buffer;
    // The tick can come several times within one displayed second; a new layout is needed only
    // when the text, and so perhaps its width, changes.
    if (m_playbackTimeLabel && m_playbackTimeLabel->text() != m_playbackTimeText) {
        m_playbackTimeLabel->setText(m_playbackTimeText);
        setNeedsLayout();
    }
}
