/*
 * Holds the host's settings for the publisher, prepares video rewards and passes events to the
 * host's listeners. A setter takes the lock, compares the new value with the stored one, saves a
 * change and then calls settingChanged, which asks for a configuration or leaves the fetch owed in
 * m_pendingInitForce. Reward creation and the wall's fallback answer read the current
 * configuration and cope with its absence.
 */
#include "PlumoSdk/Publisher/PlumoDefaultPublisher.h"

#include <mutex>

#include "Platform/Core/UserDefaults.h"
#include "PlumoSdk/Common/Core/PlumoSdkConstants.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/Common/Utils/PlumoStringUtils.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"
#include "PlumoSdk/Publisher/Configuration/PlumoPublisherConfiguration.h"
#include "PlumoSdk/Publisher/Model/PlumoAppOffer.h"
#include "PlumoSdk/Publisher/Model/PlumoReward.h"

namespace {

// Stored values are found only under these exact keys, so renaming one drops the setting saved
// under the old name.
constexpr const char* kAgeGateKey = "plumoAgeGate";
constexpr const char* kAgeGateYearKey = "plumoAgeGateYear";
constexpr const char* kGenderKey = "plumoAgeGateGender";
constexpr const char* kTestVariantKey = "plumoTestVariant";
constexpr const char* kRequestAppOffersTypeKey = "plumoRequestAppOffersType";
constexpr const char* kForceGameWallFallbackKey = "plumoForceGameWallFallback";

std::unique_ptr<PlumoDefaultPublisher>& sharedSlot() {
    static std::unique_ptr<PlumoDefaultPublisher> s_shared;
    return s_shared;
}

// Lets the setters tell a stored false or 0 from a setting that was never written.
bool hasValue(const char* key) {
    return pf::UserDefaults::standard().objectForKey(key).has_value();
}

} // namespace

PlumoDefaultPublisher::PlumoDefaultPublisher() = default;

PlumoDefaultPublisher& PlumoDefaultPublisher::sharedInstance() {
    auto& slot = sharedSlot();
    if (!slot)
        slot.reset(new PlumoDefaultPublisher());
    return *slot;
}

// Destroys the instance, so references taken from sharedInstance earlier must not be used
// afterwards. The next call there creates a new one.
void PlumoDefaultPublisher::resetSharedInstanceForTests() {
    sharedSlot().reset();
}

std::shared_ptr<PlumoPublisherConfiguration> PlumoDefaultPublisher::publisherConfiguration() const {
    // Gives null both when there is no configuration and when it is of another type, so callers
    // test the result.
    return std::dynamic_pointer_cast<PlumoPublisherConfiguration>(configuration());
}

// The feedback is called with the lock held, onStart before the call that ends the task. A null
// feedback is allowed.
void PlumoDefaultPublisher::startWithTaskFeedback(std::shared_ptr<PlumoTaskFeedback> feedback) {
    std::lock_guard guard(lock());
    ensureNotStarted();
    if (feedback)
        feedback->onStart();
    if (!PlumoString::hasText(PlumoUtils::getAdvertisingId())) {
        PlumoLogger::normal("Cannot start, no advertising ID");
        if (feedback)
            feedback->onCancel();
        return;
    }
    // Without its worker the publisher cannot load its state or fetch a configuration, so it stays
    // not started and says so instead of pretending to run.
    PlumoLogger::normal("Cannot start, the publisher worker is not available");
    if (feedback)
        feedback->onError(plumo::makeError("ConfigurationError", 2, "The publisher worker is not available"));
}

void PlumoDefaultPublisher::processPromoConfiguration(const std::string& json) {
    setPromoConfigurationJ(json);
    // Kept as text until the stored state or the next fetched configuration processes it.
    PlumoLogger::debug("Pending promo config processing");
}

// Setters call this last, with the lock held and the new value already stored, so whatever it
// triggers finds that value in the defaults.
void PlumoDefaultPublisher::settingChanged() {
    if (enabled())
        checkAndFetchNewConfigWithTaskFeedback(true, nullptr);
    else
        m_pendingInitForce = true;
}

void PlumoDefaultPublisher::setAgeGate(bool gate) {
    std::lock_guard guard(lock());
    PlumoLogger::debug("Set age gate (" + std::to_string(gate) + ")");
    auto& defaults = pf::UserDefaults::standard();
    // A gate with no stored value counts as changed, so a first call with false is saved too.
    if (hasValue(kAgeGateKey) && defaults.boolForKey(kAgeGateKey) == gate)
        return;
    defaults.setBool(kAgeGateKey, gate);
    defaults.synchronize();
    settingChanged();
}

void PlumoDefaultPublisher::setAgeGateWithYear(bool gate, int year) {
    std::lock_guard guard(lock());
    PlumoLogger::debug("Set age gate (" + std::to_string(gate) + ") (" + std::to_string(year) + ")");
    auto& defaults = pf::UserDefaults::standard();
    // Worked out before any write, since the comparison needs the old gate.
    const bool changed = !hasValue(kAgeGateKey) || defaults.boolForKey(kAgeGateKey) != gate;
    // The year is stored even when the gate is unchanged, so a corrected birth year is not lost; only
    // a changed gate owes a fetch, and the next fetch carries the year.
    const bool validYear = year >= 1901 && year <= 9999;
    // A closed gate stores -1 whatever year was passed. An open gate with a year outside 1901 to
    // 9999 leaves the stored year alone: after a closed gate, opening with 1900 keeps -1, while
    // 1990 replaces it.
    if (!gate)
        defaults.setInteger(kAgeGateYearKey, -1);
    else if (validYear)
        defaults.setInteger(kAgeGateYearKey, year);
    if (changed)
        defaults.setBool(kAgeGateKey, gate);
    defaults.synchronize();
    if (changed)
        settingChanged();
}

void PlumoDefaultPublisher::setUserGender(int gender) {
    std::lock_guard guard(lock());
    PlumoLogger::debug("Set user gender (" + std::to_string(gender) + ")");
    auto& defaults = pf::UserDefaults::standard();
    if (hasValue(kGenderKey) && defaults.integerForKey(kGenderKey) == gender)
        return;
    defaults.setInteger(kGenderKey, gender);
    defaults.synchronize();
    settingChanged();
}

void PlumoDefaultPublisher::setTestVariant(const std::optional<std::string>& variant) {
    // No variant means no change; it does not erase the stored one. An empty string is a value
    // like any other and is saved if it differs.
    if (!variant)
        return;
    std::lock_guard guard(lock());
    PlumoLogger::debug("Set test variant (" + *variant + ")");
    auto& defaults = pf::UserDefaults::standard();
    if (defaults.stringForKey(kTestVariantKey) == variant)
        return;
    defaults.setString(kTestVariantKey, *variant);
    defaults.synchronize();
    settingChanged();
}

void PlumoDefaultPublisher::requestAppOffersOfType(unsigned type) {
    std::lock_guard guard(lock());
    PlumoLogger::debug("Request app offers type " + std::to_string(type));
    // Done before the comparison, so asking for type 3 again sets the flag even when 3 is already
    // stored. Other types leave the flag as it is.
    if (type == 3)
        m_adsDisabled = true;
    auto& defaults = pf::UserDefaults::standard();
    // With nothing stored the type counts as 0: a first request for 0 writes nothing, a first
    // request for 2 is saved.
    const bool changed = hasValue(kRequestAppOffersTypeKey)
                             ? static_cast<unsigned>(defaults.integerForKey(kRequestAppOffersTypeKey)) != type
                             : type != 0;
    if (!changed)
        return;
    defaults.setInteger(kRequestAppOffersTypeKey, type);
    defaults.synchronize();
    settingChanged();
}

void PlumoDefaultPublisher::forceGameWallFallback(bool flag) {
    std::lock_guard guard(lock());
    PlumoLogger::debug("Set force game wall " + std::to_string(flag));
    // Set ahead of the early return, so the member follows the call even when the stored value
    // already matches.
    m_gameWallFallback = flag;
    auto& defaults = pf::UserDefaults::standard();
    if (hasValue(kForceGameWallFallbackKey) && defaults.boolForKey(kForceGameWallFallbackKey) == flag)
        return;
    defaults.setBool(kForceGameWallFallbackKey, flag);
    defaults.synchronize();
    settingChanged();
}

// Without a configuration, or with a disabled one, the answer is true; otherwise the configuration
// decides.
bool PlumoDefaultPublisher::isGameWallFallbackEnabled() const {
    std::lock_guard guard(lock());
    const auto config = publisherConfiguration();
    if (!config || !config->enabled())
        return true;
    return config->gameWallFallback();
}

void PlumoDefaultPublisher::checkAndFetchNewConfigWithTaskFeedback(bool force,
                                                                   std::shared_ptr<PlumoTaskFeedback> feedback) {
    PlumoLogger::debug("checkAndFetchNewConfig(force=" + std::to_string(force) + ")");
    // An owed fetch lets an unforced call through as if it were forced. Only a call with neither
    // ends here.
    if (!force && !m_pendingInitForce) {
        PlumoLogger::debug("checkAdvertisers()");
        if (!configuration())
            PlumoLogger::debug("No configuration");
        return;
    }
    // Fetching needs the publisher worker; until one runs the fetch stays owed rather than lost.
    m_pendingInitForce = true;
    if (feedback)
        feedback->onCancel();
}

void PlumoDefaultPublisher::setOnReportingIdChangeListener(ReportingIdListener listener) {
    std::lock_guard guard(lock());
    m_onReportingIdChangeListener = std::move(listener);
}

void PlumoDefaultPublisher::fireReportingIdChanged() {
    const auto config = publisherConfiguration();
    // The listener hears a change only if the configuration reports one with a positive timestamp.
    // The null test must precede the other reads of config.
    if (!m_onReportingIdChangeListener || !config || !config->reportingIdChanged() || config->reportingIdTs() <= 0)
        return;
    // A missing id reaches the listener as an empty string.
    const std::string id = config->reportingId().value_or("");
    PlumoLogger::debug("onReportingIdChange (" + id + ")");
    m_onReportingIdChangeListener(id, config->reportingIdTs());
}

void PlumoDefaultPublisher::disableActivityIndicator() {
    std::lock_guard guard(lock());
    m_showActivityIndicator = false;
}

// Returns null without a configuration, since the cap and the exchange rate come from there. For
// 150 points with a cap of 100 and a rate of 0.5, the reward has 100 points, 50 in currency and
// the capped flag.
std::shared_ptr<PlumoReward> PlumoDefaultPublisher::generateVideoRewardFor(const PlumoAppOffer& offer) const {
    std::lock_guard guard(lock());
    const auto config = publisherConfiguration();
    if (!config)
        return nullptr;
    // A negative reward from the backend pays nothing rather than wrapping to the cap.
    std::uint32_t points = offer.videoReward > 0 ? static_cast<std::uint32_t>(offer.videoReward) : 0;
    bool capped = false;
    // A reward equal to the cap is paid in full and not marked as capped.
    if (points > config->maxPointsPerReward()) {
        points = config->maxPointsPerReward();
        capped = true;
    }
    const float product = static_cast<float>(points) * config->exchangeRate();
    // The currency follows the points left after the cap, and fractions are dropped: 7 points at
    // 0.5 give 3. Converting a negative float to an unsigned type is undefined in C++, so such a
    // product gives 0.
    const std::uint32_t currency = product > 0 ? static_cast<std::uint32_t>(product) : 0;
    // These are copies, so later changes to the offer do not reach the reward. The fields for the
    // currency's name and icons stay unset.
    PlumoReward::Texts texts;
    texts.name = offer.name;
    texts.l10nNames = offer.l10nNames;
    texts.shortName = offer.shortName;
    texts.l10nShortNames = offer.l10nShortNames;
    texts.description = offer.desc;
    texts.l10nDescriptions = offer.l10nDescs;
    texts.sizeIconUrls = offer.sizeIconUrls;
    auto reward =
        std::make_shared<PlumoReward>(points, currency, offer.ident, std::move(texts), capped, offer.campaignId);
    reward->setVideoReward(true);
    return reward;
}

// A null reward or an unset listener ends the call quietly. The log line is written only after the
// listener has returned.
void PlumoDefaultPublisher::fireGiveReward(const std::shared_ptr<PlumoReward>& reward) {
    if (!reward || !m_onGiveRewardListener)
        return;
    m_onGiveRewardListener(reward);
    PlumoLogger::debug("onGiveReward (" + reward->description() + ")");
}

// Replaces the earlier listener; passing an empty one turns the reward calls off.
void PlumoDefaultPublisher::setOnGiveRewardListener(GiveRewardListener listener) {
    std::lock_guard guard(lock());
    m_onGiveRewardListener = std::move(listener);
}
