#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTEventProcessor.h"

#include "Platform/Core/RunLoop.h"
#include "Platform/Net/HttpClient.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastMoviePlayerDelegate.h"
#include "Y4Ads/Classes/RichMedia/Y4QXLogger.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"

namespace {

constexpr const char* kVASTEventProcessorTag = "VAST - Event Processor";
const char* const kNames[] = {"start",    "firstQuartile", "midpoint", "thirdQuartile",
                              "complete", "close",         "pause",    "resume"};
const char* const kLogLines[] = {"Sent track start to url: ",   "Sent firstQuartile to url: ", "Sent midpoint to url: ",
                                 "Sent thirdQuartile to url: ", "Sent complete to url: ",      "Sent close to url: ",
                                 "Sent pause start to url: ",   "Sent resume start to url: "};

Y4VASTEventProcessor::RequestObserver& observerSlot() {
    static Y4VASTEventProcessor::RequestObserver observer;
    return observer;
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

void Y4VASTEventProcessor::trackEvent(int event) {
    const std::string name = eventName(event);
    if (m_delegate)
        m_delegate->vastTrackingEvent(name);
    if (event < kStart || event > kResume)
        return;
    auto it = m_trackingEvents.find(name);
    if (it == m_trackingEvents.end())
        return;
    for (const auto& url : it->second) {
        sendTrackingRequest(url);
        Y4QXLogger::debugWithMessage(kVASTEventProcessorTag, kLogLines[event] + url);
    }
}

void Y4VASTEventProcessor::sendVASTUrlsWithId(const std::vector<Y4QXVASTUrlWithId>& records) {
    for (const auto& record : records)
        if (record.url())
            sendTrackingRequest(*record.url());
}

void Y4VASTEventProcessor::sendTrackingRequest(const std::string& url) {
    pf::HttpRequest request;
    request.url = Y4URLUtils::changeURLSchemeToHTTPS(url);
    request.timeout = m_requestTimeout;
    if (m_overwrittenUserAgent)
        request.headers.set("User-Agent", *m_overwrittenUserAgent);
    // The transfer runs on the HTTP client's own worker; only starting it needs the main thread.
    pf::RunLoop::main().post([request = std::move(request)]() mutable {
        if (const auto& observer = observerSlot())
            observer(request.url);
        pf::HttpCallbacks ignoreAnswer;
        ignoreAnswer.onComplete = [](pf::HttpResult&) {};
        pf::HttpClient::shared().send(std::move(request), std::move(ignoreAnswer));
    });
}
