#pragma once
// Entry point only, until ad mediation is built: the ad manager's process-wide ad-tracking switch.
// Class operations; main thread.
class Y4AdManager {
public:
    static void setAdTrackingDisabled(bool disabled);
    static bool isAdTrackingDisabled();
};
