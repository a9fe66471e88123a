#pragma once
// The manager of the manual news ("pc"."gC"): also prepares the grid-button images and remembers
// opens, rotation and button impressions. Owned by the native promo manager; main thread.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsButtonHandler.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsContext.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsManager.h"

class Y4ManualNewsManager : public Y4NewsManager {
public:
    static constexpr const char* kButtonReadyNotification = "manualNewsButtonReady";
    static constexpr const char* kOpenCountKey = "ManualNewsManager.Context.OpenCount";
    static constexpr const char* kPositionKey = "ManualNewsManager.Context.LastNextShownCreative.Position";
    static constexpr const char* kButtonImpressionsKey = "ManualNewsManager.ButtonImpressions";

    static std::shared_ptr<Y4ManualNewsManager> create(std::shared_ptr<Y4NewsGridDataProxy> proxy,
                                                       std::shared_ptr<Y4NewsEventReporter> reporter,
                                                       std::shared_ptr<Y4PromoCreativeImageHandlerPool> pool);

    // Negative values throw std::invalid_argument ("openCount must be >= 0", ...).
    bool setContextOpenCount(const std::shared_ptr<Y4ManualNewsContext>& context, std::int32_t count);
    bool setContextLastNextShownCreativePosition(const std::shared_ptr<Y4ManualNewsContext>& context,
                                                 std::int32_t position);
    // True the first time per creative identifier: the caller then sends the impression.
    bool setButtonImpression(const Y4ManualNewsButtonHandler& handler);
    // Called on the preparer's queue; takes the manager only on the main thread.
    static void onButtonPreparerDoneWithHandler(const std::weak_ptr<Y4NewsManager>& manager, const ContextPtr& context,
                                                const std::shared_ptr<Y4ManualNewsButtonHandler>& handler);
    void onButtonDone(const ContextPtr& context, const std::shared_ptr<Y4ManualNewsButtonHandler>& handler);

    void initNewsDataWithTimeAndFreshData(const JsonPtr& grid, pf::Date time, bool fresh) override;
    void prepareNewsCreatives(const ContextPtr& context) override;
    void clear(bool all) override;
    void clearPrefs() override;

    std::vector<std::string> buttonImpressions() const;

private:
    using Y4NewsManager::Y4NewsManager;
    // The stored open count and rotation position, which belong to one news data.
    void removeContextKeys();

    mutable std::mutex m_manualMutex;
    std::vector<std::string> m_buttonImpressions;
};
