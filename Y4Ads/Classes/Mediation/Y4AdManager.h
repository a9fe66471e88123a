#pragma once
// Entry point only, until ad mediation is built: the ad manager's process-wide ad-tracking switch
// and the age-gate answer ("y4agresponse": 0 none, 1 passed, 2 under age; 3 only while none is
// stored). Class operations; main thread.
class Y4AdManager {
public:
    static void setAdTrackingDisabled(bool disabled);
    static bool isAdTrackingDisabled();
    static constexpr const char* kAgeGateResponseKey = "y4agresponse";
    // Stores the answer and writes the store at once; nothing when it is the stored one.
    static void setAgeGateResponse(int response);
    static int getAgeGateResponse();
};
