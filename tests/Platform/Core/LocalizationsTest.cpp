/*
 * Checks how a user's preferred languages are matched against the localizations a bundle offers. A
 * table of cases feeds plain lists to the matching function, and one further test builds a bundle
 * of .lproj folders under the test's home and asks the same question through the sandbox's bundle
 * path and the locale's preferred languages. The bundle path and the cache of folders outlive a
 * test, so the fixture saves the one and clears the other before each test.
 */
#include <gtest/gtest.h>

#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Localizations.h"
#include "Platform/Core/Sandbox.h"
#include "support/TestEnv.h"

namespace {

using Tags = std::vector<std::string>;

struct LocalizationsCase {
    const char* name;
    Tags available;
    Tags preferred;
    // Compared as a whole list, so order and spelling count: a user of de, fr, en with a bundle of
    // en, fr gets fr, en, which is the user's order and not the bundle's.
    Tags expected;
};

class LocalizationsTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        m_oldBundle = pf::Sandbox::bundlePath();
        // A list cached for the same path by an earlier test could otherwise answer for folders
        // this test has yet to create.
        pf::Localizations::clearCache();
    }
    void TearDown() override {
        pf::Sandbox::setBundlePath(m_oldBundle);
        TestEnv::TearDown();
    }
    std::string m_oldBundle;
};

class LocalizationsChoiceTest : public LocalizationsTest, public ::testing::WithParamInterface<LocalizationsCase> {};

TEST_P(LocalizationsChoiceTest, TheUsersLanguagesPickAmongTheBundlesLocalizations) {
    EXPECT_EQ(pf::Localizations::preferredLocalizationsFrom(GetParam().available, GetParam().preferred),
              GetParam().expected);
}

// The case name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores. Where nothing matches, the expected answer is en, even for a bundle that
// offers nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocalizationsChoiceTest,
    ::testing::Values(LocalizationsCase{"ArabicUserEnglishOnlyApp", {"en"}, {"ar"}, {"en"}},
                      LocalizationsCase{"NoLocalizationAtAll", {}, {"fr"}, {"en"}},
                      LocalizationsCase{"JapaneseUserJapaneseApp", {"en", "ja"}, {"ja"}, {"ja"}},
                      LocalizationsCase{
                          "TheFirstLanguageTheAppHasWins", {"en", "fr"}, {"de", "fr", "en"}, {"fr", "en"}},
                      LocalizationsCase{"RegionFallsBackToItsLanguage", {"en", "pt"}, {"pt-BR"}, {"pt"}},
                      LocalizationsCase{"RegionMatchedExactlyFirst", {"en", "pt", "pt-BR"}, {"pt-BR"}, {"pt-BR"}},
                      LocalizationsCase{"CaseAndSeparatorDoNotMatter", {"en", "pt_br"}, {"pt-BR"}, {"pt_br"}},
                      LocalizationsCase{"ScriptNarrowedByRegion", {"en", "zh-Hans"}, {"zh-Hans-CN"}, {"zh-Hans"}},
                      LocalizationsCase{"NoScriptStandsInForAnother", {"en", "zh-Hans"}, {"zh-Hant"}, {"en"}},
                      LocalizationsCase{"ALanguageTakesARegionalFolder", {"en-GB", "fr"}, {"en"}, {"en-GB"}},
                      LocalizationsCase{"NamesThatAreNoLanguageAreSkipped", {"../en", "fr"}, {"../en", "fr"}, {"fr"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocalizationsTest, TheMainBundlesLprojFoldersAreItsLocalizations) {
    const std::string bundle = pf::joinPath(home(), "Bundle");
    // Base names no language and fr.lproj lies inside a nested bundle, so neither may show up in
    // the result.
    for (const char* folder : {"en.lproj", "ja.lproj", "Base.lproj", "Other.bundle/fr.lproj"})
        ASSERT_TRUE(pf::createDirectories(pf::joinPath(bundle, folder)));
    // The name alone does not make a localization: with de a plain file and fr nested, a user of
    // de, fr, ja ends up with ja.
    ASSERT_TRUE(pf::writeFileAtomically(pf::joinPath(bundle, "de.lproj"), "a file, not a localisation"));
    pf::Sandbox::setBundlePath(bundle);

    EXPECT_EQ(pf::Localizations::localizationsInBundle(bundle), (Tags{"en", "ja"}));
    pf::Locale::setPreferredLanguages({"de", "fr", "ja"});
    EXPECT_EQ(pf::Localizations::mainBundlePreferredLocalizations(), (Tags{"ja"}));
    pf::Locale::setPreferredLanguages({"ar"});
    EXPECT_EQ(pf::Localizations::mainBundlePreferredLocalizations(), (Tags{"en"}));
    // The folders are read once a bundle; a changed bundle is read again after clearCache.
    ASSERT_TRUE(pf::createDirectories(pf::joinPath(bundle, "ar.lproj")));
    EXPECT_EQ(pf::Localizations::mainBundlePreferredLocalizations(), (Tags{"en"}));
    pf::Localizations::clearCache();
    EXPECT_EQ(pf::Localizations::mainBundlePreferredLocalizations(), (Tags{"ar"}));
    // A folder that does not exist gives an empty list, not the en that the matching falls back
    // to.
    EXPECT_TRUE(pf::Localizations::localizationsInBundle(pf::joinPath(home(), "none")).empty());
}

} // namespace
