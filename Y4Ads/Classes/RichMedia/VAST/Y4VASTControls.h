#pragma once
// The control bar of the VAST movie player: a 40-point strip at the bottom of the player's view with
// play/pause (or replay), the elapsed time, a slider that scrubs, the total time, a subtitles button
// that opens a language list, and the full-screen button. It hides itself after a few seconds
// without interaction and keeps the slider in step with the position. The player creates it when
// playback starts and owns it until close(); the bar holds the player weakly. Main thread; the item
// list changes hold the bar's recursive lock.
#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/RunLoop.h"
#include "Platform/UI/Control.h"
#include "Platform/UI/View.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastPlatformPlayer.h"

namespace pf {
class Label;
}
class Y4VastMoviePlayer;

// The bar's slider: value 0 to 1 by default; its thumb is drawn a little shifted.
class Y4UISlider : public pf::Control {
protected:
    friend class pf::View;
    Y4UISlider() = default;

public:
    double value() const { return m_value; }
    void setValue(double v) { m_value = std::clamp(v, m_minimum, m_maximum); }
    double minimumValue() const { return m_minimum; }
    void setMinimumValue(double v) { m_minimum = v; }
    double maximumValue() const { return m_maximum; }
    void setMaximumValue(double v) { m_maximum = v; }
    // The platform's thumb rectangle, moved horizontally by 18 × value − 10 points.
    pf::Rect thumbRectForBoundsTrackRectValue(const pf::Rect& bounds, const pf::Rect& trackRect, double value) const;

private:
    double m_value = 0;
    double m_minimum = 0;
    double m_maximum = 1;
};

class Y4VASTControls : public pf::View {
public:
    static constexpr double kBarHeight = 40;
    static constexpr double kSpacingUnit = 20;
    static constexpr double kLabelWidth = 32;
    static constexpr double kButtonSize = 24; // the images' size; the touch zone adds one unit
    static constexpr double kShowDelay = 0.2;
    static constexpr double kHideFade = 0.8;
    static constexpr int kDefaultHideDelay = 3;

    // The bar's items, left to right.
    enum class Item {
        FixedLeft,
        PauseButton,
        PlayButton,
        ReplayButton,
        FlexPause,
        PlaybackTime,
        Progress,
        PlaybackTotalTime,
        FlexTotalPlaybackTime,
        SubtitlesButton,
        FlexSubtitles,
        FullscreenButton,
        ExitFullscreenButton,
        FixedRight,
    };

    static std::shared_ptr<Y4VASTControls> initWithVASTPlayer(const std::shared_ptr<Y4VastMoviePlayer>& player);

    void refreshLayout(const pf::Rect& playerFrame);
    void updateProgressBarWithPlayedSecondsWithTotalDuration(double fraction, double position, double duration);
    static std::string timeText(double seconds);

    void showControls();
    void hideControls();
    void startControlsTimer();
    void stopControlsTimer();
    bool isControlsTimerRunning() const { return m_controlsTimer.isActive(); }

    void toggleToPlayButton(bool showPlay);
    void toggleReplayButton(bool showReplay);
    void toggleFullscreenButton(bool showEnter);
    void showSubtitlesButton();
    void hideSubtitlesButton();

    void pausePlay();
    void replay();
    void subtitlesSelected();
    void fullscreenButtonTouched();

    void initScrubberTimer();
    void removePlayerTimeObserver();
    void syncScrubber();
    void beginScrubbing();
    void scrub();
    void endScrubbing();
    // The periodic interval for a duration and a slider width (0.1 s where the formula has no answer).
    static double scrubberInterval(double duration, double sliderWidth);

    // Language list.
    const std::vector<std::string>& pickerData() const { return m_pickerData; }
    bool isPickerShown() const { return m_pickerBackground && m_pickerBackground->superview(); }
    int pickerRow() const { return m_pickerRow; }
    int selectedPickerRow() const { return m_selectedPickerRow; }
    void pickerViewDidSelectRowInComponent(int row, int component = 0);
    std::string pickerTitleForRow(int row) const;

    void resizeProgress();
    bool subtitlesEnabled() const;
    bool controlsPaused() const;
    void stopButtonTouched();
    bool isScrubbing() const { return m_mRestoreAfterScrubbingRate != 0; }
    const std::vector<Item>& items() const { return m_items; }
    double progressWidth() const { return m_progressWidth; }
    int controlTimerInterval() const { return m_controlTimerInterval; }
    const std::shared_ptr<Y4UISlider>& progressSlider() const { return m_progressSlider; }
    const std::shared_ptr<pf::Label>& playbackTimeLabel() const { return m_playbackTimeLabel; }
    const std::shared_ptr<pf::Label>& playbackTotalTimeLabel() const { return m_playbackTotalTimeLabel; }
    bool hasTimeObserver() const { return m_mTimeObserver.isActive(); }

private:
    Y4VASTControls() = default;
    friend class pf::View;
    void setItems(std::vector<Item> items);
    void layoutItems();
    static double itemWidth(Item item);
    std::shared_ptr<Y4VastPlatformPlayer> platformPlayer() const;
    void seekToSlider(std::function<void()> completion);

    std::weak_ptr<Y4VastMoviePlayer> m_player;
    pf::Subscription m_controlsTimer;
    pf::Subscriptions m_showControlsCalls;
    std::vector<Item> m_items;
    std::shared_ptr<pf::Label> m_playbackTimeLabel;
    std::shared_ptr<pf::Label> m_playbackTotalTimeLabel;
    std::shared_ptr<Y4UISlider> m_progressSlider;
    std::shared_ptr<pf::View> m_pickerBackground;
    std::vector<std::string> m_pickerData;
    int m_pickerRow = 0;
    int m_selectedPickerRow = 0;
    pf::Subscription m_mTimeObserver;
    double m_mRestoreAfterScrubbingRate = 0;
    int m_controlTimerInterval = kDefaultHideDelay;
    double m_progressWidth = 0;
    bool m_showPending = false;
    mutable std::recursive_mutex m_lock;
};
