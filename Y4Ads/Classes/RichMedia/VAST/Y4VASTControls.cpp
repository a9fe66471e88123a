/*
 * Builds and runs the control bar along the bottom of a VAST video player. m_barItems holds an
 * entry for each possible item, while m_items lists those shown, from left to right; the toggles
 * edit a copy of that list and pass it to setItems, which lays the toolbar out again. The slider
 * follows playback through a time observer and seeks when dragged, and the player's isSeeking flag
 * keeps the two from working against each other. A timer fades the bar out during playback. The
 * player is held weakly, so methods that need it lock it first and must cope with its absence.
 */
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTControls.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Platform/Core/Device.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Y4Ads/Classes/Mediation/Y4AdLogSystem.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastMoviePlayer.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastTimers.h"
#include "Y4Marketing/Classes/UI/Y4BaseViewController.h"
#include "Y4Marketing/Classes/VideoGallery/Y4MediaGalleryHelper.h"

using Item = Y4VASTControls::Item;
using BarButtonItem = Y4VASTControls::BarButtonItem;

namespace {
const std::string kImages = "Y4Resources.bundle/images/";
constexpr const char* kVASTControlsLocalizationBundle = "VideoGalleryResources";
} // namespace

pf::Rect Y4UISlider::thumbRectForBoundsTrackRectValue(const pf::Rect& bounds, const pf::Rect& trackRect,
                                                      double value) const {
    // Shifts the thumb in step with the value: -10 points at 0, -1 at 0.5 and +8 at 1. The figures
    // suit a slider whose values run from 0 to 1.
    return pf::Slider::thumbRectForBoundsTrackRectValue(bounds, trackRect, value).offsetBy(18 * value - 10, 0);
}

namespace {

std::shared_ptr<pf::Label> timeLabel() {
    auto label = pf::View::make<pf::Label>(pf::Rect(0, 0, Y4VASTControls::kLabelWidth, 22));
    label->setTextAlignment(pf::TextAlignment::Center);
    label->setBackgroundColor(pf::Color::clear());
    label->setTextColor(pf::Color::white());
    label->setFont(pf::Font::named("HelveticaNeue", 12));
    // The stand-in for that typeface is wider than it: "00:00" shrinks to fit the 32 points.
    label->setAdjustsFontSizeToFitWidth(true);
    label->setText("00:00");
    return label;
}

bool isLandscapeForControls() {
    // In iOS numbering 3 and 4 are the two landscape orientations; 1, used further down, is
    // portrait.
    const int o = pf::Application::shared().statusBarOrientation();
    return o == 3 || o == 4;
}

} // namespace

std::shared_ptr<Y4VASTControls> Y4VASTControls::initWithVASTPlayer(const std::shared_ptr<Y4VastMoviePlayer>& player) {
    auto bar = pf::View::make<Y4VASTControls>();
    auto view = player ? player->playerView() : nullptr;
    const pf::Rect frame = view ? view->frame() : pf::Rect();
    // Places the bar on the lower edge of the player's view. Without a player or view the frame
    // has no width, and refreshLayout gives the real one later.
    bar->setFrame(pf::Rect(frame.origin.x, frame.size.height - kBarHeight, frame.size.width, kBarHeight));
    bar->m_player = player;
    bar->m_localizationBundle = kVASTControlsLocalizationBundle;
    bar->m_pickerRow = 0;

    // The toolbar itself is transparent: the bar's own drawing is the gradient behind it.
    bar->m_controlsToolbar = pf::View::make<pf::View>(pf::Rect(0, 0, frame.size.width, kBarHeight));
    bar->m_controlsToolbar->setBackgroundColor(pf::Color::clear());
    bar->addSubview(bar->m_controlsToolbar);

    bar->m_playbackTimeLabel = timeLabel();
    bar->m_playbackTotalTimeLabel = timeLabel();
    bar->m_progressSlider = pf::View::make<Y4UISlider>();
    bar->m_progressSlider->setBackgroundColor(pf::Color::clear());
    bar->m_progressSlider->setContinuous(true);
    bar->m_progressSlider->setMinimumTrackTintColor(pf::Color::rgb(255, 0, 0));
    bar->m_progressSlider->setThumbImage(pf::Image::named(kImages + "btn_progress"));
    bar->m_progressSlider->setThumbImage(pf::Image::named(kImages + "btn_progress_press"),
                                         pf::ControlState::Highlighted);
    // The bar owns the slider, so a handler that held the bar strongly would keep both alive for
    // good.
    std::weak_ptr<Y4VASTControls> weak = bar;
    auto on = [weak](void (Y4VASTControls::*op)()) {
        return [weak, op] {
            if (auto self = weak.lock())
                (self.get()->*op)();
        };
    };
    bar->m_progressSlider->addTarget(bar.get(), pf::ControlEvent::TouchDown, on(&Y4VASTControls::beginScrubbing));
    // A cancelled touch must end the scrub as well, or the player would stay at rate 0 with its
    // indicator turning.
    bar->m_progressSlider->addTarget(
        bar.get(), pf::ControlEvent::TouchUpInside | pf::ControlEvent::TouchUpOutside | pf::ControlEvent::TouchCancel,
        on(&Y4VASTControls::endScrubbing));
    bar->m_progressSlider->addTarget(bar.get(), pf::ControlEvent::ValueChanged | pf::ControlEvent::TouchDragInside,
                                     on(&Y4VASTControls::scrub));

    auto& items = bar->m_barItems;
    auto at = [&items](Item item) -> BarButtonItem& { return items[static_cast<std::size_t>(item)]; };
    // Spaces have no view, and their size is given as a negative width; slotWidth takes the
    // absolute value, so this one fills half a spacing unit.
    at(Item::FixedLeft) = {nullptr, -kSpacingUnit / 2, 0};
    at(Item::PauseButton) = bar->generateControlsButtonSelectorAndEnlargedTouchZone(kImages + "ico_pause",
                                                                                    &Y4VASTControls::pausePlay, true);
    at(Item::PlayButton) =
        bar->generateControlsButtonSelectorAndEnlargedTouchZone(kImages + "ico_play", &Y4VASTControls::pausePlay, true);
    at(Item::ReplayButton) =
        bar->generateControlsButtonSelectorAndEnlargedTouchZone(kImages + "ico_reload", &Y4VASTControls::replay, true);
    at(Item::FlexPause) = {nullptr, -kSpacingUnit / 2, 0};
    at(Item::PlaybackTime) = {bar->m_playbackTimeLabel, kLabelWidth, 0};
    at(Item::Progress) = {bar->m_progressSlider, 0, 0};
    at(Item::PlaybackTotalTime) = {bar->m_playbackTotalTimeLabel, kLabelWidth, 0};
    at(Item::FlexTotalPlaybackTime) = {nullptr, -kSpacingUnit / 2, 0};
    at(Item::SubtitlesButton) = bar->generateControlsButtonSelectorAndEnlargedTouchZone(
        kImages + "btn_subtitles", &Y4VASTControls::subtitlesSelected, true);
    at(Item::FlexSubtitles) = {nullptr, -kSpacingUnit, 0};
    at(Item::FullscreenButton) = bar->generateControlsButtonSelectorAndEnlargedTouchZone(
        kImages + "ico_fullscreen", &Y4VASTControls::fullscreenButtonTouched, true);
    at(Item::ExitFullscreenButton) = bar->generateControlsButtonSelectorAndEnlargedTouchZone(
        kImages + "ico_exitfullscreen", &Y4VASTControls::fullscreenButtonTouched, true);
    at(Item::FixedRight) = {nullptr, -kSpacingUnit / 2, 0};
    // Pause and play, and the two fullscreen buttons, are listed together here; the toggles below
    // leave one of each pair. The replay button joins the list through toggleReplayButton.
    bar->m_items = {Item::FixedLeft,       Item::PauseButton,   Item::PlayButton,        Item::FlexPause,
                    Item::PlaybackTime,    Item::Progress,      Item::PlaybackTotalTime, Item::FlexTotalPlaybackTime,
                    Item::SubtitlesButton, Item::FlexSubtitles, Item::FullscreenButton,  Item::ExitFullscreenButton,
                    Item::FixedRight};

    bar->toggleToPlayButton(false);
    bar->toggleFullscreenButton(!(player && player->isFullscreen()));

    // A subtitle that was already selected when the bar is built is fetched again, provided that
    // the player still lists it.
    if (player && !player->subtitlesDict().empty()) {
        if (const auto selected = player->selectedSubtitle()) {
            auto it = player->subtitlesDict().find(*selected);
            if (it != player->subtitlesDict().end())
                player->fetchSubtitles(it->second);
        }
    } else {
        bar->hideSubtitlesButton();
    }
    // Comes after the toggles, because the slider gets the width that the remaining items leave,
    // and before initScrubberTimer, which derives its interval from that width.
    bar->resizeProgress();
    // A flag left over from an earlier seek would make syncScrubber and scrub return at once, and
    // the slider would stand still.
    if (player)
        player->setIsSeeking(false);
    bar->initScrubberTimer();
    const long delay = Y4MediaGalleryHelper::gallerySettingInteger("toolBarHideDelaySeconds");
    // A setting of zero or less falls back to the default delay.
    bar->m_controlTimerInterval = delay > 0 ? static_cast<int>(delay) : kDefaultHideDelay;
    return bar;
}

std::shared_ptr<Y4VastPlatformPlayer> Y4VASTControls::platformPlayer() const {
    auto player = m_player.lock();
    return player ? player->avPlayer() : nullptr;
}

bool Y4VASTControls::subtitlesEnabled() const {
    auto player = m_player.lock();
    return player && !player->subtitlesDict().empty();
}

// ---- items --------------------------------------------------------------------------------------

void Y4VASTControls::setItems(std::vector<Item> items) {
    m_items = std::move(items);
    layoutItems();
}

// Puts the button in a container that carries tag 1 when the touch zone is enlarged. A 24-point
// image then gets a button of 24 points plus one spacing unit each way, and the tag tells
// frameForBarButtonItem to take that unit off again when it measures the item.
std::shared_ptr<pf::View>
Y4VASTControls::generateControlsButtonViewSelectorAndEnlargedTouchZone(const std::string& image, Action action,
                                                                       bool enlarged) {
    auto picture = pf::Image::named(image);
    // A missing image still gives a button of the standard size that can be touched.
    const pf::Size size = picture ? picture->size() : pf::Size(kButtonSize, kButtonSize);
    const double extra = enlarged ? kSpacingUnit : 0;
    auto button = pf::Button::custom(pf::Rect(0, 0, size.width + extra, size.height + extra));
    button->setImage(picture);
    // The handler is kept by a button inside this bar, so it refers back to the bar weakly.
    std::weak_ptr<Y4VASTControls> weak = std::static_pointer_cast<Y4VASTControls>(shared_from_this());
    // The action runs when the finger goes down, not when it lifts.
    button->addTarget(this, pf::ControlEvent::TouchDown, [weak, action] {
        if (auto self = weak.lock())
            (self.get()->*action)();
    });
    auto container = pf::View::make<pf::View>(pf::Rect(enlarged ? -kSpacingUnit : 0, enlarged ? -kSpacingUnit : 0,
                                                       button->frame().size.width, button->frame().size.height));
    container->setTag(enlarged ? 1 : 0);
    container->addSubview(button);
    return container;
}

std::shared_ptr<pf::View> Y4VASTControls::generateControlsButtonViewSelector(const std::string& image, Action action) {
    return generateControlsButtonViewSelectorAndEnlargedTouchZone(image, action, false);
}

BarButtonItem Y4VASTControls::generateControlsButtonSelectorAndEnlargedTouchZone(const std::string& image,
                                                                                 Action action, bool enlarged) {
    auto view = generateControlsButtonViewSelectorAndEnlargedTouchZone(image, action, enlarged);
    // Read before the return statement: its braces are evaluated from left to right, so the view
    // would already have been moved away when its tag was asked for.
    const int tag = view->tag();
    return {std::move(view), 0, tag};
}

BarButtonItem Y4VASTControls::generateControlsButtonSelector(const std::string& image, Action action) {
    return generateControlsButtonSelectorAndEnlargedTouchZone(image, action, false);
}

// Gives the item's frame without the enlarged touch zone, so that widths are counted by the image.
// The zone is taken off only when both the view and the item carry tag 1; a space gives an empty
// rectangle.
pf::Rect Y4VASTControls::frameForBarButtonItem(const BarButtonItem& item) {
    if (!item.customView)
        return {};
    const pf::Rect f = item.customView->frame();
    if (item.customView->tag() == 1 && item.tag == 1)
        return {f.origin.x + kSpacingUnit, f.origin.y + kSpacingUnit, f.size.width - kSpacingUnit,
                f.size.height - kSpacingUnit};
    return f;
}

// Relies on the button being the first subview of its container. Spaces, the labels and the slider
// have no such button and normally give null.
std::shared_ptr<pf::Button> Y4VASTControls::buttonOf(Item item) const {
    const auto& view = barItem(item).customView;
    if (!view || view->subviews().empty())
        return nullptr;
    return std::dynamic_pointer_cast<pf::Button>(view->subviews().front());
}

// Changes the picture alone: the play item stays in the list, and a touch on it still runs
// pausePlay.
void Y4VASTControls::toggleReplayIcon() {
    if (auto button = buttonOf(Item::PlayButton))
        button->setImage(pf::Image::named(kImages + (pf::Device::isPad() ? "ico_reload_ipad" : "ico_reload")));
}

// Counts the shown items that have a view, which takes in the labels and the slider but not the
// spaces.
int Y4VASTControls::numberOfVisibleButtons() const {
    return static_cast<int>(
        std::count_if(m_items.begin(), m_items.end(), [this](Item item) { return barItem(item).customView; }));
}

double Y4VASTControls::widthOfVisibleButtons() const {
    double width = 0;
    for (Item item : m_items)
        if (barItem(item).customView)
            width += frameForBarButtonItem(barItem(item)).size.width;
    return width;
}

// A space takes its size, a view without a width its frame's (the touch zone taken off), the slider
// what resizeProgress gave it.
double Y4VASTControls::slotWidth(Item item) const {
    const BarButtonItem& bar = barItem(item);
    // On a narrow bar resizeProgress can arrive at a negative width; it counts as zero here so
    // that it can't pull the later items to the left.
    if (item == Item::Progress)
        return std::max(0.0, m_progressWidth);
    if (bar.width == 0 && bar.customView)
        return frameForBarButtonItem(bar).size.width;
    return std::abs(bar.width);
}

// The toolbar puts the items side by side: spaces take their size, a button's place is its image's
// width with the touch zone centred on it, and what is left over goes to the two end spaces.
void Y4VASTControls::layoutItems() {
    if (!m_controlsToolbar)
        return;
    double used = 0;
    for (Item item : m_items)
        used += slotWidth(item);
    // What is left over is shared between the two ends: a toolbar of 480 with 440 used gives 20 to
    // each. Items wider than the toolbar leave zero, and the row then runs past the right edge.
    const double spare = std::max(0.0, m_controlsToolbar->bounds().size.width - used) / 2;
    // Views that have dropped out of m_items must leave the toolbar, or a hidden play button would
    // still lie there and take touches.
    for (std::size_t i = 0; i < kItemCount; ++i) {
        const auto& view = m_barItems[i].customView;
        if (view && std::find(m_items.begin(), m_items.end(), static_cast<Item>(i)) == m_items.end())
            view->removeFromSuperview();
    }
    double x = 0;
    for (Item item : m_items) {
        double width = slotWidth(item);
        if (item == Item::FixedLeft || item == Item::FixedRight)
            width += spare;
        if (const auto& view = barItem(item).customView) {
            if (view->superview() != m_controlsToolbar)
                m_controlsToolbar->addSubview(view);
            if (item == Item::Progress) {
                // The slider takes the full height of the bar, which makes it easier to grasp.
                view->setFrame(pf::Rect(x, 0, width, kBarHeight));
            } else {
                const pf::Size size = view->frame().size;
                // The labels are 22 points high and as wide as their slot. A button keeps its own
                // size, touch zone included.
                const double height = item == Item::PlaybackTime || item == Item::PlaybackTotalTime ? 22 : size.height;
                const double w = item == Item::PlaybackTime || item == Item::PlaybackTotalTime ? width : size.width;
                // A view wider than its slot reaches out equally on both sides: with a zone one
                // spacing unit wider than the image, it starts half a unit to the left of x.
                view->setFrame(pf::Rect(x + (width - w) / 2, (kBarHeight - height) / 2, w, height));
            }
        }
        x += width;
    }
}

// Gives the slider what the other shown items leave, less a margin. With a toolbar of 480 and 200
// taken, that is 250 when there are subtitles (margin 30) and 240 when there are none (margin 40);
// layoutItems then splits the margin between the two ends.
void Y4VASTControls::resizeProgress() {
    double sum = 0;
    for (Item item : m_items)
        if (item != Item::Progress)
            sum += slotWidth(item);
    const double toolbarWidth = m_controlsToolbar ? m_controlsToolbar->frame().size.width : frame().size.width;
    m_progressWidth = toolbarWidth - sum - (subtitlesEnabled() ? 30 : 40);
    layoutItems();
}

void Y4VASTControls::draw(pf::Canvas& canvas, const pf::Rect&) {
    // The shade runs from clear at the top to 35 percent black at the bottom, so that white labels
    // stay readable over a bright picture.
    const pf::Rect r = m_controlsToolbar ? m_controlsToolbar->bounds() : bounds();
    cairo_t* cr = canvas.native();
    cairo_save(cr);
    cairo_pattern_t* shade = cairo_pattern_create_linear(0, r.minY(), 0, r.maxY());
    cairo_pattern_add_color_stop_rgba(shade, 0, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(shade, 1, 0, 0, 0, 0.35);
    cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
    cairo_set_source(cr, shade);
    cairo_fill(cr);
    // The context took its own reference in cairo_set_source, so this drops the one that creation
    // gave us; without it each redraw would leak a pattern.
    cairo_pattern_destroy(shade);
    cairo_restore(cr);
}

namespace {

// An item that isn't listed is no error, so the toggles can remove both of a pair without asking
// which one is shown.
void removeAll(std::vector<Item>& items, Item item) {
    items.erase(std::remove(items.begin(), items.end(), item), items.end());
}

void insertAt(std::vector<Item>& items, std::size_t index, Item item) {
    // An index past the end is brought back to it, so inserting at 1 into an empty list is valid.
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(std::min(index, items.size())), item);
}

// Keeps the closing space, FixedRight, at the end of the list.
void insertBeforeLast(std::vector<Item>& items, Item item) {
    insertAt(items, items.empty() ? 0 : items.size() - 1, item);
}

} // namespace

// Shows either play or pause in the slot after the left space. Like the other toggles, it holds
// m_lock, edits a copy and hands over the finished list, so no layout sees a list with the button
// missing; setItems itself takes no lock.
void Y4VASTControls::toggleToPlayButton(bool showPlay) {
    std::lock_guard lock(m_lock);
    Y4AdLogSystem::logToFileWithFormat("toggleToPlayButton");
    Y4AdLogSystem::logToFileWithFormat(showPlay ? "Toggle to playButton visible" : "Toggle to pauseButton visible");
    auto items = m_items;
    removeAll(items, Item::PauseButton);
    removeAll(items, Item::PlayButton);
    removeAll(items, Item::ReplayButton);
    insertAt(items, 1, showPlay ? Item::PlayButton : Item::PauseButton);
    setItems(std::move(items));
    // While play is offered the video stands still, so the bar is kept in full view. Once pause is
    // offered, the countdown to hiding it starts again.
    if (showPlay) {
        stopControlsTimer();
        setHidden(false);
        setAlpha(1);
    } else {
        startControlsTimer();
    }
}

void Y4VASTControls::toggleReplayButton(bool showReplay) {
    std::lock_guard lock(m_lock);
    Y4AdLogSystem::logToFileWithFormat("toggleReplayButton");
    auto items = m_items;
    removeAll(items, Item::PlayButton);
    removeAll(items, Item::ReplayButton);
    if (showReplay)
        removeAll(items, Item::PauseButton);
    insertAt(items, 1, showReplay ? Item::ReplayButton : Item::PlayButton);
    setItems(std::move(items));
}

// Takes out both buttons before it inserts one, so repeated calls can't leave two of them.
void Y4VASTControls::toggleFullscreenButton(bool showEnter) {
    std::lock_guard lock(m_lock);
    auto items = m_items;
    removeAll(items, Item::FullscreenButton);
    removeAll(items, Item::ExitFullscreenButton);
    insertBeforeLast(items, showEnter ? Item::FullscreenButton : Item::ExitFullscreenButton);
    setItems(std::move(items));
}

// The space beside the button goes with it. The slider keeps its width until resizeProgress runs;
// until then the freed room goes to the two ends.
void Y4VASTControls::hideSubtitlesButton() {
    std::lock_guard lock(m_lock);
    auto items = m_items;
    removeAll(items, Item::SubtitlesButton);
    removeAll(items, Item::FlexSubtitles);
    setItems(std::move(items));
}

void Y4VASTControls::showSubtitlesButton() {
    std::lock_guard lock(m_lock);
    auto items = m_items;
    removeAll(items, Item::SubtitlesButton);
    insertBeforeLast(items, Item::SubtitlesButton);
    setItems(std::move(items));
}

// Judged by the list and not by the player: the bar counts as paused when it offers play, and a
// shown replay button doesn't count.
bool Y4VASTControls::controlsPaused() const {
    return std::find(m_items.begin(), m_items.end(), Item::PlayButton) != m_items.end();
}

// ---- layout, time labels, showing and hiding ---------------------------------------------------

void Y4VASTControls::refreshLayout(const pf::Rect& playerFrame) {
    const double x = playerFrame.origin.x, w = playerFrame.size.width, h = playerFrame.size.height;
    // Before iOS 8 a frame taller than wide in landscape is still in portrait coordinates.
    if (!Y4BaseViewController::isiOS8Size() && h > w && isLandscapeForControls())
        setFrame(pf::Rect(x, w - kBarHeight, h, w));
    else
        setFrame(pf::Rect(x, h - kBarHeight, w, kBarHeight));
    // The toolbar takes the new width first, because resizeProgress measures it at the end.
    if (m_controlsToolbar)
        m_controlsToolbar->setFrame(pf::Rect(0, 0, frame().size.width, kBarHeight));
    setNeedsDisplay();
    auto player = m_player.lock();
    // On a phone outside fullscreen the button follows the orientation: landscape offers the way
    // out, portrait the way in.
    if (!pf::Device::isPad() && player && !player->isFullscreen())
        toggleFullscreenButton(!isLandscapeForControls());
    if (m_pickerBackground)
        m_pickerBackground->setFrame(playerFrame);
    // An open language list follows the player's frame and is brought back above its siblings.
    if (m_languagePicker) {
        m_languagePicker->setFrame(playerFrame);
        if (auto parent = m_languagePicker->superview())
            parent->bringSubviewToFront(m_languagePicker);
    }
    // Last, since the fullscreen toggle may have changed the items whose widths are added up.
    resizeProgress();
}

// Minutes wrap at 60 and hours are dropped: 3725 seconds is 62 minutes and 5 seconds and reads
// "02:05". Negative, infinite and undefined values read "00:00".
std::string Y4VASTControls::timeText(double seconds) {
    const long whole = std::isfinite(seconds) && seconds > 0 ? static_cast<long>(seconds) : 0;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d", static_cast<int>((whole / 60) % 60),
                  static_cast<int>(whole % 60));
    return buffer;
}

// Sets the two labels and leaves the slider to syncScrubber; the first argument is not used.
void Y4VASTControls::updateProgressBarWithPlayedSecondsWithTotalDuration(double, double position, double duration) {
    m_playbackTimeLabel->setText(timeText(position));
    m_playbackTotalTimeLabel->setText(timeText(duration));
}

void Y4VASTControls::showControls() {
    auto player = m_player.lock();
    if (!player || !player->enableControls())
        return;
    // The countdown to hiding starts now, not when the bar appears, so the short delay before
    // showing counts towards it.
    startControlsTimer();
    m_showControlsCalls += pf::RunLoop::main().after(kShowDelay, [this] {
        // Both are needed, since hideControls leaves the bar at alpha 0 and hidden.
        setHidden(false);
        setAlpha(1);
    });
}

void Y4VASTControls::hideControls() {
    stopControlsTimer();
    if (auto player = m_player.lock())
        player->updateLabelConstraints(0);
    std::weak_ptr<Y4VASTControls> weak = std::static_pointer_cast<Y4VASTControls>(shared_from_this());
    pf::View::animate(
        kHideFade,
        [weak] {
            if (auto self = weak.lock())
                self->setAlpha(0);
        },
        [weak](bool) {
            // If showControls has set alpha back to 1 during the fade, the bar must stay, so it is
            // hidden only when it is still clear.
            if (auto self = weak.lock(); self && self->alpha() == 0)
                self->setHidden(true);
        });
}

void Y4VASTControls::startControlsTimer() {
    // Stopping the old timer first makes each call start the full delay over, with no earlier
    // timer left to hide the bar too soon.
    stopControlsTimer();
    m_controlsTimer = vastScheduleTimer(std::static_pointer_cast<Y4VASTControls>(shared_from_this()),
                                        m_controlTimerInterval, false, &Y4VASTControls::hideControls);
}

void Y4VASTControls::stopControlsTimer() {
    vastStopTimer(m_controlsTimer);
}

// ---- buttons ------------------------------------------------------------------------------------

void Y4VASTControls::pausePlay() {
    auto player = m_player.lock();
    if (!player)
        return;
    // The player's own state decides, not the button that was touched, so the play and pause
    // buttons can share this action.
    if (player->isPlaying()) {
        player->pauseClicked();
        stopControlsTimer();
        toggleToPlayButton(true);
    } else {
        toggleToPlayButton(false);
        player->resumeClicked();
    }
}

void Y4VASTControls::replay() {
    // Runs before the player is looked up, so the bar shows pause and starts its countdown even
    // when the player is gone.
    toggleToPlayButton(false);
    auto player = m_player.lock();
    if (!player)
        return;
    if (player->screenTapButton())
        player->screenTapButton()->setHidden(false);
    if (auto av = player->avPlayer()) {
        // Playback is started without waiting for the seek, which therefore has an empty
        // completion.
        av->seekToTime(0, {});
        av->play();
    }
}

void Y4VASTControls::stopButtonTouched() {
    if (auto player = m_player.lock())
        player->close();
}

void Y4VASTControls::fullscreenButtonTouched() {
    auto player = m_player.lock();
    if (!player || player->isLoadCalled())
        return;
    // Read before any change: once the status bar is set to portrait, the same question would be
    // answered with no.
    const bool phoneInLandscape = !pf::Device::isPad() && isLandscapeForControls();
    if (player->isFullscreen()) {
        if (phoneInLandscape)
            pf::Application::shared().setStatusBarOrientation(1);
        player->setFullscreen(false);
        toggleFullscreenButton(true);
        return;
    }
    // A phone in landscape that isn't in fullscreen is turned back to portrait and goes no
    // further; setFullscreen(true) is reached on a tablet or in portrait.
    if (phoneInLandscape) {
        pf::Application::shared().setStatusBarOrientation(1);
        toggleFullscreenButton(true);
        return;
    }
    toggleFullscreenButton(false);
    player->eventFullScreenEnabled();
    player->setFullscreen(true);
}

// ---- slider -------------------------------------------------------------------------------------

double Y4VASTControls::scrubberInterval(double duration, double sliderWidth) {
    // Without a known length or a slider width there is nothing to divide, so the slider is
    // updated ten times a second.
    if (!std::isfinite(duration) || sliderWidth <= 0)
        return 0.1;
    // One step for each half point of travel: 30 seconds on a slider of 300 points gives 0.05
    // seconds.
    return duration * 0.5 / sliderWidth;
}

void Y4VASTControls::initScrubberTimer() {
    // An item whose duration is not yet known is followed too (every 0.1 s): the thumb moves once it is.
    auto av = platformPlayer();
    const auto duration = av ? av->itemDuration() : std::nullopt;
    if (!duration)
        return;
    const double interval = scrubberInterval(*duration, m_progressSlider->frame().size.width);
    // The bar holds the observation, so the callback points back at it weakly.
    std::weak_ptr<Y4VASTControls> weak = std::static_pointer_cast<Y4VASTControls>(shared_from_this());
    m_mTimeObserver = av->observePeriodicTime(interval, [weak](double) {
        if (auto self = weak.lock())
            self->syncScrubber();
    });
}

void Y4VASTControls::removePlayerTimeObserver() {
    // The emptied member also tells endScrubbing that a scrub is open and the observer must be set
    // up again.
    m_mTimeObserver.cancel();
}

void Y4VASTControls::syncScrubber() {
    auto player = m_player.lock();
    // During a seek the player's time is still the old one, and following it would pull the thumb
    // away from where the user put it.
    if (!player || player->isSeeking())
        return;
    auto av = player->avPlayer();
    const auto duration = av ? av->itemDuration() : std::nullopt;
    if (!duration) {
        m_progressSlider->setMinimumValue(0);
        return;
    }
    // A length that is unknown or zero can't be divided by, so the thumb stays where it is.
    if (!std::isfinite(*duration) || *duration <= 0)
        return;
    const double min = m_progressSlider->minimumValue();
    const double max = m_progressSlider->maximumValue();
    // Maps the share of time played onto the slider's range: 15 of 60 seconds on a range from 0 to
    // 1 gives 0.25.
    m_progressSlider->setValue(min + (max - min) * av->currentTime() / *duration);
}

void Y4VASTControls::beginScrubbing() {
    stopControlsTimer();
    auto player = m_player.lock();
    if (player && player->activityIndicator()) {
        player->activityIndicator()->setHidden(false);
        player->activityIndicator()->startAnimating();
    }
    if (auto av = platformPlayer()) {
        // The rate must be saved before it is set to 0, because endScrubbing puts it back. A video
        // that was already paused saves 0 and so stays paused.
        m_mRestoreAfterScrubbingRate = av->rate();
        av->setRate(0);
    }
    removePlayerTimeObserver();
}

// Moves the player to the slider's position and clears isSeeking when that is done. The completion
// may be empty, and it runs at once when there is nothing to seek.
void Y4VASTControls::seekToSlider(std::function<void()> completion) {
    auto player = m_player.lock();
    auto av = player ? player->avPlayer() : nullptr;
    if (!player)
        return;
    if (!av || !av->hasItem() || !std::isfinite(av->duration())) {
        // Nothing to seek to before the length is known: the scrub ends here, or every later one
        // would be dropped as still seeking.
        player->setIsSeeking(false);
        if (completion)
            completion();
        return;
    }
    const double duration = av->duration();
    const double min = m_progressSlider->minimumValue();
    const double max = m_progressSlider->maximumValue();
    // Rounded down to a whole second: the middle of a 95-second video is 47.5 and becomes 47.
    const double target = std::floor(duration * (m_progressSlider->value() - min) / (max - min));
    // Held weakly, so a seek still under way doesn't keep a closed player alive.
    std::weak_ptr<Y4VastMoviePlayer> weakPlayer = player;
    av->seekToTime(target, [weakPlayer, completion = std::move(completion)](bool) {
        // Posted to the main loop, so the flag and the completion's view changes are handled there
        // wherever the player reports the end of the seek.
        pf::RunLoop::main().post([weakPlayer, completion] {
            if (auto p = weakPlayer.lock())
                p->setIsSeeking(false);
            if (completion)
                completion();
        });
    });
}

void Y4VASTControls::scrub() {
    auto player = m_player.lock();
    // One seek at a time: moves that arrive while one is running are dropped, and endScrubbing
    // seeks to the final position in any case, as it doesn't ask the flag.
    if (!player || player->isSeeking())
        return;
    player->setIsSeeking(true);
    seekToSlider({});
}

void Y4VASTControls::endScrubbing() {
    startControlsTimer();
    // A live observer means that no scrub is open, so neither the seek nor a second observer is
    // needed.
    if (!m_mTimeObserver) {
        std::weak_ptr<Y4VastMoviePlayer> weakPlayer = m_player;
        // Handed over as the seek's completion, so the indicator turns until the picture has
        // caught up.
        auto hideIndicator = [weakPlayer] {
            if (auto p = weakPlayer.lock(); p && p->activityIndicator()) {
                p->activityIndicator()->setHidden(true);
                p->activityIndicator()->stopAnimating();
            }
        };
        auto av = platformPlayer();
        const auto duration = av ? av->itemDuration() : std::nullopt;
        if (!duration) {
            seekToSlider(hideIndicator); // no item: no seek, only the scrub's end
            return;
        }
        // A length not yet known seeks nothing; the observer (every 0.1 s then) moves the thumb once it is.
        seekToSlider(hideIndicator);
        initScrubberTimer();
    }
    // Playback goes on at the earlier rate without waiting for the seek. The saved rate is then
    // cleared, so a further end without a begin can't start a paused video.
    if (m_mRestoreAfterScrubbingRate != 0) {
        if (auto av = platformPlayer())
            av->setRate(m_mRestoreAfterScrubbingRate);
        m_mRestoreAfterScrubbingRate = 0;
    }
}

// ---- language list ------------------------------------------------------------------------------

std::string Y4VASTControls::pickerTitleForRow(int row) const {
    // A row outside the list gives an empty title. The others are looked up as keys in the
    // localization bundle.
    if (row < 0 || row >= static_cast<int>(m_pickerData.size()))
        return {};
    return pf::LocalizedStrings::localizedString(m_pickerData[row], m_localizationBundle);
}

int Y4VASTControls::numberOfComponentsInPickerView(pf::PickerView&) {
    return 1;
}

int Y4VASTControls::pickerViewNumberOfRowsInComponent(pf::PickerView&, int) {
    return static_cast<int>(m_pickerData.size());
}

std::optional<pf::PickerAttributedTitle> Y4VASTControls::pickerViewAttributedTitleForRowForComponent(pf::PickerView&,
                                                                                                     int row, int) {
    return pf::PickerAttributedTitle{pickerTitleForRow(row), pf::Color::black()};
}

void Y4VASTControls::removeLanguagePicker() {
    if (m_pickerBackground)
        m_pickerBackground->removeFromSuperview();
    if (m_languagePicker)
        m_languagePicker->removeFromSuperview();
}

void Y4VASTControls::subtitlesSelected() {
    auto player = m_player.lock();
    if (!player)
        return;
    if (player->subtitlesDict().empty()) {
        hideSubtitlesButton();
        return;
    }
    // Removes a list that is still open, so that a second touch doesn't stack another one on top.
    removeLanguagePicker();
    auto view = player->playerView();
    const pf::Rect frame = view ? view->frame() : pf::Rect();
    m_languagePicker = pf::View::make<pf::PickerView>(frame);
    m_languagePicker->setShowsSelectionIndicator(true);
    m_languagePicker->setBackgroundColor(pf::Color::clear());
    m_languagePicker->setDataSource(this);
    m_languagePicker->setDelegate(this);
    m_pickerBackground = pf::View::make<pf::View>(frame);
    m_pickerBackground->setBackgroundColor(pf::Color::white(0.7));
    // Row 0 stands for no subtitles, and the dictionary's keys follow from row 1;
    // pickerViewDidSelectRowInComponent depends on this order.
    m_pickerData = {"None"};
    for (const auto& [key, url] : player->subtitlesDict())
        m_pickerData.push_back(key);
    // The picker must know the new rows before one of them is selected below.
    m_languagePicker->reloadAllComponents();
    if (view) {
        // The background goes in first, so that it lies beneath the list.
        view->addSubview(m_pickerBackground);
        view->addSubview(m_languagePicker);
    }
    if (auto av = player->avPlayer())
        av->pause();
    // The last row picked serves as a fallback, and the player's own selection wins when it is
    // listed: with "None", "de", "en" and "en" selected, the row is 2. The search starts at the
    // second entry, so a subtitle called "None" isn't taken for row 0.
    int row = m_pickerRow;
    if (const auto selected = player->selectedSubtitle()) {
        auto it = std::find(m_pickerData.begin() + 1, m_pickerData.end(), *selected);
        if (it != m_pickerData.end())
            row = static_cast<int>(it - m_pickerData.begin());
    }
    m_languagePicker->selectRowInComponentAnimated(row, 0, false);
}

void Y4VASTControls::pickerViewDidSelectRowInComponent(pf::PickerView&, int row, int) {
    // The picker goes from its superview but stays alive: the touch that chose the row still holds it.
    removeLanguagePicker();
    m_pickerRow = row;
    auto player = m_player.lock();
    if (!player || row < 0 || row >= static_cast<int>(m_pickerData.size()))
        return;
    // Choosing no subtitles resumes the video that opening the list had paused, unless the player
    // blocks playback, and clears both the shown text and the selection.
    if (row == 0) {
        player->eventForSubtitles(false);
        if (!player->blockVideoPlay())
            if (auto av = player->avPlayer())
                av->play();
        player->hideSubtitles();
        player->setSubtitles(std::nullopt);
        return;
    }
    startControlsTimer();
    const std::string key = m_pickerData[row];
    // The address is looked up again by key, and nothing is fetched when the player no longer
    // lists it; the key is recorded as the selection either way.
    auto it = player->subtitlesDict().find(key);
    if (it != player->subtitlesDict().end())
        player->fetchSubtitles(it->second);
    player->setSubtitles(key);
}
