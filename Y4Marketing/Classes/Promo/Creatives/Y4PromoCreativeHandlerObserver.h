#pragma once
// Forwards the image notifications of one creative's image handlers to the news event reporter.
// Image handlers are shared by URL, so every observer of a creative that uses a URL hears that URL's
// events. Owned by the preparer; notifications arrive on the image handlers' threads; observing
// stops when the observer goes.
#include <memory>

#include "Platform/Core/Subscription.h"

class Y4NewsCreativeHandler;
class Y4NewsEventReporter;

class Y4NewsCreativeHandlerObserver {
public:
    Y4NewsCreativeHandlerObserver(std::shared_ptr<Y4NewsCreativeHandler> handler,
                                  std::shared_ptr<Y4NewsEventReporter> eventReporter);
    Y4NewsCreativeHandlerObserver(const Y4NewsCreativeHandlerObserver&) = delete;
    Y4NewsCreativeHandlerObserver& operator=(const Y4NewsCreativeHandlerObserver&) = delete;
    // Nothing without both a handler and a reporter.
    void registerOnEvents();

private:
    std::shared_ptr<Y4NewsCreativeHandler> m_handler;
    std::shared_ptr<Y4NewsEventReporter> m_eventReporter;
    pf::Subscriptions m_subscriptions;
};
