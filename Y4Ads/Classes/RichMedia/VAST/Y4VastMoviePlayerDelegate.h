#pragma once
// What the VAST movie player tells its owner. Every operation does nothing by default; the player
// asks respondsToVastError() where its behaviour depends on whether the owner takes errors. Not
// owned by the player (its event processor keeps a counted reference while it lives).
#include <optional>
#include <string>

class Y4VastMoviePlayer;

class Y4VastMoviePlayerDelegate {
public:
    virtual ~Y4VastMoviePlayerDelegate() = default;

    virtual void vastReady(Y4VastMoviePlayer&) {}
    virtual bool respondsToVastError() const { return false; }
    virtual void vastErrorError(Y4VastMoviePlayer&, int /*resultCode*/) {}
    virtual void vastWillPresentFullScreen(Y4VastMoviePlayer&) {}
    virtual void vastDidDismissFullScreen(Y4VastMoviePlayer&) {}
    virtual void vastOpenBrowseWithUrl(const std::optional<std::string>& /*url*/) {}
    virtual void vastTrackingEvent(const std::string& /*eventName*/) {}
    virtual void vastTrackTimeToFinish(int /*seconds*/) {}
    virtual void vastVideoStartedPlaying() {}
    virtual void vastVideoDidFinish() {}
    virtual void subtitlesChanged(const std::optional<std::string>& /*languageKey*/) {}
    virtual void willEnterFullscreen() {}
    virtual void willExitFullscreen() {}
    virtual void appDidBecomeActive() {}
    virtual void vastParsed() {}
};
