#pragma once
// The system's in-app review request (the platform store's review prompt). The system decides on its
// own whether to show anything; here no store is reachable, so requests are counted for callers and
// tests to see. Main thread only.
namespace pf {

class StoreReview {
public:
    static void requestReview();
    static int requestCount();
    static void resetForTests();
};

} // namespace pf
