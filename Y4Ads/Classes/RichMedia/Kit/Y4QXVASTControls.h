#pragma once
// The kit player screen's control bar: a 44-point toolbar with pause/play, the time, the click
// (info) and stop items, and (from iOS 7) a progress line along its top edge; before iOS 7 the bar
// is black and has no time item. It hides itself 2 s after play is
// shown. Owned by the screen's view; holds the screen weakly. Main thread; toggleToPlayButton holds
// the bar's recursive lock.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Core/RunLoop.h"
#include "Platform/UI/View.h"

class Y4QXVASTViewController;

class Y4QXVASTControls : public pf::View {
public:
    static constexpr double kToolbarHeight = 44;
    static constexpr double kHideDelay = 2.0;
    static constexpr double kProgressBarHeight = 10;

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

    const std::vector<Item>& items() const { return m_items; }
    const std::string& playbackTimeText() const { return m_playbackTimeText; }
    double progress() const { return m_progress; }
    // The progress line's track and its filled part; none before iOS 7.
    const std::shared_ptr<pf::View>& progressBar() const { return m_progressBar; }
    const std::shared_ptr<pf::View>& progressFill() const { return m_progressFill; }
    bool isControlsTimerRunning() const { return m_controlsTimer.isActive(); }

private:
    Y4QXVASTControls() = default;
    friend class pf::View;

    std::weak_ptr<Y4QXVASTViewController> m_player;
    pf::Subscription m_controlsTimer;
    std::vector<Item> m_items;
    std::string m_playbackTimeText = "00:00 / 00:00";
    double m_progress = 0;
    std::shared_ptr<pf::View> m_progressBar;
    std::shared_ptr<pf::View> m_progressFill;
    std::recursive_mutex m_lock;
};
