#pragma once
// Forwards the image notifications of one grid button's image handler to the manual news event
// reporter. Image handlers are shared by URL, so every observer of a button that uses a URL hears
// that URL's events. Owned by the buttons preparer; notifications arrive on the image handler's
// thread; observing stops when the observer goes.
#include <memory>

#include "Platform/Core/Subscription.h"

class Y4ManualNewsButtonHandler;
class Y4ManualNewsEventReporter;

class Y4ManualNewsButtonHandlerObserver {
public:
    Y4ManualNewsButtonHandlerObserver(std::shared_ptr<Y4ManualNewsButtonHandler> handler,
                                      std::shared_ptr<Y4ManualNewsEventReporter> eventReporter);
    Y4ManualNewsButtonHandlerObserver(const Y4ManualNewsButtonHandlerObserver&) = delete;
    Y4ManualNewsButtonHandlerObserver& operator=(const Y4ManualNewsButtonHandlerObserver&) = delete;
    void registerOnEvents();

private:
    std::shared_ptr<Y4ManualNewsButtonHandler> m_handler;
    std::shared_ptr<Y4ManualNewsEventReporter> m_eventReporter;
    pf::Subscriptions m_subscriptions;
};
