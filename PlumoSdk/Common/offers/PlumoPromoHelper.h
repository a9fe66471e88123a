#pragma once
// Helpers of the publisher's own cross-promotion: the default icon addresses of an app on the
// content-delivery host, and the cross-app connections that apps of the family record for each other
// in a shared keychain item ("plumoConnections", JSON: promo app id -> {"appId", "er", "ck", "legacy"}):
// which publisher app sent the user to an app, at what exchange rate its rewards are paid, and the key
// the publisher verifies that app's claims with.
// Class operations; the table is loaded once per process and guarded by its own lock.
#include <memory>
#include <string>
#include <vector>

struct PlumoAppOffer;

class PlumoPromoHelper {
public:
    static constexpr const char* kRejected = "rejected";

    // "gw/<app id>_icon.png" and "gw/<app id>_vc.png" on the content-delivery host (a setting,
    // PlumoBackendUrls::ContentDelivery).
    static std::string getIconUrl(const std::string& appId);
    static std::string getVcIconUrl(const std::string& appId);

    static void initConnections();
    static void dumpConnections();
    // The app that connected to promoAppId; empty for none, a legacy connection or a rejection.
    static std::string getConnectionAppId(const std::string& promoAppId);
    static float getExchangeRate(const std::string& promoAppId);
    // The key the app that connected to promoAppId verifies claims with; empty when none is known.
    static std::string getClaimKey(const std::string& promoAppId);
    static std::string getMappedPromoAppId(const std::string& appId);
    // A click record for appId names this app, and appId did not name this app as its publisher.
    static bool hasPendingClick(const std::string& appId);
    // Whether appId counts as sent by this app; with autoConnect an app with no record (or a rejected
    // one) is claimed. Two apps that name each other are a loop: the other's record becomes a rejection.
    static bool isAppConnected(const std::string& appId, bool autoConnect, float exchangeRate,
                               const std::string& claimKey = {});
    // Records that this app sent the user to clickedAppId; NO when clickedAppId sent this app (a loop).
    // The record carries this app's claim key, when it has one, for the clicked app's claims.
    static bool markOfferClick(const std::string& clickedAppId, float exchangeRate, const std::string& claimKey = {});
    static void markOfferConnected(const std::string& promoAppId, float exchangeRate);
    static bool markOfferRejected();
    static void resetShuffleFlag();
    // Exchanges the offers' orPriority values (never reorders the list) by the loop mode: 1 rolls them
    // left, 2 right, by one place more on each call (the counter "plumoShuffleOffers" counts calls; the
    // first call after a reset only starts it), 3 shuffles.
    static void shuffleOffers(const std::vector<std::shared_ptr<PlumoAppOffer>>& offers, int order);

    static void resetForTests();
};
