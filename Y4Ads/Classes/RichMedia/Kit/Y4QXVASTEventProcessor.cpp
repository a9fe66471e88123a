/*
 * Sends the ad's tracking requests for the player screen by wrapping the movie player's processor.
 * An event number becomes a name, which goes to the screen's delegate, and then the requests
 * listed under that name. Impressions, clicks and errors come as plain URL records and skip the
 * delegate. Both ways meet in sendTrackingRequest.
 */
#include "Y4Ads/Classes/RichMedia/Kit/Y4QXVASTEventProcessor.h"

#include "Y4Ads/Classes/RichMedia/Kit/Y4QXVASTViewControllerDelegate.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTEventProcessor.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastMoviePlayerDelegate.h"
#include "Y4Ads/Classes/RichMedia/Y4QXLogger.h"

namespace {

constexpr const char* kKitEventProcessorTag = "VAST - Event Processor";

// Hands the movie player's event names on to the screen's delegate.
class Forwarder : public Y4VastMoviePlayerDelegate {
public:
    // The delegate is held weakly, so tracking does not keep it alive, and names are dropped once
    // it has gone.
    explicit Forwarder(std::weak_ptr<Y4QXVASTViewControllerDelegate> d) : m_delegate(std::move(d)) {}
    void vastTrackingEvent(const std::string& name) override {
        if (auto d = m_delegate.lock())
            d->vastTrackingEvent(name);
    }

private:
    std::weak_ptr<Y4QXVASTViewControllerDelegate> m_delegate;
};

} // namespace

Y4QXVASTEventProcessor::Y4QXVASTEventProcessor(Y4QXVASTTrackingEvents trackingEvents,
                                               std::weak_ptr<Y4QXVASTViewControllerDelegate> delegate)
    : m_processor(Y4VASTEventProcessor::initWithTrackingEventsWithDelegate(
          std::move(trackingEvents), std::make_shared<Forwarder>(std::move(delegate)))) {
    m_processor->setRequestTimeout(kRequestTimeout);
}

// Every request goes through sendTrackingRequest, so each URL the screen sends is logged there once.
void Y4QXVASTEventProcessor::trackEvent(int event) {
    // The delegate hears the name first and for any number; the range test below limits only the
    // requests.
    const std::string name = Y4VASTEventProcessor::eventName(event);
    if (const auto& forwarder = m_processor->delegate())
        forwarder->vastTrackingEvent(name);
    if (event < Y4VASTEventProcessor::kStart || event > Y4VASTEventProcessor::kResume)
        return;
    const auto& events = m_processor->trackingEvents();
    auto it = events.find(name);
    // An ad need not list URLs for an event, so a missing name is no error.
    if (it == events.end())
        return;
    for (const auto& url : it->second) {
        sendTrackingRequest(url);
        Y4QXLogger::debugWithMessage(kKitEventProcessorTag, Y4VASTEventProcessor::sentLogLine(event, url));
    }
}

void Y4QXVASTEventProcessor::sendVASTUrlsWithId(const std::vector<Y4QXVASTUrlWithId>& records) {
    for (const auto& record : records) {
        // A record may lack its URL and is then skipped; a missing id changes only the log line.
        if (!record.url())
            continue;
        sendTrackingRequest(*record.url());
        Y4QXLogger::debugWithMessage(kKitEventProcessorTag,
                                     record.id_() ? "Sent http request " + *record.id_() + " to url: " + *record.url()
                                                  : "Sent http request to url: " + *record.url());
    }
}

void Y4QXVASTEventProcessor::sendTrackingRequest(const std::string& url) {
    Y4QXLogger::debugWithMessage(kKitEventProcessorTag, "Event processor sending request to url: " + url);
    m_processor->sendTrackingRequest(url);
}
