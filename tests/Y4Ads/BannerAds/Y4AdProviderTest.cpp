/*
 * Checks how a provider's name turns into a record: its id, its address or parameters, and null
 * for a name that is not known. The parameterised suite goes through the forms of a name, and the
 * plain tests look at server-to-server names, short names and the view a record can carry.
 */
#include <gtest/gtest.h>

#include "Y4Ads/BannerAds/Y4AdProvider.h"
#include "Y4Ads/BannerAds/Y4BannerAdapters.h"
#include "Y4Ads/Classes/Mediation/AdsTestEnv.h"
#include "support/CaseName.h"

namespace {

using corvo::test::AdsTestEnv;

// One name and the record it must give. With id 0 the other two expectations are not looked at,
// since there is no record to ask.
struct ProviderCase {
    std::string name;
    int id; // 0: no record
    std::optional<std::string> url;
    nlohmann::json params; // null: none
};

class Y4AdProviderNameTest : public AdsTestEnv, public ::testing::WithParamInterface<ProviderCase> {};
class Y4AdProviderTest : public AdsTestEnv {};

TEST_P(Y4AdProviderNameTest, RecordFromName) {
    const auto& c = GetParam();
    const auto p = Y4AdProvider::providerFromString(c.name);
    if (c.id == 0) {
        EXPECT_FALSE(p);
        return;
    }
    ASSERT_TRUE(p);
    EXPECT_EQ(p->providerId(), c.id);
    EXPECT_EQ(p->providerUrl(), c.url);
    // A JSON null in the case means that the record has no parameters at all, not that it holds a
    // null value.
    if (c.params.is_null())
        EXPECT_FALSE(p->dynamicParams());
    else
        EXPECT_EQ(*p->dynamicParams(), c.params);
}

// "ADMOB" is found in capitals but "TARVOLT:" is not. Text after "AdMob:" that is not JSON is
// dropped and the record is still made. For tarvolt only the first colon divides the name, so the
// address keeps its own.
INSTANTIATE_TEST_SUITE_P(
    Names, Y4AdProviderNameTest,
    ::testing::Values(ProviderCase{"AdMob", 7, std::nullopt, nullptr}, ProviderCase{"ADMOB", 7, std::nullopt, nullptr},
                      ProviderCase{R"(admob:{"placement":"p"})", 7, std::nullopt, {{"placement", "p"}}},
                      ProviderCase{"AdMob:not json", 7, std::nullopt, nullptr},
                      ProviderCase{"tarvolt:http://h/ad?x=1", 5, "http://h/ad?x=1", nullptr},
                      ProviderCase{"tarvoltp:http://h/ad", 6, "http://h/ad", nullptr},
                      ProviderCase{"TARVOLT:http://h/ad", 0, std::nullopt, nullptr},
                      ProviderCase{"y4default", 99, std::nullopt, nullptr},
                      ProviderCase{"leadbolt", 23, std::nullopt, nullptr},
                      ProviderCase{"nosuchnetwork", 0, std::nullopt, nullptr}),
    [](const auto& info) {
        const auto& p = info.param;
        return corvo::test::caseName(info.index, p.name);
    });

TEST_F(Y4AdProviderTest, ServerToServerKeepsItsDescription) {
    // Either spelling of the prefix is accepted. It is cut from s2sParams, while providerName
    // keeps it just as it was written.
    for (const std::string prefix : {"s2s:", "S2S:"}) {
        const auto p = Y4AdProvider::providerFromString(prefix + "nexage:1:{}");
        ASSERT_TRUE(p);
        EXPECT_EQ(p->providerId(), 29);
        EXPECT_EQ(p->s2sParams(), "nexage:1:{}");
        EXPECT_EQ(p->providerName(), prefix + "nexage:1:{}");
    }
    // A name can be known and still have no banner: leadbolt gets a record with id 23 in the cases
    // above, yet no adapter here.
    EXPECT_FALSE(Y4BannerAdapters::adapterForProviderId(23, nullptr)) << "no banner adapter serves leadbolt";
    EXPECT_EQ(Y4AdProvider::providerFromString("tarvolt:http://h")->shortProviderName(), "tarvolt:");
}

TEST_F(Y4AdProviderTest, CarriesTheViewItIsGiven) {
    const auto p = Y4AdProvider::providerFromString("admob");
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->providerView()) << "a new record carries no view";
    auto view = pf::View::make<pf::View>();
    // Setting a view and then null shows that the view can also be taken away again.
    p->setProviderView(view);
    EXPECT_EQ(p->providerView(), view);
    p->setProviderView(nullptr);
    EXPECT_FALSE(p->providerView());
}

} // namespace
