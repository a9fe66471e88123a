#pragma once
// What the game wall hears from its two popups (each call only when the wall answers it, on the next
// turn of the main run loop).
class PlumoGameWallPopupsDelegate {
public:
    virtual ~PlumoGameWallPopupsDelegate() = default;
    virtual void closedLocked() {}
    virtual void closedReward() {}
};
