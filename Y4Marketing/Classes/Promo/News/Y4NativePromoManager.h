#pragma once
// Entry point only, until native promotion is built: the manager as the library core calls it. It
// exists once enabled and then turns on the grid's "promo-news" events; its native grid is never ready
// yet, so showing it shows nothing. Shared instance made by enableNativePromo; main thread.
#include <memory>
#include <string>

class Y4PromoGridButtonController;
namespace pf {
class Button;
class ViewController;
} // namespace pf

class Y4NativePromoManager {
public:
    static bool isEnabled();
    // Enabled, and the server configuration switches native promotion on.
    static bool isEnabledAndActive();
    // None while native promotion was never enabled.
    static std::shared_ptr<Y4NativePromoManager> sharedManager();
    static void enableNativePromo();

    std::shared_ptr<Y4PromoGridButtonController>
    promoGridButtonControllerForButton(const std::shared_ptr<pf::Button>& button);
    // The game has built its first scene: reported as "app-scene" / "promo-unity".
    void onFirstSceneInit();
    bool isNativeGridReady() const;
    // The news side of native promotion as the server news manager calls it: never ready yet, so
    // nothing shows, and a skipped item's reason is dropped.
    bool isNativeNewsReady() const { return false; }
    void showNativeNews(const std::shared_ptr<pf::ViewController>& /*parent*/) {}
    void reportNativeNewsNoImpEvent(const std::string& /*reason*/) {}
    bool showNativeGridCanShowExternalLinks(const std::shared_ptr<pf::ViewController>& parent,
                                            bool canShowExternalLinks);

    // Tests only: never enabled.
    static void resetForTests();

private:
    Y4NativePromoManager() = default;
};
