/*
 * Answers the yes/no switches of the server-to-server ads from the grid's ad attributes, and puts
 * the fingerprint strip on the key window. Nothing is cached here, so a changed configuration
 * counts from the next call. A missing grid or missing attributes read as off.
 */
#include "Y4Ads/Classes/S2S/Y4S2SConfig.h"

#include <nlohmann/json.hpp>

#include "Platform/Core/JsonBoolean.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Window.h"
#include "Y4Ads/Classes/Mediation/Y4AdManager.h"
#include "Y4Ads/Classes/Mediation/Y4FingerprintUtil.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"

namespace {
const nlohmann::json* s2sSettings(std::shared_ptr<const nlohmann::json>& hold) {
    // The result points into the document that hold keeps alive, so the caller's hold must outlive
    // its use of the pointer.
    auto grid = Y4AppsGrid::sharedAppsGrid();
    hold = grid ? grid->adAttributes() : nullptr;
    if (!hold || !hold->is_object())
        return nullptr;
    auto c = hold->find("s2SC");
    return c != hold->end() && c->is_object() ? &*c : nullptr;
}
} // namespace

bool Y4S2SConfig::usesNexageRenderer() {
    std::shared_ptr<const nlohmann::json> hold;
    const auto* c = s2sSettings(hold);
    return c && c->value("e", nlohmann::json()) == "nexage";
}

bool Y4S2SConfig::keepsWebViewAgentOff() {
    std::shared_ptr<const nlohmann::json> hold;
    const auto* c = s2sSettings(hold);
    return c && pf::booleanMember(*c, "dUAO");
}

bool Y4S2SConfig::usesBannerFingerPrinting() {
    auto grid = Y4AppsGrid::sharedAppsGrid();
    auto ad = grid ? grid->adAttributes() : nullptr;
    return ad && pf::booleanMember(*ad, "useBannerFingerPrinting");
}

bool Y4S2SConfig::showsFingerprints() {
    return usesBannerFingerPrinting() || Y4AdManager::isDebugMode();
}

void Y4S2SConfig::placeFingerprint(std::shared_ptr<pf::View>& strip, int index, int type) {
    // The old strip comes off before the new one is asked for, so a null result leaves none on
    // screen.
    if (strip)
        strip->removeFromSuperview();
    strip = Y4FingerprintUtil::getFingerprintForType(index, type);
    if (!strip)
        return;
    if (auto window = pf::Application::shared().keyWindow())
        window->addSubview(strip);
    Y4FingerprintUtil::alignTopRight(*strip);
}
