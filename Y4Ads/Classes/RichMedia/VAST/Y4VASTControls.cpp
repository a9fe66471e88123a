#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTControls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Platform/Core/Device.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Graphics/Font.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastMoviePlayer.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastTimers.h"
#include "Y4Marketing/Classes/VideoGallery/Y4MediaGalleryHelper.h"

using Item = Y4VASTControls::Item;

pf::Rect Y4UISlider::thumbRectForBoundsTrackRectValue(const pf::Rect& bounds, const pf::Rect& trackRect,
                                                      double value) const {
    const double thumb = std::min(bounds.size.height, trackRect.size.height + 20);
    const double span = std::max(0.0, trackRect.size.width - thumb);
    const double fraction = m_maximum > m_minimum ? (value - m_minimum) / (m_maximum - m_minimum) : 0;
    pf::Rect rect(trackRect.origin.x + span * fraction, bounds.size.height / 2 - thumb / 2, thumb, thumb);
    rect.origin.x += 18 * value - 10;
    return rect;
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
    const int o = pf::Application::shared().statusBarOrientation();
    return o == 3 || o == 4;
}

} // namespace

std::shared_ptr<Y4VASTControls> Y4VASTControls::initWithVASTPlayer(const std::shared_ptr<Y4VastMoviePlayer>& player) {
    auto bar = pf::View::make<Y4VASTControls>();
    auto view = player ? player->playerView() : nullptr;
    const pf::Rect frame = view ? view->frame() : pf::Rect();
    bar->setFrame(pf::Rect(frame.origin.x, frame.size.height - kBarHeight, frame.size.width, kBarHeight));
    bar->m_player = player;
    bar->m_pickerRow = 0;
    bar->setBackgroundColor(pf::Color::black(0.35));

    bar->m_playbackTimeLabel = timeLabel();
    bar->m_playbackTotalTimeLabel = timeLabel();
    bar->m_progressSlider = pf::View::make<Y4UISlider>();
    bar->m_progressSlider->setBackgroundColor(pf::Color::clear());
    std::weak_ptr<Y4VASTControls> weak = bar;
    auto on = [weak](void (Y4VASTControls::*op)()) {
        return [weak, op] {
            if (auto self = weak.lock())
                (self.get()->*op)();
        };
    };
    bar->m_progressSlider->addTarget(bar.get(), pf::ControlEvent::TouchDown, on(&Y4VASTControls::beginScrubbing));
    bar->m_progressSlider->addTarget(
        bar.get(), pf::ControlEvent::TouchUpInside | pf::ControlEvent::TouchUpOutside | pf::ControlEvent::TouchCancel,
        on(&Y4VASTControls::endScrubbing));
    bar->m_progressSlider->addTarget(bar.get(), pf::ControlEvent::ValueChanged | pf::ControlEvent::TouchDragInside,
                                     on(&Y4VASTControls::scrub));
    bar->addSubview(bar->m_playbackTimeLabel);
    bar->addSubview(bar->m_progressSlider);
    bar->addSubview(bar->m_playbackTotalTimeLabel);

    bar->m_items = {Item::FixedLeft,       Item::PauseButton,   Item::PlayButton,        Item::FlexPause,
                    Item::PlaybackTime,    Item::Progress,      Item::PlaybackTotalTime, Item::FlexTotalPlaybackTime,
                    Item::SubtitlesButton, Item::FlexSubtitles, Item::FullscreenButton,  Item::ExitFullscreenButton,
                    Item::FixedRight};
    bar->toggleToPlayButton(false);
    bar->toggleFullscreenButton(!(player && player->isFullscreen()));

    if (player && !player->subtitlesDict().empty()) {
        if (const auto& selected = player->selectedSubtitle()) {
            auto it = player->subtitlesDict().find(*selected);
            if (it != player->subtitlesDict().end())
                player->fetchSubtitles(it->second);
        }
    } else {
        bar->hideSubtitlesButton();
    }
    bar->resizeProgress();
    if (player)
        player->setIsSeeking(false);
    bar->initScrubberTimer();
    const long delay = Y4MediaGalleryHelper::gallerySettingInteger("toolBarHideDelaySeconds");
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

void Y4VASTControls::layoutItems() {
    double x = 0;
    for (Item item : m_items) {
        double width = item == Item::Progress ? m_progressWidth : std::abs(itemWidth(item));
        if (item == Item::PlaybackTime)
            m_playbackTimeLabel->setFrame(pf::Rect(x, (kBarHeight - 22) / 2, width, 22));
        else if (item == Item::PlaybackTotalTime)
            m_playbackTotalTimeLabel->setFrame(pf::Rect(x, (kBarHeight - 22) / 2, width, 22));
        else if (item == Item::Progress)
            m_progressSlider->setFrame(pf::Rect(x, 0, std::max(0.0, width), kBarHeight));
        x += std::max(0.0, width);
    }
}

double Y4VASTControls::itemWidth(Item item) {
    switch (item) {
    case Item::FixedLeft:
    case Item::FixedRight:
    case Item::FlexPause:
    case Item::FlexTotalPlaybackTime:
        return -kSpacingUnit / 2;
    case Item::FlexSubtitles:
        return -kSpacingUnit;
    case Item::PlaybackTime:
    case Item::PlaybackTotalTime:
        return kLabelWidth;
    case Item::Progress:
        return 0;
    default: // a button: its image, without the enlarged touch zone
        return kButtonSize;
    }
}

void Y4VASTControls::resizeProgress() {
    double sum = 0;
    for (Item item : m_items)
        if (item != Item::Progress)
            sum += std::abs(itemWidth(item));
    m_progressWidth = frame().size.width - sum - (subtitlesEnabled() ? 30 : 40);
    layoutItems();
}

namespace {

void removeAll(std::vector<Item>& items, Item item) {
    items.erase(std::remove(items.begin(), items.end(), item), items.end());
}

void insertAt(std::vector<Item>& items, std::size_t index, Item item) {
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(std::min(index, items.size())), item);
}

void insertBeforeLast(std::vector<Item>& items, Item item) {
    insertAt(items, items.empty() ? 0 : items.size() - 1, item);
}

} // namespace

void Y4VASTControls::toggleToPlayButton(bool showPlay) {
    std::lock_guard lock(m_lock);
    auto items = m_items;
    removeAll(items, Item::PauseButton);
    removeAll(items, Item::PlayButton);
    removeAll(items, Item::ReplayButton);
    insertAt(items, 1, showPlay ? Item::PlayButton : Item::PauseButton);
    setItems(std::move(items));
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
    auto items = m_items;
    removeAll(items, Item::PlayButton);
    removeAll(items, Item::ReplayButton);
    if (showReplay)
        removeAll(items, Item::PauseButton);
    insertAt(items, 1, showReplay ? Item::ReplayButton : Item::PlayButton);
    setItems(std::move(items));
}

void Y4VASTControls::toggleFullscreenButton(bool showEnter) {
    std::lock_guard lock(m_lock);
    auto items = m_items;
    removeAll(items, Item::FullscreenButton);
    removeAll(items, Item::ExitFullscreenButton);
    insertBeforeLast(items, showEnter ? Item::FullscreenButton : Item::ExitFullscreenButton);
    setItems(std::move(items));
}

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

bool Y4VASTControls::controlsPaused() const {
    return std::find(m_items.begin(), m_items.end(), Item::PlayButton) != m_items.end();
}

// ---- layout, time labels, showing and hiding ---------------------------------------------------

void Y4VASTControls::refreshLayout(const pf::Rect& playerFrame) {
    setFrame(pf::Rect(playerFrame.origin.x, playerFrame.size.height - kBarHeight, playerFrame.size.width, kBarHeight));
    auto player = m_player.lock();
    if (!pf::Device::isPad() && player && !player->isFullscreen())
        toggleFullscreenButton(!isLandscapeForControls());
    if (m_pickerBackground)
        m_pickerBackground->setFrame(playerFrame);
    resizeProgress();
}

std::string Y4VASTControls::timeText(double seconds) {
    const long whole = std::isfinite(seconds) && seconds > 0 ? static_cast<long>(seconds) : 0;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d", static_cast<int>((whole / 60) % 60),
                  static_cast<int>(whole % 60));
    return buffer;
}

void Y4VASTControls::updateProgressBarWithPlayedSecondsWithTotalDuration(double, double position, double duration) {
    m_playbackTimeLabel->setText(timeText(position));
    m_playbackTotalTimeLabel->setText(timeText(duration));
}

void Y4VASTControls::showControls() {
    auto player = m_player.lock();
    if (!player || !player->enableControls())
        return;
    startControlsTimer();
    m_showControlsCalls += pf::RunLoop::main().after(kShowDelay, [this] {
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
            if (auto self = weak.lock(); self && self->alpha() == 0)
                self->setHidden(true);
        });
}

void Y4VASTControls::startControlsTimer() {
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
    toggleToPlayButton(false);
    auto player = m_player.lock();
    if (!player)
        return;
    if (player->screenTapButton())
        player->screenTapButton()->setHidden(false);
    if (auto av = player->avPlayer()) {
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
    const bool phoneInLandscape = !pf::Device::isPad() && isLandscapeForControls();
    if (player->isFullscreen()) {
        if (phoneInLandscape)
            pf::Application::shared().setStatusBarOrientation(1);
        player->setFullscreen(false);
        toggleFullscreenButton(true);
        return;
    }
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
    if (!std::isfinite(duration) || sliderWidth <= 0)
        return 0.1;
    return duration * 0.5 / sliderWidth;
}

void Y4VASTControls::initScrubberTimer() {
    auto av = platformPlayer();
    if (!av || !av->hasItem() || std::isnan(av->duration()))
        return;
    const double interval = scrubberInterval(av->duration(), m_progressSlider->frame().size.width);
    std::weak_ptr<Y4VASTControls> weak = std::static_pointer_cast<Y4VASTControls>(shared_from_this());
    m_mTimeObserver = av->observePeriodicTime(interval, [weak](double) {
        if (auto self = weak.lock())
            self->syncScrubber();
    });
}

void Y4VASTControls::removePlayerTimeObserver() {
    m_mTimeObserver.cancel();
}

void Y4VASTControls::syncScrubber() {
    auto player = m_player.lock();
    if (!player || player->isSeeking())
        return;
    auto av = player->avPlayer();
    const double duration = av && av->hasItem() ? av->duration() : std::nan("");
    if (std::isnan(duration)) {
        m_progressSlider->setMinimumValue(0);
        return;
    }
    if (!std::isfinite(duration) || duration <= 0)
        return;
    const double min = m_progressSlider->minimumValue();
    const double max = m_progressSlider->maximumValue();
    m_progressSlider->setValue(min + (max - min) * av->currentTime() / duration);
}

void Y4VASTControls::beginScrubbing() {
    stopControlsTimer();
    auto player = m_player.lock();
    if (player && player->activityIndicator()) {
        player->activityIndicator()->setHidden(false);
        player->activityIndicator()->startAnimating();
    }
    if (auto av = platformPlayer()) {
        m_mRestoreAfterScrubbingRate = av->rate();
        av->setRate(0);
    }
    removePlayerTimeObserver();
}

void Y4VASTControls::seekToSlider(std::function<void()> completion) {
    auto player = m_player.lock();
    auto av = player ? player->avPlayer() : nullptr;
    if (!av || !av->hasItem())
        return;
    const double duration = av->duration();
    if (!std::isfinite(duration))
        return;
    const double min = m_progressSlider->minimumValue();
    const double max = m_progressSlider->maximumValue();
    const double target = std::floor(duration * (m_progressSlider->value() - min) / (max - min));
    std::weak_ptr<Y4VastMoviePlayer> weakPlayer = player;
    av->seekToTime(target, [weakPlayer, completion = std::move(completion)](bool) {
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
    if (!player || player->isSeeking())
        return;
    player->setIsSeeking(true);
    seekToSlider({});
}

void Y4VASTControls::endScrubbing() {
    startControlsTimer();
    if (!m_mTimeObserver) {
        auto av = platformPlayer();
        if (!av || !av->hasItem() || std::isnan(av->duration()))
            return;
        if (std::isfinite(av->duration())) {
            std::weak_ptr<Y4VastMoviePlayer> weakPlayer = m_player;
            seekToSlider([weakPlayer] {
                if (auto p = weakPlayer.lock(); p && p->activityIndicator()) {
                    p->activityIndicator()->setHidden(true);
                    p->activityIndicator()->stopAnimating();
                }
            });
            initScrubberTimer();
        }
    }
    if (m_mRestoreAfterScrubbingRate != 0) {
        if (auto av = platformPlayer())
            av->setRate(m_mRestoreAfterScrubbingRate);
        m_mRestoreAfterScrubbingRate = 0;
    }
}

// ---- language list ------------------------------------------------------------------------------

std::string Y4VASTControls::pickerTitleForRow(int row) const {
    if (row < 0 || row >= static_cast<int>(m_pickerData.size()))
        return {};
    return pf::LocalizedStrings::localizedString(m_pickerData[row], "VideoGalleryResources");
}

void Y4VASTControls::subtitlesSelected() {
    auto player = m_player.lock();
    if (!player)
        return;
    if (player->subtitlesDict().empty()) {
        hideSubtitlesButton();
        return;
    }
    if (m_pickerBackground)
        m_pickerBackground->removeFromSuperview();
    auto view = player->playerView();
    m_pickerBackground = pf::View::make<pf::View>(view ? view->frame() : pf::Rect());
    m_pickerBackground->setBackgroundColor(pf::Color::white(0.7));
    m_pickerData = {"None"};
    for (const auto& [key, url] : player->subtitlesDict())
        m_pickerData.push_back(key);
    if (view)
        view->addSubview(m_pickerBackground);
    if (auto av = player->avPlayer())
        av->pause();
    m_selectedPickerRow = m_pickerRow;
    if (const auto& selected = player->selectedSubtitle()) {
        auto it = std::find(m_pickerData.begin() + 1, m_pickerData.end(), *selected);
        if (it != m_pickerData.end())
            m_selectedPickerRow = static_cast<int>(it - m_pickerData.begin());
    }
}

void Y4VASTControls::pickerViewDidSelectRowInComponent(int row, int) {
    if (m_pickerBackground)
        m_pickerBackground->removeFromSuperview();
    m_pickerBackground.reset();
    m_pickerRow = row;
    auto player = m_player.lock();
    if (!player || row < 0 || row >= static_cast<int>(m_pickerData.size()))
        return;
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
    auto it = player->subtitlesDict().find(key);
    if (it != player->subtitlesDict().end())
        player->fetchSubtitles(it->second);
    player->setSubtitles(key);
}
