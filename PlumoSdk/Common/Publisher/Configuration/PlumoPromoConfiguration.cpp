/*
 * Builds the promo offer and app lists by merging the host's JSON with the apps kept in user
 * defaults. The constructor loads the stored map, lets the offers and then the apps add to it,
 * writes it back, and finally appends stored apps that the JSON did not name. The two contains
 * methods decide that last step, so both lists must be filled before it runs.
 */
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPromoConfiguration.h"

#include "Platform/Core/PropertyList.h"
#include "Platform/Core/UserDefaults.h"
#include "PlumoSdk/Common/Core/PlumoAbstractConfiguration.h"
#include "PlumoSdk/Common/Utils/NSString_PlumoUtils.h"

using C = PlumoAbstractConfiguration;

namespace {

constexpr const char* kConnectedAppsKey = "plumoConnectedApps";

// A single value counts as an array of one.
nlohmann::json asArray(const nlohmann::json& v) {
    // A lone object {"aId":"x"} becomes [{"aId":"x"}]; null becomes [null], which the callers'
    // is_object check skips.
    return v.is_array() ? v : nlohmann::json::array({v});
}

} // namespace

PlumoPromoConfiguration::PlumoPromoConfiguration(const nlohmann::json* dictionary) {
    auto& defaults = pf::UserDefaults::standard();
    nlohmann::json remembered = nlohmann::json::object();
    if (const auto dict = defaults.dictionaryForKey(kConnectedAppsKey))
        remembered = pf::Plist(*dict).toJson();

    const auto& section = C::objectOrEmpty(&C::objectOrEmpty(dictionary, "pc"), "gWC");
    const auto& pc = C::objectOrEmpty(dictionary, "pc");
    if (pc.contains("gWC")) {
        if (section.contains("imsU"))
            m_impressionUrl = C::correctHttpUrl(C::readString(section, "imsU"));
        if (const auto loop = C::readString(section, "lO")) {
            if (*loop == "ROLL_LEFT")
                m_loopOffers = ROLL_LEFT;
            else if (*loop == "ROLL_RIGHT")
                m_loopOffers = ROLL_RIGHT;
            else if (*loop == "SHUFFLE")
                m_loopOffers = SHUFFLE;
        }
        // The section is const, and operator[] on a const json needs an existing key, so contains
        // must come first.
        if (section.contains("o"))
            for (const auto& element : asArray(section["o"])) {
                if (!element.is_object())
                    continue;
                auto offer = std::make_shared<PlumoPromoOfferConfiguration>(element);
                // An offer replaces the stored element of its id, while an app is stored only when
                // its id is new.
                if (offer->appId())
                    remembered[*offer->appId()] = element;
                m_offers.push_back(std::move(offer));
            }
        if (section.contains("a"))
            for (const auto& element : asArray(section["a"])) {
                if (!element.is_object())
                    continue;
                auto app = std::make_shared<PlumoPromoAppConfiguration>(element);
                if (const auto& id = app->appId()) {
                    // Offers are read first, so a nameless app can take its name from an offer in
                    // this same JSON as well as from an earlier run.
                    if (remembered.contains(*id)) {
                        const auto storedName = C::readString(remembered[*id], "n");
                        if (!NSString_PlumoUtils::hasText(app->name()) && storedName)
                            app->setName(*storedName);
                    } else {
                        remembered[*id] = element;
                    }
                }
                m_apps.push_back(std::move(app));
            }
    }
    defaults.setObject(kConnectedAppsKey, pf::Plist::fromJson(remembered));
    defaults.synchronize();

    // With A and B stored and a JSON naming offer A and app C, the apps become C, B and the store
    // holds A, B and C.
    for (auto it = remembered.begin(); it != remembered.end(); ++it)
        if (!containsOffer(it.key()) && !containsApp(it.key()))
            m_apps.push_back(std::make_shared<PlumoPromoAppConfiguration>(it.value()));
}

bool PlumoPromoConfiguration::containsOffer(const std::string& appId) const {
    // An offer without an id matches nothing here, since an empty optional differs from any
    // string, even an empty one.
    for (const auto& o : m_offers)
        if (o->appId() == appId)
            return true;
    return false;
}

bool PlumoPromoConfiguration::containsApp(const std::string& appId) const {
    for (const auto& a : m_apps)
        if (a->appId() == appId)
            return true;
    return false;
}

std::string PlumoPromoConfiguration::description() const {
    return "<PlumoPromoConfiguration: offers=" + std::to_string(m_offers.size()) +
           ", apps=" + std::to_string(m_apps.size()) + ", impressionUrl=" + m_impressionUrl.value_or("nil") +
           ", loopOffers=" + std::to_string(m_loopOffers) + ">";
}
