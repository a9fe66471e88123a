#pragma once
// The kit player screen's control bar: a 44-point toolbar along the bottom of the screen with, left to
// right, pause or play, the time ("00:05 / 00:30"), the click (info) and stop buttons, and (from iOS 7)
// a progress line along its top edge; before iOS 7 the bar is black and has no time item. It hides
// itself 2 s after pause is shown. Owned by the screen's view; holds the screen weakly. Main thread;
// toggleToPlayButton holds the bar's recursive lock.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Subscription.h"
#include "Platform/UI/View.h"

namespace pf {
class Button;
class Label;
} // namespace pf
class Y4QXVASTViewController;

class Y4QXVASTControls : public pf::View {
public:
    static constexpr double kToolbarHeight = 44;
    static constexpr double kHideDelay = 2.0;
    static constexpr double kProgressBarHeight = 10;
    // The toolbar's spaces and the touch width of each button.
    static constexpr double kFixedLeft = 16;
    static constexpr double kFixedPause = 42;
    static constexpr double kFixedInfo = 22;
    static constexpr double kButtonWidth = 44;
    // How long the progress line takes to reach a new value.
    static constexpr double kProgressAnimation = 0.25;

    enum class Item {
        FixedLeft,
        PauseButton,
        PlayButton,
        FixedPause,
        PlaybackTime,
        FlexPlayback,
        InfoButton,
        FixedInfo,
        StopButton
    };

    static std::shared_ptr<Y4QXVASTControls> initWithVASTPlayer(const std::shared_ptr<Y4QXVASTViewController>& player,
                                                                bool hasClickThrough);

    void pausePlay();
    bool controlsPaused() const;
    void info();
    void stopButtonTouched();
    void toggleToPlayButton(bool showPlay);
    void startControlsTimer();
    void stopControlsTimer();
    void showControls();
    void hideControls();
    void updateProgressBarWithPlayedSecondsWithTotalDuration(double fraction, double played, double duration);

    // The items now on the toolbar, left to right.
    const std::vector<Item>& items() const { return m_items; }
    const std::string& playbackTimeText() const { return m_playbackTimeText; }
    double progress() const { return m_progress; }
    const std::shared_ptr<pf::View>& controlsToolbar() const { return m_controlsToolbar; }
    const std::shared_ptr<pf::Button>& playButton() const { return m_playButton; }
    const std::shared_ptr<pf::Button>& pauseButton() const { return m_pauseButton; }
    const std::shared_ptr<pf::Button>& infoButton() const { return m_infoButton; }
    const std::shared_ptr<pf::Button>& stopButton() const { return m_stopButton; }
    const std::shared_ptr<pf::Label>& playbackTimeLabel() const { return m_playbackTimeLabel; }
    // The progress line's track and its filled part; none before iOS 7.
    const std::shared_ptr<pf::View>& progressBar() const { return m_progressBar; }
    const std::shared_ptr<pf::View>& progressFill() const { return m_progressFill; }
    bool isControlsTimerRunning() const { return m_controlsTimer.isActive(); }
    // The screen the buttons act on; not owned.
    std::shared_ptr<Y4QXVASTViewController> player() const { return m_player.lock(); }
    void setPlayer(const std::weak_ptr<Y4QXVASTViewController>& player) { m_player = player; }

    void layoutSubviews() override;

private:
    Y4QXVASTControls() = default;
    friend class pf::View;

    std::shared_ptr<pf::Button> makeButton(std::shared_ptr<pf::Image> icon, void (Y4QXVASTControls::*action)());
    std::shared_ptr<pf::View> viewOf(Item item) const;

    std::weak_ptr<Y4QXVASTViewController> m_player;
    std::vector<Item> m_items;
    std::string m_playbackTimeText = "00:00 / 00:00";
    double m_progress = 0;
    std::shared_ptr<pf::View> m_controlsToolbar;
    std::shared_ptr<pf::Button> m_playButton;
    std::shared_ptr<pf::Button> m_pauseButton;
    std::shared_ptr<pf::Button> m_infoButton;
    std::shared_ptr<pf::Button> m_stopButton;
    std::shared_ptr<pf::Label> m_playbackTimeLabel;
    std::shared_ptr<pf::View> m_progressBar;
    std::shared_ptr<pf::View> m_progressFill;
    std::recursive_mutex m_lock;
    pf::Subscriptions m_buttonActions;
    pf::Subscription m_controlsTimer;
};
