#pragma once
// What the game wall hears from its two popups (each call only when the wall answers it, on the next
// turn of the main run loop, and not at all once the wall has gone).
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Subscription.h"

class PlumoGameWallPopupsDelegate {
public:
    virtual ~PlumoGameWallPopupsDelegate() = default;
    virtual void closedLocked() {}
    virtual void closedReward() {}

    // A popup's report, at the next turn; it ends with this delegate.
    void reportOnNextTurn(void (PlumoGameWallPopupsDelegate::*report)()) {
        m_popupReports += pf::RunLoop::main().after(0, [this, report] { (this->*report)(); });
    }

private:
    pf::Subscriptions m_popupReports;
};
