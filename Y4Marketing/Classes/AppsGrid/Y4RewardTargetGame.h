#pragma once
// One of the maker's apps that this app can send a reward to, as the server configuration lists it
// ("rewardTargetGames"): its URL scheme, its icon and the reward per unit. The class keeps the list of
// the last parse, replaced whole by each one. The members may be read from any thread; the list is
// made on the main thread by the parser.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

class Y4RewardTargetGame {
public:
    using GameList = std::vector<std::shared_ptr<Y4RewardTargetGame>>;

    // games: the document's member read as an array, or null when it has none. Objects with an
    // "appId" and a "rate" (text) above 0 enter the new list; anything else is skipped.
    static void parseRewardTargetGames(const nlohmann::json* games);
    // None before the first parse.
    static std::optional<GameList> getAllGames();
    // The first listed game when it is installed, else none (a later one is not looked at).
    static std::shared_ptr<Y4RewardTargetGame> getGame(const std::string& unused = {});
    // Whether an app answers the game's URL scheme.
    static bool isGameInstalledAndOK(const std::shared_ptr<Y4RewardTargetGame>& game);
    // Opens this game's reward link; false when no link can be made or nothing opens it.
    bool openTheTargetAppWithRewardValueWithPayload(int value, const std::optional<std::string>& payload);

    float rate() const;
    void setRate(float v);
    std::string appId() const;
    void setAppId(const std::string& v);
    std::string appIconUrl() const;
    void setAppIconUrl(const std::string& v);

    // Tests only: no list, as before the first parse.
    static void resetForTests();

private:
    mutable std::mutex m_mutex;
    float m_rate = 0;
    std::string m_appId;
    std::string m_appIconUrl;
};
