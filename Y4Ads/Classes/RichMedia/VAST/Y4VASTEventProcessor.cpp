/*
 * Turns the events and URL records of an ad's content into HTTP requests. trackEvent and
 * sendVASTUrlsWithId both end in sendTrackingRequest, which rewrites the URL, sets the time-out
 * and settles the User-Agent, then posts the request to the main run loop or queues it. The queue
 * is one process-wide record shared by the processors, emptied by the web view's answer or by a
 * timer, whichever comes first. Nothing here is locked, so calls belong on the main thread.
 */
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTEventProcessor.h"

#include "Platform/Core/RunLoop.h"
#include "Platform/Net/HttpClient.h"
#include "Platform/UI/WebView.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastMoviePlayerDelegate.h"
#include "Y4Ads/Classes/RichMedia/Y4QXLogger.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"

namespace {

constexpr const char* kVASTEventProcessorTag = "VAST - Event Processor";
// Indexed by Event, so the order must follow the enum: kThirdQuartile is 3 and gives
// "thirdQuartile". The same text is the key looked up in the ad's tracking events.
const char* const kNames[] = {"start",    "firstQuartile", "midpoint", "thirdQuartile",
                              "complete", "close",         "pause",    "resume"};
const char* const kLogLines[] = {"Sent track start to url: ",   "Sent firstQuartile to url: ", "Sent midpoint to url: ",
                                 "Sent thirdQuartile to url: ", "Sent complete to url: ",      "Sent close to url: ",
                                 "Sent pause start to url: ",   "Sent resume start to url: "};

Y4VASTEventProcessor::RequestObserver& observerSlot() {
    static Y4VASTEventProcessor::RequestObserver observer;
    return observer;
}

// The transfer runs on the HTTP client's own worker; only starting it needs the main thread.
void y4VASTEventProcessorSend(pf::HttpRequest request) {
    pf::RunLoop::main().post([request = std::move(request)]() mutable {
        // Looked up when the posted task runs, and told the URL before the request is moved away.
        if (const auto& observer = observerSlot())
            observer(request.url);
        pf::HttpCallbacks ignoreAnswer;
        ignoreAnswer.onComplete = [](pf::HttpResult&) {};
        pf::HttpClient::shared().send(std::move(request), std::move(ignoreAnswer));
    });
}

// Requests waiting for the web view's User-Agent, process-wide, so that a processor dropped
// meanwhile (a player closed at once) still has its impressions sent.
struct Y4VASTEventProcessorAgentWait {
    std::vector<pf::HttpRequest> pending;
    pf::Subscription bound;
    bool asked = false;
    bool ranOut = false; // the wait ended without an answer: later requests go at once
};

Y4VASTEventProcessorAgentWait& y4VASTEventProcessorAgentWait() {
    static auto* wait = new Y4VASTEventProcessorAgentWait(); // lives for the process
    return *wait;
}

// Runs with the web view's answer, or with no value when the timer ends. An empty value marks the
// wait as run out, which makes later requests skip the queue.
void y4VASTEventProcessorSendWaiting(const std::optional<std::string>& agent) {
    auto& wait = y4VASTEventProcessorAgentWait();
    wait.bound.cancel();
    if (!agent)
        wait.ranOut = true;
    // The queue is taken over first, so it is already empty while its requests go out in the order
    // they came.
    auto pending = std::move(wait.pending);
    wait.pending.clear();
    for (auto& request : pending) {
        request.headers.set("User-Agent", agent.value_or(Y4AsyncHttpRequest::userAgent()));
        y4VASTEventProcessorSend(std::move(request));
    }
}

void y4VASTEventProcessorAskForAgent() {
    auto& wait = y4VASTEventProcessorAgentWait();
    if (wait.asked)
        return;
    wait.asked = true;
    pf::WebView::readDefaultUserAgent(y4VASTEventProcessorSendWaiting);
}

} // namespace

Y4VASTEventProcessor::Y4VASTEventProcessor(Y4QXVASTTrackingEvents trackingEvents,
                                           std::shared_ptr<Y4VastMoviePlayerDelegate> delegate)
    : m_trackingEvents(std::move(trackingEvents)), m_delegate(std::move(delegate)) {}

std::shared_ptr<Y4VASTEventProcessor>
Y4VASTEventProcessor::initWithTrackingEventsWithDelegate(Y4QXVASTTrackingEvents trackingEvents,
                                                         std::shared_ptr<Y4VastMoviePlayerDelegate> delegate) {
    return std::make_shared<Y4VASTEventProcessor>(std::move(trackingEvents), std::move(delegate));
}

void Y4VASTEventProcessor::setRequestObserver(RequestObserver observer) {
    observerSlot() = std::move(observer);
}

std::string Y4VASTEventProcessor::eventName(int event) {
    return event >= kStart && event <= kResume ? kNames[event] : "Unknown";
}

std::string Y4VASTEventProcessor::sentLogLine(int event, const std::string& url) {
    return event >= kStart && event <= kResume ? kLogLines[event] + url : url;
}

void Y4VASTEventProcessor::trackEvent(int event) {
    const std::string name = eventName(event);
    // A number outside 0 to 7 reaches the delegate too, as "Unknown", but requests nothing. The
    // URLs are looked up after this call, so a change the delegate makes to them counts.
    if (m_delegate)
        m_delegate->vastTrackingEvent(name);
    if (event < kStart || event > kResume)
        return;
    auto it = m_trackingEvents.find(name);
    if (it == m_trackingEvents.end())
        return;
    for (const auto& url : it->second) {
        sendTrackingRequest(url);
        Y4QXLogger::debugWithMessage(kVASTEventProcessorTag, sentLogLine(event, url));
    }
}

void Y4VASTEventProcessor::sendVASTUrlsWithId(const std::vector<Y4QXVASTUrlWithId>& records) {
    for (const auto& record : records)
        if (record.url())
            sendTrackingRequest(*record.url());
}

void Y4VASTEventProcessor::useWebViewUserAgent() {
    m_userAgentFromWebView = true;
    m_overwrittenUserAgent = pf::WebView::defaultUserAgent();
    if (!m_overwrittenUserAgent)
        y4VASTEventProcessorAskForAgent();
}

void Y4VASTEventProcessor::resetUserAgentWaitForTests() {
    auto& wait = y4VASTEventProcessorAgentWait();
    wait.bound.cancel();
    wait.pending.clear();
    wait.asked = wait.ranOut = false;
}

void Y4VASTEventProcessor::sendTrackingRequest(const std::string& url) {
    pf::HttpRequest request;
    request.url = Y4URLUtils::changeURLSchemeToHTTPS(url);
    request.timeout = m_requestTimeout;
    if (m_userAgentFromWebView && !m_overwrittenUserAgent) {
        // Asked again before ranOut is tested, so a User-Agent that became known after the wait
        // ended is still used.
        m_overwrittenUserAgent = pf::WebView::defaultUserAgent();
        auto& wait = y4VASTEventProcessorAgentWait();
        if (!m_overwrittenUserAgent && wait.ranOut) {
            request.headers.set("User-Agent", Y4AsyncHttpRequest::userAgent());
        } else if (!m_overwrittenUserAgent) {
            // Queued before the User-Agent is asked for, so an answer given during that call would
            // find it. The return below is needed because the request has been moved from.
            wait.pending.push_back(std::move(request));
            // One timer serves the whole queue: with requests at 0 and 7 seconds and no answer,
            // both leave at 10 seconds.
            if (!wait.bound)
                wait.bound =
                    pf::RunLoop::main().after(kUserAgentWait, [] { y4VASTEventProcessorSendWaiting(std::nullopt); });
            y4VASTEventProcessorAskForAgent();
            return;
        }
    }
    if (m_overwrittenUserAgent)
        request.headers.set("User-Agent", *m_overwrittenUserAgent);
    y4VASTEventProcessorSend(std::move(request));
}
