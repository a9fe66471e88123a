#include "Y4Ads/Classes/RichMedia/Kit/Y4QXVASTControls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Y4Ads/Classes/RichMedia/Kit/Y4QXVASTViewController.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDSupport.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastTimers.h"
#include "Y4Ads/Classes/RichMedia/Y4QXLogger.h"

namespace {
constexpr const char* kVASTControlsTag = "VAST-Toolbar";

int wholeSeconds(double s) {
    return std::isfinite(s) && s > 0 ? static_cast<int>(s) : 0;
}
} // namespace

std::shared_ptr<Y4QXVASTControls>
Y4QXVASTControls::initWithVASTPlayer(const std::shared_ptr<Y4QXVASTViewController>& player, bool hasClickThrough) {
    auto bar = pf::View::make<Y4QXVASTControls>();
    bar->m_player = player;
    const pf::Rect bounds = player ? player->view()->bounds() : pf::Rect();
    bar->setFrame(pf::Rect(0, bounds.size.height - kToolbarHeight, bounds.size.width, kToolbarHeight));
    bar->m_items = {Item::FixedLeft,    Item::PauseButton, Item::PlayButton, Item::FixedPause, Item::PlaybackTime,
                    Item::FlexPlayback, Item::InfoButton,  Item::FixedInfo,  Item::StopButton};
    auto drop = [&](Item item) {
        bar->m_items.erase(std::remove(bar->m_items.begin(), bar->m_items.end(), item), bar->m_items.end());
    };
    if (!hasClickThrough)
        drop(Item::InfoButton);
    if (y4qx::systemVersionBelow("7.0")) {
        drop(Item::PlaybackTime);
        bar->setBackgroundColor(pf::Color::black());
    } else {
        bar->setBackgroundColor(pf::Color::black(0.6));
        bar->m_progressBar = pf::View::make<pf::View>(pf::Rect(0, 0, bounds.size.width, kProgressBarHeight));
        bar->m_progressBar->setBackgroundColor(pf::Color::rgb(211, 211, 211));
        bar->m_progressFill = pf::View::make<pf::View>(pf::Rect(0, 0, 0, kProgressBarHeight));
        bar->m_progressFill->setBackgroundColor(pf::Color::white());
        bar->m_progressBar->addSubview(bar->m_progressFill);
        bar->addSubview(bar->m_progressBar);
    }
    bar->toggleToPlayButton(false);
    return bar;
}

bool Y4QXVASTControls::controlsPaused() const {
    return std::find(m_items.begin(), m_items.end(), Item::PlayButton) != m_items.end();
}

void Y4QXVASTControls::toggleToPlayButton(bool showPlay) {
    std::lock_guard lock(m_lock);
    std::replace(m_items.begin(), m_items.end(), showPlay ? Item::PauseButton : Item::PlayButton,
                 showPlay ? Item::PlayButton : Item::PauseButton);
    m_items.erase(std::unique(m_items.begin(), m_items.end()), m_items.end());
    if (showPlay) {
        stopControlsTimer();
        showControls();
        Y4QXLogger::debugWithMessage(kVASTControlsTag, "Toggle to playButton visible");
    } else {
        startControlsTimer();
        Y4QXLogger::debugWithMessage(kVASTControlsTag, "Toggle to pauseButton visible");
    }
}

void Y4QXVASTControls::pausePlay() {
    auto player = m_player.lock();
    if (!player)
        return;
    if (player->isPlaying()) {
        player->pause();
        toggleToPlayButton(true);
    } else {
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

void Y4QXVASTControls::startControlsTimer() {
    stopControlsTimer();
    m_controlsTimer = vastScheduleTimer(std::static_pointer_cast<Y4QXVASTControls>(shared_from_this()), kHideDelay,
                                        false, &Y4QXVASTControls::hideControls);
}

void Y4QXVASTControls::stopControlsTimer() {
    vastStopTimer(m_controlsTimer);
}

void Y4QXVASTControls::showControls() {
    setHidden(false);
    if (!controlsPaused())
        startControlsTimer();
}

void Y4QXVASTControls::hideControls() {
    setHidden(true);
}

void Y4QXVASTControls::updateProgressBarWithPlayedSecondsWithTotalDuration(double fraction, double played,
                                                                           double duration) {
    m_progress = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0;
    if (m_progressBar) {
        pf::Rect fill = m_progressFill->frame();
        fill.size.width = m_progressBar->bounds().size.width * m_progress;
        m_progressFill->setFrame(fill);
    }
    const int p = wholeSeconds(played);
    const int d = wholeSeconds(duration);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d / %02d:%02d", (p / 60) % 60, p % 60, (d / 60) % 60, d % 60);
    m_playbackTimeText = buffer;
}
