#pragma once
// What the shell's screens ask of the app they run in (orientation policy, app-wide flags), so the
// shell lives below the app and never includes it. The app installs its host at launch; until then
// (and in the libraries' own tests) every question gets the plain screen's answer. The host is not
// owned: an installed host that has gone counts as none. Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pf {
class Image;
}

class Y4ShellHost {
public:
    virtual ~Y4ShellHost() = default;

    virtual bool shouldAutorotateToInterfaceOrientation(int orientation) const = 0;
    virtual unsigned supportedInterfaceOrientations() const = 0;
    // The user asked not to see the microphone fix-it dialog again during this run.
    virtual bool dontShowMicFixItDialog() const { return false; }
    // The app's child mode (the "child_mode" setting); off without an app.
    virtual bool childMode() const { return false; }
    virtual void setChildMode(bool /*on*/) {}
    // The running character content ("" for the app's own) and the info screen's two addresses.
    virtual std::string currentAppID() const { return {}; }
    virtual std::optional<std::string> infoShopUrl() const { return std::nullopt; }
    virtual std::optional<std::string> infoWebsiteUrl() const { return std::nullopt; }
    // The game scene's current background (behind the info screen); none without a scene.
    virtual std::shared_ptr<pf::Image> mainViewBackgroundImage() const { return nullptr; }

    // The rate-this-app dialog is on screen (news then wait).
    virtual bool isRateAppShown() const { return false; }

    // The developer's ad-provider pickers: the providers offered for the banner or the
    // interstitial, and the ad layer's reaction once the stored choice changed (the banner reloads
    // its providers, the interstitial controller loads anew).
    virtual std::vector<std::string> develAdProviders(bool /*interstitial*/) const { return {}; }
    virtual void develAdProviderSelectionChanged(bool /*interstitial*/) {}

    static void install(const std::shared_ptr<Y4ShellHost>& host);
    // The installed host, or null when none is (or it has gone).
    static std::shared_ptr<Y4ShellHost> installed();
};
