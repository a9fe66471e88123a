/*
 * Answers questions about the user, the provider lists and the system for the ad code, reading the
 * shared apps grid anew on each call. Year of birth and gender come from the grid's user data; the
 * first value found is stored back on the grid, and the stored one wins from then on. Age, birth
 * date and keywords are all derived from those two. Provider ids are collected by matching name
 * prefixes in a configured list and splitting the parameters off each matching name. Missing data
 * gives an empty optional, 0 or -1 instead of an error.
 */
#include <nlohmann/json.hpp>

#include "Platform/Core/NumberText.h"
#include "Y4Ads/Classes/Mediation/Y4AdManagerHelper.h"

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "Platform/Core/RunLoop.h"
#include "Y4Ads/Classes/Mediation/Y4AdLogSystem.h"
#include "Y4Ads/Classes/Mediation/Y4AdManager.h"
#include "Y4Ads/Classes/Mediation/Y4AdProviderRecord.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDSupport.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Events/Y4EventItem.h"
#include "Y4Marketing/Classes/Events/Y4EventManager.h"
#include "Y4Marketing/Classes/UI/Y4BaseViewController.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace {

// Empty only when the grid, its user data or the key is absent; a key that is present with the
// value 0 still gives 0, so callers must judge zero themselves.
std::optional<int> userDataInt(const char* key) {
    auto grid = Y4AppsGrid::sharedAppsGrid();
    if (!grid)
        return std::nullopt;
    auto data = grid->userDataFromGrid();
    if (!data || !data->is_object() || !data->contains(key))
        return std::nullopt;
    return Y4Utils::getIntFromDictForKey(*data, key);
}

int currentUtcYear() {
    const std::time_t t = static_cast<std::time_t>(pf::Date::now().timeIntervalSince1970());
    std::tm tm{};
    gmtime_r(&t, &tm);
    // tm_year counts from 1900, so 125 stands for 2025.
    return tm.tm_year + 1900;
}

} // namespace

// The user data must hold "aGBY" even when the grid already has a year: without the key the answer
// is empty and the stored year is not consulted.
std::optional<int> Y4AdManagerHelper::getUserYearOfBirth() {
    if (!Y4AdManager::areAgeGateAdsEnabled())
        return std::nullopt;
    const auto year = userDataInt("aGBY");
    if (!year)
        return std::nullopt;
    // Needs no null check, because userDataInt gives a value only when the shared grid exists.
    auto grid = Y4AppsGrid::sharedAppsGrid();
    if (auto held = grid->getAgeGateYearParameter(); held && !held->empty()) {
        std::size_t used = 0;
        return pf::integerFromText<int>(*held, &used).value_or(0);
    }
    grid->setAgeGateYearParameter(std::to_string(*year));
    return year;
}

// A difference of calendar years, with no regard to the birthday: born in 1990 and asked at any
// time in 2025 gives 35. An unknown year gives 0.
int Y4AdManagerHelper::getUserAge() {
    const auto year = getUserYearOfBirth();
    return year ? currentUtcYear() - *year : 0;
}

// Midnight UTC on 1 January of the year, so 2000 becomes tm_year 100 and then 946684800 seconds.
// timegm is used because mktime would shift the result by the device's time zone.
pf::Date Y4AdManagerHelper::buildDateFromInt(int year) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = 0;
    tm.tm_mday = 1;
    return pf::Date::fromUnix(static_cast<double>(timegm(&tm)));
}

std::optional<pf::Date> Y4AdManagerHelper::getUserDateOfBirth() {
    const auto year = getUserYearOfBirth();
    if (!year)
        return std::nullopt;
    return buildDateFromInt(*year);
}

// -1 means unknown or not allowed. A zero in the user data counts as no answer, even if the grid
// holds a gender; otherwise a non-zero gender on the grid beats the user data.
int Y4AdManagerHelper::getUserGenderInt() {
    if (!Y4AdManager::areAgeGateAdsEnabled())
        return -1;
    const int fromData = userDataInt("aGG").value_or(0);
    if (fromData == 0)
        return -1;
    auto grid = Y4AppsGrid::sharedAppsGrid();
    if (grid->getUsersGender() != 0)
        return grid->getUsersGender();
    grid->setUsersGender(fromData);
    return fromData;
}

std::optional<std::string> Y4AdManagerHelper::getUserGenderString() {
    switch (getUserGenderInt()) {
    case 0:
        return "other";
    case 1:
        return "male";
    case 2:
        return "female";
    default:
        return std::nullopt;
    }
}

void Y4AdManagerHelper::addGenderAndAgeToKeywords(std::string& keywords) {
    // An empty optional compares unequal to both texts, so an unknown gender adds nothing.
    const auto gender = getUserGenderString();
    if (gender == "male")
        keywords += ",m_gender:m";
    else if (gender == "female")
        keywords += ",m_gender:f";
    // Age 0 is getUserAge's mark for an unknown year. A man born in 1990 gets
    // ",m_gender:m,m_age:35" in 2025.
    const int age = getUserAge();
    if (age != 0 && age != -1)
        keywords += ",m_age:" + std::to_string(age);
}

// The prefix must be lower case, since it is compared with a lowered copy of each name. Matches
// are merged key by key and later entries win: if the first gives a placement and an appId and the
// second only a placement, the result has the second placement with the first appId. A null list,
// or one with no ids, gives an empty optional.
std::optional<nlohmann::json> Y4AdManagerHelper::getIdsForProviderFromList(const std::string& prefix,
                                                                           const nlohmann::json* list) {
    nlohmann::json result = nlohmann::json::object();
    if (list && list->is_array()) {
        for (const auto& entry : *list) {
            if (!entry.is_string())
                continue;
            std::string name = entry.get<std::string>();
            std::string lower = name;
            for (auto& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // Searching backwards from position 0 can match only at the start, which makes this a
            // starts-with test.
            if (lower.rfind(prefix, 0) != 0)
                continue;
            // The name is passed in its original case, because lowering would alter any ids it
            // carries.
            const auto record = Y4AdManager::extractDynamicPlacements(name);
            if (!record.contains(Y4AdManager::kParamsKey))
                continue;
            const auto& params = record[Y4AdManager::kParamsKey];
            if (auto p = getPlacementIDFromDict(params))
                result["placement"] = *p;
            if (auto a = getAppIDFromDict(params))
                result["appId"] = *a;
        }
    }
    if (result.empty())
        return std::nullopt;
    return result;
}

std::optional<nlohmann::json> Y4AdManagerHelper::getRewardedVideoIDsForProvider(const std::string& prefix) {
    auto grid = Y4AppsGrid::sharedAppsGrid();
    // The local keeps hold of the list while the raw pointer is in use below.
    auto list = grid ? grid->adRewardsProvidersList() : nullptr;
    return getIdsForProviderFromList(prefix, list.get());
}

std::optional<nlohmann::json> Y4AdManagerHelper::getInterstitialIDsForProvider(const std::string& prefix) {
    auto grid = Y4AppsGrid::sharedAppsGrid();
    auto list = grid ? grid->fullScreenAdProvidersList() : nullptr;
    return getIdsForProviderFromList(prefix, list.get());
}

std::optional<nlohmann::json> Y4AdManagerHelper::getAppOnboardRewardedVideoIDs() {
    return getRewardedVideoIDsForProvider("apponboard");
}

std::optional<nlohmann::json> Y4AdManagerHelper::getVungleRewardedVideoIDs() {
    return getRewardedVideoIDsForProvider("vungle");
}

std::optional<nlohmann::json> Y4AdManagerHelper::getAppOnboardInterstitialIDs() {
    return getInterstitialIDsForProvider("apponboard");
}

std::optional<nlohmann::json> Y4AdManagerHelper::getVungleInterstitialIDs() {
    return getInterstitialIDsForProvider("vungle");
}

// The value is handed on as JSON of whatever type it has, so callers must check it before reading
// it as text.
std::optional<nlohmann::json> Y4AdManagerHelper::getPlacementIDFromDict(const nlohmann::json& dict) {
    if (dict.is_object() && dict.contains("placement"))
        return dict["placement"];
    return std::nullopt;
}

std::optional<nlohmann::json> Y4AdManagerHelper::getAppIDFromDict(const nlohmann::json& dict) {
    if (dict.is_object() && dict.contains("appId"))
        return dict["appId"];
    return std::nullopt;
}

int Y4AdManagerHelper::getCustomProviderTimeoutFromDynamicParams(const nlohmann::json* params) {
    if (!params || !params->is_object())
        return 0;
    auto it = params->find("_c");
    if (it == params->end() || !it->is_object())
        return 0;
    return Y4Utils::getIntFromDictForKey(*it, "t");
}

// Only a positive custom value counts: {"_c":{"t":8}} beats a controller timeout of 15, while 0, a
// negative number or a null provider leaves 15.
int Y4AdManagerHelper::loadTimeoutForProvider(const Y4AdProviderRecord* provider, int controllerTimeout) {
    const int custom = provider ? getCustomProviderTimeoutFromDynamicParams(provider->dynamicParams()) : 0;
    return custom > 0 ? custom : controllerTimeout;
}

// A caller must return at once on false, and `again` should repeat the whole call, which then
// passes this test on the main thread.
bool Y4AdManagerHelper::onMainThreadElseRepost(const std::string& logLine, std::function<void()> again) {
    if (pf::RunLoop::main().isMainThread())
        return true;
    Y4AdLogSystem::logToFile(logLine);
    pf::RunLoop::main().post(std::move(again));
    return false;
}

std::string Y4AdManagerHelper::sendProviderEvent(const std::string& eventId, const std::string& group,
                                                 const Y4AdProviderRecord& provider,
                                                 const std::optional<std::string>& p3,
                                                 const std::optional<std::string>& p5) {
    auto event = Y4EventManager::eventWithIdAndGroudId(eventId, group);
    event->addStringParamForKey(Y4AdManager::carrierName(), "p1");
    event->addStringParamForKey(provider.providerName(), "p2");
    event->addStringParamForKey(p3, "p3");
    event->addIntParamForKey(provider.priorityIndexInList(), "p4");
    event->addStringParamForKey(p5, "p5");
    // The event is handed over only after all five parameters are set.
    Y4EventManager::addEventUseActiveEventGroupsListFilter(event, true);
    return event->getDescription();
}

bool Y4AdManagerHelper::isiOSVersionBelowSupported(double foundationVersion) {
    // Both sides floored: a release whose number is the threshold itself (8.0's 1140.11) is not below it.
    return std::floor(Y4BaseViewController::foundationVersionNumber()) < std::floor(foundationVersion);
}

// True for releases older than iOS 7 too: 7.1's 1047.25 floors to 1047, under 1140.
bool Y4AdManagerHelper::isiOS7() {
    return isiOSVersionBelowSupported(1140.11);
}

// Negating "below" lets an equal version pass.
bool Y4AdManagerHelper::isSystemVersionAtLeast(const std::string& version) {
    return !y4qx::systemVersionBelow(version);
}

bool Y4AdManagerHelper::hasAdvertisingIdentifierManager() {
    return Y4BaseViewController::foundationVersionNumber() >= 993.0;
}
