/*
 * Turns the configured reward targets into a shared list and opens a signed link to one of them. A
 * parse builds its list privately and swaps it in under the list mutex, while readers get a copy
 * of the vector whose games are shared, so a list in use survives the next parse. Each game guards
 * its own fields with its own mutex, and the two kinds of lock are never held together here.
 */
#include "Y4Marketing/Classes/AppsGrid/Y4RewardTargetGame.h"

#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "Platform/Core/NumberText.h"
#include "Platform/UI/Application.h"
#include "Y4Marketing/Classes/AppsGrid/Y4RewardGameUrlUtils.h"

namespace {

std::mutex g_listMutex;
// Unset means no parse has run; an empty list means a parse found no usable game.
std::optional<Y4RewardTargetGame::GameList> g_games;

// No conversion takes place: a "rate" given as the JSON number 2 counts as missing, so the rate
// becomes 0 and the game is dropped.
std::optional<std::string> strictStringMember(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

// The number at the start of the text; 0 when there is none or it is not finite.
float floatValue(const std::string& text) {
    std::size_t used = 0;
    const double v = pf::doubleFromText(text, &used).value_or(0);
    // The range is tested before the cast because converting a double beyond float's range is
    // undefined; "1e300" gives 0.
    return std::fabs(v) <= std::numeric_limits<float>::max() ? static_cast<float>(v) : 0.0f;
}

} // namespace

void Y4RewardTargetGame::parseRewardTargetGames(const nlohmann::json* games) {
    GameList list;
    list.reserve(3);
    // Null or anything but an array leaves the list empty, and it still replaces the previous one.
    if (games && games->is_array()) {
        for (const auto& element : *games) {
            if (!element.is_object())
                continue;
            auto game = std::make_shared<Y4RewardTargetGame>();
            game->setRate(floatValue(strictStringMember(element, "rate").value_or("0")));
            game->setAppId(strictStringMember(element, "appId").value_or(""));
            game->setAppIconUrl(strictStringMember(element, "appIconUrl").value_or(""));
            if (!game->appId().empty() && game->rate() > 0)
                list.push_back(std::move(game));
        }
    }
    // Locked only for the swap, so readers do not wait for the parsing.
    std::lock_guard lock(g_listMutex);
    g_games = std::move(list);
}

std::optional<Y4RewardTargetGame::GameList> Y4RewardTargetGame::getAllGames() {
    std::lock_guard lock(g_listMutex);
    return g_games;
}

std::shared_ptr<Y4RewardTargetGame> Y4RewardTargetGame::getGame(const std::string&) {
    const auto games = getAllGames();
    if (!games || games->empty())
        return nullptr;
    return isGameInstalledAndOK(games->front()) ? games->front() : nullptr;
}

bool Y4RewardTargetGame::isGameInstalledAndOK(const std::shared_ptr<Y4RewardTargetGame>& game) {
    // The scheme test comes first, so malformed text never reaches the system as a URL.
    if (!game || !Y4RewardGameUrlUtils::isValidScheme(game->appId()))
        return false;
    return pf::Application::shared().canOpenURL(game->appId() + "://");
}

bool Y4RewardTargetGame::openTheTargetAppWithRewardValueWithPayload(int value,
                                                                    const std::optional<std::string>& payload) {
    // A link is made anew for each call because it carries the current time. The float holds whole
    // values exactly up to 16777216; 16777217 would be sent as 16777216.
    const auto url =
        Y4RewardGameUrlUtils::getUrlForRewardTargetGameAndValueAndPayload(this, static_cast<float>(value), payload);
    return url && pf::Application::shared().openURL(*url);
}

float Y4RewardTargetGame::rate() const {
    std::lock_guard lock(m_mutex);
    return m_rate;
}
void Y4RewardTargetGame::setRate(float v) {
    std::lock_guard lock(m_mutex);
    m_rate = v;
}
// Returns a copy made under the lock, so a later setAppId cannot change text the caller is using.
std::string Y4RewardTargetGame::appId() const {
    std::lock_guard lock(m_mutex);
    return m_appId;
}
void Y4RewardTargetGame::setAppId(const std::string& v) {
    std::lock_guard lock(m_mutex);
    m_appId = v;
}
std::string Y4RewardTargetGame::appIconUrl() const {
    std::lock_guard lock(m_mutex);
    return m_appIconUrl;
}
void Y4RewardTargetGame::setAppIconUrl(const std::string& v) {
    std::lock_guard lock(m_mutex);
    m_appIconUrl = v;
}

void Y4RewardTargetGame::resetForTests() {
    std::lock_guard lock(g_listMutex);
    g_games.reset();
}
