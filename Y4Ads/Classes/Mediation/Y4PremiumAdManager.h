#pragma once
// Entry point only, until rich-media ads are built: the premium ad manager as the application
// delegate and the game screen call it. It notes that it was asked to load an ad and shows none, so
// no premium ad is ever shown. Shared instance created on first use; main thread.
#include <memory>
#include <string>

namespace pf {
class ViewController;
}

class Y4PremiumAdManager {
public:
    static std::shared_ptr<Y4PremiumAdManager> sharedManager();

    // Asks for an ad; the count of requests is kept, nothing is loaded yet.
    void initAndLoadNewAd() { ++m_loadRequests; }
    int loadRequestCount() const { return m_loadRequests; }
    bool isAdShown() const { return false; }
    bool displayRichMediaAdForPositionWithRootController(const std::string& position,
                                                         const std::shared_ptr<pf::ViewController>& root);
    void closeRichMediaAdIfNotExpanded() {}
    void resetRichMediaAdTime() {}
    void removeAds() {}

    // Whether a shown floater was closed: none is ever shown yet.
    static bool closeRichMediaFloaterAdIfShown() { return false; }
    static bool isThisLastRootController(const std::shared_ptr<pf::ViewController>& controller);

    // Tests only: a manager that was never asked.
    static void resetForTests();

private:
    int m_loadRequests = 0;
};
