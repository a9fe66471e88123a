/*
 * Tests how the list of reward games is read, which game is offered and how its link is opened.
 * parseRewardTargetGames fills a static list that getAllGames and getGame read, so a test parses
 * first and then asks. Whether a game counts as installed depends on the URL schemes registered
 * with the application. Both the list and the application's state are shared between tests and are
 * reset before and after each one.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/UI/Application.h"
#include "Y4Marketing/Classes/AppsGrid/Y4RewardTargetGame.h"
#include "support/TestEnv.h"

class Y4RewardTargetGameTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        pf::Application::resetForTests();
        Y4RewardTargetGame::resetForTests();
    }
    void TearDown() override {
        pf::Application::resetForTests();
        Y4RewardTargetGame::resetForTests();
        TestEnv::TearDown();
    }
    static void parse(const nlohmann::json& games) { Y4RewardTargetGame::parseRewardTargetGames(&games); }
    // Needs an earlier parse: value() throws when there is no list yet. An empty list is fine and
    // gives no ids.
    static std::vector<std::string> ids() {
        std::vector<std::string> out;
        const auto games = Y4RewardTargetGame::getAllGames();
        for (const auto& g : games.value())
            out.push_back(g->appId());
        return out;
    }
};

TEST_F(Y4RewardTargetGameTest, ParseKeepsUsableEntries) {
    EXPECT_FALSE(Y4RewardTargetGame::getAllGames()) << "none before the first parse";
    // Two of the seven entries survive. The others have a rate of zero, no app id, no object at
    // all, a rate given as a number instead of text, and a rate of 1e400, which is beyond what a
    // float or double can hold.
    parse(nlohmann::json::array({
        {{"rate", "2.5"}, {"appId", "y4first"}, {"appIconUrl", "http://cdn.example/i.png"}},
        {{"rate", "0"}, {"appId", "y4zero"}},
        {{"rate", "1"}},
        "not an object",
        {{"rate", 3}, {"appId", "y4numberrate"}},
        {{"rate", "1e400"}, {"appId", "y4huge"}},
        {{"rate", "1"}, {"appId", "y4second"}},
    }));
    EXPECT_EQ(ids(), (std::vector<std::string>{"y4first", "y4second"}));
    const auto first = Y4RewardTargetGame::getAllGames()->front();
    EXPECT_FLOAT_EQ(first->rate(), 2.5f);
    EXPECT_EQ(first->appIconUrl(), "http://cdn.example/i.png");

    // Parsing null leaves an empty list, which differs from the missing list before the first
    // parse.
    Y4RewardTargetGame::parseRewardTargetGames(nullptr);
    ASSERT_TRUE(Y4RewardTargetGame::getAllGames());
    EXPECT_TRUE(ids().empty()) << "replaced whole";
}

TEST_F(Y4RewardTargetGameTest, OnlyTheFirstGameIsOffered) {
    parse(nlohmann::json::array({{{"rate", "1"}, {"appId", "y4first"}}, {{"rate", "1"}, {"appId", "y4second"}}}));
    // Registering a scheme makes its app count as installed. With just the second game installed
    // there is no offer, because the search does not move past the first entry.
    pf::Application::shared().registerURLScheme("y4second");
    EXPECT_EQ(Y4RewardTargetGame::getGame(), nullptr) << "a later installed game is not looked at";
    pf::Application::shared().registerURLScheme("y4first");
    ASSERT_NE(Y4RewardTargetGame::getGame(), nullptr);
    EXPECT_EQ(Y4RewardTargetGame::getGame()->appId(), "y4first");
}

// The first id works as a URL scheme and the second contains characters that a scheme cannot have.
// The list keeps both, so the refusal happens when the link is made.
TEST_F(Y4RewardTargetGameTest, OpensTheRewardLink) {
    parse(nlohmann::json::array(
        {{{"rate", "1"}, {"appId", "y4first"}}, {{"rate", "1"}, {"appId", "https://evil.example/#"}}}));
    pf::Application::shared().registerURLScheme("y4first");
    const auto games = *Y4RewardTargetGame::getAllGames();
    EXPECT_TRUE(games[0]->openTheTargetAppWithRewardValueWithPayload(3, std::string("p")));
    ASSERT_EQ(pf::Application::shared().openedURLs().size(), 1u);
    EXPECT_EQ(pf::Application::shared().openedURLs()[0].rfind("y4first://reward/?v=3&uid=", 0), 0u);
    EXPECT_FALSE(games[1]->openTheTargetAppWithRewardValueWithPayload(3, std::nullopt))
        << "an app id that is not a URL scheme makes no link";
    EXPECT_FALSE(Y4RewardTargetGame::isGameInstalledAndOK(games[1]));
    // The count is still 1, so the refused game opened nothing.
    EXPECT_EQ(pf::Application::shared().openedURLs().size(), 1u);
}
