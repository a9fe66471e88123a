#pragma once
// Sends the VAST tracking requests of one content: for a numbered event it tells the player's
// delegate the event's name and requests every URL the ad lists under it; for impression, click and
// error records it requests each record's URL. Requests are fire-and-forget GETs (http and https
// only); answers and failures are ignored. Created per content by the player, main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVASTModel.h"

class Y4VastMoviePlayerDelegate;

class Y4VASTEventProcessor {
public:
    enum Event { kStart = 0, kFirstQuartile, kMidpoint, kThirdQuartile, kComplete, kClose, kPause, kResume };
    static constexpr double kRequestTimeout = 60;
    // How long (app time) requests wait for the web view's User-Agent while it is first read.
    static constexpr double kUserAgentWait = 10;

    Y4VASTEventProcessor(Y4QXVASTTrackingEvents trackingEvents, std::shared_ptr<Y4VastMoviePlayerDelegate> delegate);
    static std::shared_ptr<Y4VASTEventProcessor>
    initWithTrackingEventsWithDelegate(Y4QXVASTTrackingEvents trackingEvents,
                                       std::shared_ptr<Y4VastMoviePlayerDelegate> delegate);

    void trackEvent(int event);
    void sendVASTUrlsWithId(const std::vector<Y4QXVASTUrlWithId>& records);
    void sendTrackingRequest(const std::string& url);

    static std::string eventName(int event); // "Unknown" outside 0 to 7
    // The log line of one URL sent for a numbered event (0 to 7), as "Sent midpoint to url: <url>".
    static std::string sentLogLine(int event, const std::string& url);

    const std::optional<std::string>& overwrittenUserAgent() const { return m_overwrittenUserAgent; }
    void setOverwrittenUserAgent(std::optional<std::string> v) { m_overwrittenUserAgent = std::move(v); }
    // Requests go with the platform web view's User-Agent, the one ad servers count. It is read
    // once per process: until it is known, requests wait for it (in order, kUserAgentWait seconds
    // at most, also when this processor goes meanwhile); past that wait, or when it cannot be read,
    // they go with the app's own.
    void useWebViewUserAgent();
    // Tests: forgets a wait that ran out and drops requests still waiting.
    static void resetUserAgentWaitForTests();
    double requestTimeout() const { return m_requestTimeout; }
    void setRequestTimeout(double seconds) { m_requestTimeout = seconds; }
    const Y4QXVASTTrackingEvents& trackingEvents() const { return m_trackingEvents; }
    void setTrackingEvents(Y4QXVASTTrackingEvents v) { m_trackingEvents = std::move(v); }
    const std::shared_ptr<Y4VastMoviePlayerDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::shared_ptr<Y4VastMoviePlayerDelegate> v) { m_delegate = std::move(v); }

    // Tools and diagnostics: told every URL as it is sent, in order, on the main thread.
    using RequestObserver = std::function<void(const std::string& url)>;
    static void setRequestObserver(RequestObserver observer);

private:
    std::optional<std::string> m_overwrittenUserAgent;
    bool m_userAgentFromWebView = false;
    double m_requestTimeout = kRequestTimeout;
    Y4QXVASTTrackingEvents m_trackingEvents;
    std::shared_ptr<Y4VastMoviePlayerDelegate> m_delegate;
};
