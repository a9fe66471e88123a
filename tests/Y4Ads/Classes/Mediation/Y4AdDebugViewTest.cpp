#include <gtest/gtest.h>

#include "AdsTestEnv.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/UserDefaults.h"
#include "Y4Ads/Classes/Mediation/Debug/Y4AdDebugView.h"
#include "Y4Ads/Classes/Mediation/Y4AdManager.h"

namespace {

using corvo::test::AdsTestEnv;

class Y4AdDebugViewTest : public AdsTestEnv {
protected:
    void writeTestProviders(const nlohmann::json& dict) {
        ASSERT_TRUE(pf::PropertyList::writeFile(pf::joinPath(pf::Sandbox::documentsPath(), "Y4TestProviders.plist"),
                                                pf::Plist::fromJson(dict)));
    }
};

TEST_F(Y4AdDebugViewTest, OffByDefault) {
    EXPECT_FALSE(Y4AdDebugView::isDebugEnabled());
    EXPECT_FALSE(Y4AdDebugView::sharedView());
    Y4AdDebugView::logEvent("nothing");
    EXPECT_FALSE(Y4AdDebugView::sharedView());
}

TEST_F(Y4AdDebugViewTest, LogKeepsTheLastThirtyLines) {
    Y4AdManager::setDebugViewEnabled(true);
    for (int i = 1; i <= 31; ++i)
        Y4AdDebugView::logEvent("line " + std::to_string(i));
    const auto& lines = Y4AdDebugView::sharedView()->textLines();
    ASSERT_EQ(lines.size(), 30u);
    EXPECT_NE(lines.front().find(": line 2"), std::string::npos);
    EXPECT_NE(lines.back().find(": line 31"), std::string::npos);
}

TEST_F(Y4AdDebugViewTest, SelectionsAndSources) {
    Y4AdManager::setDebugMode(true);
    Y4AdDebugView::sharedView();
    Y4AdDebugView::setGridInterstitialAdProviders({"AdMob", "MoPub"});
    EXPECT_EQ(Y4AdDebugView::getDevelInterstitialAdProviders(), (Y4AdDebugView::NameList{"AdMob", "MoPub"}));
    auto& defaults = pf::UserDefaults::standard();
    defaults.setString(Y4AdDebugView::kInterstitialSelectionKey, "MoPub");
    EXPECT_EQ(Y4AdDebugView::getDevelInterstitialAdProviders(), (Y4AdDebugView::NameList{"MoPub"}));
    defaults.setString(Y4AdDebugView::kInterstitialSelectionKey, "All");
    defaults.setString(Y4AdDebugView::kSourceSelectionKey, Y4AdDebugView::kInternalSource);
    EXPECT_EQ(Y4AdDebugView::getDevelInterstitialAdProviders().size(), 48u);

    writeTestProviders({{"Banners", nlohmann::json::array()}, {"Interstitials", {"AdX"}}});
    EXPECT_EQ(Y4AdDebugView::getDevelInterstitialAdProviders(), (Y4AdDebugView::NameList{"AdX"}));
    const auto banners = Y4AdDebugView::getDevelBannerAdProviders();
    EXPECT_EQ(banners.size(), Y4AdDebugView::builtInBannerProviders().size() + 1) << "empty section: built-in list";
    m_grid->setAdProvidersList(std::make_shared<nlohmann::json>(nlohmann::json{"admob", "tarvolt:http://h/a"}));
    EXPECT_EQ(Y4AdDebugView::getDevelBannerAdProviders().back(), "tarvolt:http://h/a");
}

TEST_F(Y4AdDebugViewTest, CacheCleanMatchesIgnoringCaseAndRefusesAnEmptyText) {
    const auto caches = pf::Sandbox::cachesPath();
    ASSERT_TRUE(pf::createDirectories(caches));
    ASSERT_TRUE(pf::writeFileAtomically(pf::joinPath(caches, "Banner_1.html.gz"), std::string("x")));
    ASSERT_TRUE(pf::writeFileAtomically(pf::joinPath(caches, "keep.txt"), std::string("x")));
    EXPECT_EQ(Y4AdDebugView::clearCacheFilesContaining(""), 0);
    EXPECT_TRUE(pf::fileExists(pf::joinPath(caches, "keep.txt")));
    EXPECT_EQ(Y4AdDebugView::clearCacheFilesContaining("banner"), 1);
    EXPECT_FALSE(pf::fileExists(pf::joinPath(caches, "Banner_1.html.gz")));
}

} // namespace
