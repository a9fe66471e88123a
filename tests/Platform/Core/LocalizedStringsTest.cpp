/*
 * Checks the lookup of text in the Localizable.strings tables of a bundle's .lproj folders: the
 * parsing of the format, the walk through the preferred languages to English and then to the key
 * itself, and what happens with damaged or oversized tables. The lookup tests write their tables
 * under a bundle folder in the test's home and read them through the cache. The bundle path, the
 * preferred languages and that cache outlive a test, so the fixture resets them at its end.
 */
#include <gtest/gtest.h>

#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/Sandbox.h"
#include "support/LogCapture.h"
#include "support/TestEnv.h"

namespace {

class LocalizedStringsTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        m_oldBundle = pf::Sandbox::bundlePath();
        m_bundle = pf::joinPath(home(), "Bundle");
        pf::Sandbox::setBundlePath(m_bundle);
        pf::LocalizedStrings::clearCache();
    }
    void TearDown() override {
        pf::Sandbox::setBundlePath(m_oldBundle);
        pf::LocalizedStrings::clearCache();
        pf::Locale::setPreferredLanguages({"en"});
        TestEnv::TearDown();
    }
    // ASSERT_TRUE needs a function that returns void; a failed write marks the test as failed, but
    // the calling test body still goes on.
    void table(const std::string& lang, const std::string& text) {
        ASSERT_TRUE(pf::writeFileAtomically(pf::joinPath(m_bundle, lang + ".lproj/Localizable.strings"), text));
    }
    std::string m_oldBundle, m_bundle;
};

TEST_F(LocalizedStringsTest, ParsesTheStringsFormat) {
    const auto t = pf::LocalizedStrings::parse("\xEF\xBB\xBF/* comment */\n\"YES\" = \"Ja\";\n// line\n"
                                               "\"a \\\"b\\\"\"=\"c\\nd\\u00e9\";");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->at("YES"), "Ja");
    EXPECT_EQ(t->at("a \"b\""), "c\nd\xC3\xA9");
    // No closing semicolon, no equals sign, an unclosed string and an unclosed comment: each
    // refuses the whole text.
    for (const char* bad : {"\"a\" = \"b\"", "\"a\" \"b\";", "\"a\" = \"b", "/* open"})
        EXPECT_FALSE(pf::LocalizedStrings::parse(bad)) << bad;
}

TEST_F(LocalizedStringsTest, FollowsThePreferredLanguagesThenEnglishThenTheKey) {
    table("de", "\"YES\" = \"Ja\";");
    table("en", "\"YES\" = \"Yes\"; \"NO\" = \"No\";");
    // There is no French table, and de-AT falls back to de, so YES gives Ja. NO is missing from
    // the German table and comes from the English one; Violence is in neither and comes back as
    // the key.
    pf::Locale::setPreferredLanguages({"fr", "de-AT"});
    EXPECT_EQ(pf::localizedString("YES"), "Ja");
    EXPECT_EQ(pf::localizedString("NO"), "No");
    EXPECT_EQ(pf::localizedString("Violence"), "Violence");
}

// A resource bundle inside the app's bundle has tables of its own; a table past the bound is not read.
TEST_F(LocalizedStringsTest, AFolderOfTablesIsReadLikeTheBundleAndWithinABound) {
    const std::string folder = pf::joinPath(m_bundle, "Extra.bundle");
    table("en", "\"YES\" = \"App\";");
    ASSERT_TRUE(pf::writeFileAtomically(pf::joinPath(folder, "de.lproj/Localizable.strings"), "\"YES\" = \"Ja\";"));
    // The padding alone is as long as the bound, so the two entries around it push the file past
    // it.
    ASSERT_TRUE(pf::writeFileAtomically(pf::joinPath(folder, "en.lproj/Localizable.strings"),
                                        "\"YES\" = \"Yes\";" + std::string(pf::LocalizedStrings::kMaxTableBytes, ' ') +
                                            "\"NO\" = \"No\";"));
    pf::Locale::setPreferredLanguages({"de"});
    EXPECT_EQ(pf::LocalizedStrings::lookup(folder, "YES"), "Ja");
    // Unlike localizedString, lookup reports a miss as nullopt and does not answer with the key.
    EXPECT_EQ(pf::LocalizedStrings::lookup(folder, "NO"), std::nullopt) << "the English table is too large";
    EXPECT_EQ(pf::LocalizedStrings::lookup(pf::joinPath(m_bundle, "Missing.bundle"), "YES"), std::nullopt);
    EXPECT_EQ(pf::localizedString("YES"), "App") << "the app's own table is not the folder's";
}

TEST_F(LocalizedStringsTest, ADamagedTableIsSkippedAndLoggedOnce) {
    table("de", "\"YES\" = \"Ja\"");
    table("en", "\"YES\" = \"Yes\";");
    pf::Locale::setPreferredLanguages({"de"});
    // The capture must exist before the first lookup, since that is when the damaged German table
    // (no semicolon) is met and logged. The second lookup must add no warning.
    corvo::test::LogCapture log;
    EXPECT_EQ(pf::localizedString("YES"), "Yes");
    EXPECT_EQ(pf::localizedString("YES"), "Yes");
    EXPECT_EQ(log.count(pf::LogLevel::Warning), 1);
}

} // namespace
