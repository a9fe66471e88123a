#pragma once
// The single entry point of native promotion: enabled once at launch, it builds and owns the grid
// data proxy, the two news managers with their event reporters, one image handler pool shared by
// both (an image both news use is fetched and cached once) and the two interactions; it answers the
// readiness questions of the server news and the grid button, presents the viewer for either news,
// keeps the grid button's current creative and reports the app's life-cycle. Whether it is in
// effect is asked per call (isEnabledAndActive: the last grid holds a "pc" node). One shared
// instance for the process; main thread.
#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/Subscription.h"

class Y4AutoNewsInteraction;
class Y4AutoNewsManager;
class Y4GridDataEventReporter;
class Y4ManualNewsButtonHandler;
class Y4ManualNewsInteraction;
class Y4ManualNewsManager;
class Y4NativeNewsViewController;
class Y4NewsGridDataProxy;
class Y4PromoCreativeImageHandlerPool;
class Y4PromoGridButtonController;
namespace pf {
class Button;
class Image;
class ViewController;
struct Notification;
} // namespace pf

// Every operation is required of a manager delegate.
class Y4NativePromoManagerDelegate {
public:
    virtual ~Y4NativePromoManagerDelegate() = default;
    virtual void Y4AutoNewsReady(bool ready) = 0;
    virtual void Y4AutoNewsPending(bool pending) = 0;
    // {"ready": "true"|"false", "placements": [names]} as text.
    virtual void Y4ManualNewsReady(const std::string& state) = 0;
    // A path, "default" or none; the button effect or none.
    virtual void Y4ManualNewsBtnUpdateBtnEffect(const std::optional<std::string>& path,
                                                const std::optional<std::string>& effect) = 0;
    virtual void Y4PromoNewsDidClose(bool manual) = 0;
};

class Y4NativePromoManager {
public:
    static constexpr const char* kGridButtonIconChanged = "Y4GridButtonIconChanged";
    static constexpr const char* kClosedNotification = "MANUAL_NEWS_CLOSED";
    static constexpr const char* kLinkPreventedNotification = "MANUAL_NEWS_EXTERNAL_LINK_PREVENTED";

    static bool isEnabled();
    // Enabled, and the server configuration switches native promotion on.
    static bool isEnabledAndActive();
    // None while native promotion was never enabled.
    static std::shared_ptr<Y4NativePromoManager> sharedManager();
    // A second call does nothing.
    static void enableNativePromo();
    static void enableNativePromoWithDelegate(std::weak_ptr<Y4NativePromoManagerDelegate> delegate);

    Y4NativePromoManager(const Y4NativePromoManager&) = delete;
    Y4NativePromoManager& operator=(const Y4NativePromoManager&) = delete;

    bool isNativeNewsReady() const;
    bool isNativeGridReady() const;
    bool showNativeNews(const std::shared_ptr<pf::ViewController>& parent);
    bool showNativeGridCanShowExternalLinks(const std::shared_ptr<pf::ViewController>& parent,
                                            bool canShowExternalLinks);
    bool showNativeGridCanShowExternalLinksPlacementId(const std::shared_ptr<pf::ViewController>& parent,
                                                       bool canShowExternalLinks,
                                                       const std::optional<std::string>& placementId);
    // A new controller, owned by the caller.
    std::shared_ptr<Y4PromoGridButtonController>
    promoGridButtonControllerForButton(const std::shared_ptr<pf::Button>& button);
    void reportNativeNewsNoImpEvent(const std::string& reason);
    // The game has built its first scene: reported as "app-scene".
    void onFirstSceneInit();
    void onAppResume();
    void onAppPause(bool terminating);
    void manualNewsButtonShown();
    void updateManualNewsButtonForce(const std::shared_ptr<Y4ManualNewsButtonHandler>& handler, bool force);
    // Without a handler object the notification's sender only tells whether there is one.
    void updateManualNewsButtonForce(bool hasHandler, bool force);
    static std::shared_ptr<pf::Image> getManualNewsButtonImageRetinaWithPath(const std::string& path);
    static std::shared_ptr<pf::Image> getManualNewsButtonImageRetina(const std::shared_ptr<pf::Image>& image);
    std::string getPlacementsReadyStateString(bool ready) const;

    void newsReady(const pf::Notification& n);
    void autoNewsPending(const pf::Notification& n);
    void newsClosed(const pf::Notification& n);
    void newsDidPreventExternalLink(const pf::Notification& n);
    void manualNewsButtonReady(const pf::Notification& n);
    void processNotificationBecameActive();
    void processNotificationResignActive();
    void processNotificationWillTerminate();
    void manualNewsCloseCallback();

    std::shared_ptr<Y4NativePromoManagerDelegate> managerDelegate() const { return m_managerDelegate.lock(); }
    const std::shared_ptr<Y4AutoNewsManager>& autoNewsManager() const { return m_autoNewsManager; }
    const std::shared_ptr<Y4ManualNewsManager>& manualNewsManager() const { return m_manualNewsManager; }
    const std::shared_ptr<Y4NewsGridDataProxy>& newsGridDataProxy() const { return m_newsGridDataProxy; }
    const std::shared_ptr<Y4GridDataEventReporter>& gridDataEventReporter() const { return m_gridDataEventReporter; }
    const std::shared_ptr<Y4PromoCreativeImageHandlerPool>& imageHandlerPool() const { return m_imageHandlerPool; }
    const std::shared_ptr<Y4AutoNewsInteraction>& autoNewsInteraction() const { return m_autoNewsInteraction; }
    const std::shared_ptr<Y4ManualNewsInteraction>& manualNewsInteraction() const { return m_manualNewsInteraction; }
    const std::shared_ptr<Y4NativeNewsViewController>& newsViewController() const { return m_newsViewController; }
    const std::shared_ptr<Y4NativeNewsViewController>& gridViewController() const { return m_gridViewController; }
    const std::shared_ptr<Y4ManualNewsButtonHandler>& currentButtonHandler() const { return m_currentButtonHandler; }
    const std::shared_ptr<Y4PromoGridButtonController>& promoGridButtonController() const {
        return m_promoGridButtonController;
    }
    void setPromoGridButtonController(std::shared_ptr<Y4PromoGridButtonController> c) {
        m_promoGridButtonController = std::move(c);
    }

    // Tests only: never enabled, and the app counts as never resigned active.
    static void resetForTests();

private:
    explicit Y4NativePromoManager(std::weak_ptr<Y4NativePromoManagerDelegate> delegate);

    std::weak_ptr<Y4NativePromoManagerDelegate> m_managerDelegate;
    std::shared_ptr<Y4GridDataEventReporter> m_gridDataEventReporter;
    std::shared_ptr<Y4NewsGridDataProxy> m_newsGridDataProxy;
    std::shared_ptr<Y4PromoCreativeImageHandlerPool> m_imageHandlerPool;
    std::shared_ptr<Y4AutoNewsManager> m_autoNewsManager;
    std::shared_ptr<Y4ManualNewsManager> m_manualNewsManager;
    std::shared_ptr<Y4AutoNewsInteraction> m_autoNewsInteraction;
    std::shared_ptr<Y4ManualNewsInteraction> m_manualNewsInteraction;
    std::shared_ptr<Y4PromoGridButtonController> m_promoGridButtonController;
    std::shared_ptr<Y4NativeNewsViewController> m_newsViewController;
    std::shared_ptr<Y4NativeNewsViewController> m_gridViewController;
    std::shared_ptr<Y4ManualNewsButtonHandler> m_currentButtonHandler;
    pf::Subscriptions m_subscriptions;
};
