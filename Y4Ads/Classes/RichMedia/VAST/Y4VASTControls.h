#pragma once
// The control bar of the VAST movie player: a 40-point strip at the bottom of the player's view with
// play/pause (or replay), the elapsed time, a slider that scrubs, the total time, a subtitles button
// that opens a language list, and the full-screen button. It hides itself after a few seconds
// without interaction and keeps the slider in step with the position. The player creates it when
// playback starts and owns it until close(); the bar holds the player weakly. Main thread; the item
// list changes hold the bar's recursive lock.
#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/RunLoop.h"
#include "Platform/UI/Control.h"
#include "Platform/UI/PickerView.h"
#include "Platform/UI/Slider.h"
#include "Platform/UI/View.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastPlatformPlayer.h"

namespace pf {
class Button;
class Label;
} // namespace pf
class Y4VastMoviePlayer;

// The bar's slider: value 0 to 1 by default; its thumb is drawn a little shifted.
class Y4UISlider : public pf::Slider {
protected:
    friend class pf::View;
    Y4UISlider() = default;

public:
    // The platform's thumb rectangle, moved horizontally by 18 × value − 10 points.
    pf::Rect thumbRectForBoundsTrackRectValue(const pf::Rect& bounds, const pf::Rect& trackRect,
                                              double value) const override;
};

class Y4VASTControls : public pf::View, public pf::PickerViewDataSource, public pf::PickerViewDelegate {
public:
    static constexpr double kBarHeight = 40;
    static constexpr double kSpacingUnit = 20;
    static constexpr double kLabelWidth = 32;
    static constexpr double kButtonSize = 24; // the images' size (and a missing image's); the touch zone adds one unit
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
    static constexpr std::size_t kItemCount = static_cast<std::size_t>(Item::FixedRight) + 1;

    // One place of the bar: a space of a width (negative: fixed spaces, counted by their size), or
    // a view (a label, the slider, a button's container). Buttons are width 0 and take their
    // view's width.
    struct BarButtonItem {
        std::shared_ptr<pf::View> customView;
        double width = 0;
        int tag = 0;
    };
    using Action = void (Y4VASTControls::*)();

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
    const std::shared_ptr<pf::PickerView>& languagePicker() const { return m_languagePicker; }
    const std::shared_ptr<pf::View>& pickerBackground() const { return m_pickerBackground; }
    bool isPickerShown() const { return m_languagePicker && m_languagePicker->superview(); }
    // Takes the list and its shade out of the player's view (owners do so before they drop a player).
    void removeLanguagePicker();
    int pickerRow() const { return m_pickerRow; }
    std::string pickerTitleForRow(int row) const;
    int numberOfComponentsInPickerView(pf::PickerView& picker) override;
    int pickerViewNumberOfRowsInComponent(pf::PickerView& picker, int component) override;
    std::optional<pf::PickerAttributedTitle>
    pickerViewAttributedTitleForRowForComponent(pf::PickerView& picker, int row, int component) override;
    void pickerViewDidSelectRowInComponent(pf::PickerView& picker, int row, int component) override;

    // Buttons: a platform button showing the image, sending the action on touch-down, in a
    // container; enlarged, both are a unit larger each way, the container sits at (−20, −20) and it
    // and its item are tagged 1.
    std::shared_ptr<pf::View> generateControlsButtonViewSelectorAndEnlargedTouchZone(const std::string& image,
                                                                                     Action action, bool enlarged);
    std::shared_ptr<pf::View> generateControlsButtonViewSelector(const std::string& image, Action action);
    BarButtonItem generateControlsButtonSelectorAndEnlargedTouchZone(const std::string& image, Action action,
                                                                     bool enlarged);
    BarButtonItem generateControlsButtonSelector(const std::string& image, Action action);
    // The item's view's frame, the enlargement taken off for tagged items; zero without a view.
    static pf::Rect frameForBarButtonItem(const BarButtonItem& item);
    const BarButtonItem& barItem(Item item) const { return m_barItems[static_cast<std::size_t>(item)]; }
    // The platform button inside a button item's container.
    std::shared_ptr<pf::Button> buttonOf(Item item) const;
    void toggleReplayIcon();
    int numberOfVisibleButtons() const;
    double widthOfVisibleButtons() const;

    void resizeProgress();
    bool subtitlesEnabled() const;
    bool controlsPaused() const;
    void stopButtonTouched();
    bool isScrubbing() const { return m_mRestoreAfterScrubbingRate != 0; }
    const std::vector<Item>& items() const { return m_items; }
    const std::shared_ptr<pf::View>& controlsToolbar() const { return m_controlsToolbar; }
    double progressWidth() const { return m_progressWidth; }
    int controlTimerInterval() const { return m_controlTimerInterval; }
    // The strings table the language list's titles come from.
    const std::string& localizationBundle() const { return m_localizationBundle; }
    void setLocalizationBundle(std::string v) { m_localizationBundle = std::move(v); }
    // Kept for owners; the bar reads neither (layout rules are in visual format).
    bool landscapeOnlyOrientation() const { return m_landscapeOnlyOrientation; }
    void setLandscapeOnlyOrientation(bool v) { m_landscapeOnlyOrientation = v; }
    std::vector<std::string>& constraints() { return m_constraints; }
    const std::vector<std::string>& constraints() const { return m_constraints; }
    const std::shared_ptr<Y4UISlider>& progressSlider() const { return m_progressSlider; }
    const std::shared_ptr<pf::Label>& playbackTimeLabel() const { return m_playbackTimeLabel; }
    const std::shared_ptr<pf::Label>& playbackTotalTimeLabel() const { return m_playbackTotalTimeLabel; }
    bool hasTimeObserver() const { return m_mTimeObserver.isActive(); }

    // The gradient behind the items.
    void draw(pf::Canvas& canvas, const pf::Rect& rect) override;

private:
    Y4VASTControls() = default;
    friend class pf::View;
    void setItems(std::vector<Item> items);
    void layoutItems();
    double slotWidth(Item item) const;
    std::shared_ptr<Y4VastPlatformPlayer> platformPlayer() const;
    void seekToSlider(std::function<void()> completion);

    std::weak_ptr<Y4VastMoviePlayer> m_player;
    pf::Subscription m_controlsTimer;
    pf::Subscriptions m_showControlsCalls;
    std::vector<Item> m_items;
    std::array<BarButtonItem, kItemCount> m_barItems;
    std::shared_ptr<pf::View> m_controlsToolbar;
    std::shared_ptr<pf::Label> m_playbackTimeLabel;
    std::shared_ptr<pf::Label> m_playbackTotalTimeLabel;
    std::shared_ptr<Y4UISlider> m_progressSlider;
    std::shared_ptr<pf::PickerView> m_languagePicker;
    std::shared_ptr<pf::View> m_pickerBackground;
    std::vector<std::string> m_pickerData;
    int m_pickerRow = 0;
    pf::Subscription m_mTimeObserver;
    double m_mRestoreAfterScrubbingRate = 0;
    std::string m_localizationBundle;
    int m_controlTimerInterval = kDefaultHideDelay;
    bool m_landscapeOnlyOrientation = false;
    std::vector<std::string> m_constraints;
    double m_progressWidth = 0;
    bool m_showPending = false;
    mutable std::recursive_mutex m_lock;
};
