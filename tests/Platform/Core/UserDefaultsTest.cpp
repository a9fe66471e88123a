#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/UserDefaults.h"
#include "support/LogCapture.h"
#include "support/PlantedLinks.h"
#include "support/TestEnv.h"

using pf::Plist;
using pf::PlistArray;
using pf::PlistDict;
using pf::UserDefaults;

class UserDefaultsTest : public corvo::test::TestEnv {};

TEST_F(UserDefaultsTest, TypedValuesPersistAsAnXmlPropertyList) {
    auto& d = UserDefaults::standard();
    d.setString("s", "hello");
    d.setInteger("i", 604800);
    d.setBool("b", true);
    d.setDouble("r", 2.5);
    d.setObject("date", pf::Date{100});
    ASSERT_TRUE(d.synchronize());
    d.reload();
    EXPECT_EQ(d.stringForKey("s").value_or(""), "hello");
    EXPECT_EQ(d.integerForKey("i"), 604800);
    EXPECT_TRUE(d.boolForKey("b"));
    EXPECT_DOUBLE_EQ(d.doubleForKey("r"), 2.5);
    EXPECT_EQ(d.dateForKey("date")->secondsSinceReference, 100);
    auto text = pf::readFileText(d.filePath());
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("<plist version=\"1.0\">"), std::string::npos);
    EXPECT_NE(text->find("<key>s</key>"), std::string::npos);
    d.removeObjectForKey("s");
    EXPECT_FALSE(d.stringForKey("s"));
    EXPECT_FALSE(d.objectForKey("never"));
    EXPECT_EQ(d.integerForKey("never"), 0);
}

// A preferences folder open to others (a named home's, kept as found): links planted at the names the
// store's next write comes to are not followed, and the store is a file of its own.
TEST_F(UserDefaultsTest, TheStoreIsNeverWrittenThroughALinkAtItsTemporarysName) {
    auto& d = UserDefaults::standard();
    const std::string mine = home() + "/mine.txt";
    ASSERT_TRUE(pf::writeFileAtomically(mine, std::string("the user's")));
    const auto links = corvo::test::plantLinksAtNextTemporaries(d.filePath(), mine);
    d.setString("s", "kept");
    ASSERT_TRUE(d.synchronize());
    EXPECT_EQ(pf::readFileText(mine), "the user's");
    const auto text = pf::readFileText(d.filePath(), UserDefaults::kMaxFileBytes, nullptr, pf::Links::Refuse);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("<string>kept</string>"), std::string::npos);
    for (const auto& link : links)
        std::filesystem::remove(link);
}

// A date kept in the store is at the next start the date as the store keeps it, its whole second, and one
// an earlier version wrote with its milliseconds still reads.
TEST_F(UserDefaultsTest, DatesReadBackAsKeptAtTheNextStart) {
    auto& d = UserDefaults::standard();
    const pf::Date dates[] = {pf::Date::fromUnix(1765000000123 / 1000.0), pf::Date::fromUnix(1765000000.999),
                              pf::Date::fromUnix(-86400.001), pf::Date{0.5}};
    for (std::size_t i = 0; i < std::size(dates); ++i)
        d.setObject("date" + std::to_string(i), Plist(dates[i]));
    ASSERT_TRUE(d.synchronize());
    d.reload();
    for (std::size_t i = 0; i < std::size(dates); ++i)
        EXPECT_EQ(d.dateForKey("date" + std::to_string(i)).value_or(pf::Date{}), dates[i].keptInText()) << i;
    EXPECT_NE(pf::readFileText(d.filePath()).value_or("").find("<date>2025-12-06T05:46:40Z</date>"), std::string::npos);

    ASSERT_TRUE(pf::writeFileAtomically(d.filePath(), std::string("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                                                                  "<key>d</key><date>2025-12-06T05:46:40.123Z</date>"
                                                                  "</dict></plist>")));
    d.reload();
    EXPECT_EQ(d.dateForKey("d").value_or(pf::Date{}), pf::Date::fromUnix(1765000000123 / 1000.0));
}

TEST_F(UserDefaultsTest, DamagedStoreWithoutACopyReadsAsEmptyAndFailedWriteKeepsTheOldFile) {
    auto& d = UserDefaults::standard();
    d.setString("keep", "me");
    ASSERT_TRUE(d.synchronize());
    const std::string before = *pf::readFileText(d.filePath());

    // A write that cannot complete leaves the previous store whole.
    const std::string prefs = pf::deletingLastPathComponent(d.filePath());
    chmod(prefs.c_str(), 0500);
    d.setString("keep", "changed");
    const bool wrote = d.synchronize();
    chmod(prefs.c_str(), 0700);
    if (getuid() != 0) { // root ignores folder permissions
        EXPECT_FALSE(wrote);
        EXPECT_EQ(*pf::readFileText(d.filePath()), before);
    }

    ASSERT_TRUE(pf::writeFileAtomically(d.filePath(), std::string("<?xml version=\"1.0\"?><plist><dict><key>")));
    std::filesystem::remove(d.lastGoodCopyPath());
    d.reload();
    EXPECT_FALSE(d.objectForKey("keep"));
    EXPECT_TRUE(d.recoveredFromDamage());
    d.setBool("fresh", true);
    EXPECT_TRUE(d.synchronize());
    d.reload();
    EXPECT_TRUE(d.boolForKey("fresh"));
}

// How a store can be found damaged: its bytes, or something else where the file should be (a folder,
// a pipe that would hold a read for ever, a link to a device without end, a file past the bound).
enum class DamagedStoreKind { Bytes, Folder, Pipe, ZeroDevice, Oversize };

struct DamagedStore {
    const char* name;
    const char* bytes;
    DamagedStoreKind kind = DamagedStoreKind::Bytes;
};

class UserDefaultsDamagedTest : public UserDefaultsTest, public ::testing::WithParamInterface<DamagedStore> {};

TEST_P(UserDefaultsDamagedTest, IsSetAsideOnceAndTheNextSaveSticks) {
    auto& d = UserDefaults::standard();
    const std::string path = d.filePath();
    namespace fs = std::filesystem;
    const DamagedStoreKind kind = GetParam().kind;
    if (kind == DamagedStoreKind::Bytes) {
        ASSERT_TRUE(pf::writeFileAtomically(path, std::string(GetParam().bytes)));
    }
    if (kind == DamagedStoreKind::Folder) {
        ASSERT_TRUE(pf::createDirectories(path + "/inside"));
    }
    if (kind == DamagedStoreKind::Pipe) {
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    }
    if (kind == DamagedStoreKind::ZeroDevice)
        fs::create_symlink("/dev/zero", path);
    if (kind == DamagedStoreKind::Oversize) {
        ASSERT_TRUE(pf::writeFileAtomically(path, std::string(UserDefaults::kMaxFileBytes + 1, ' ')));
    }
    d.reload();
    corvo::test::LogCapture log;
    EXPECT_FALSE(d.objectForKey("keep"));
    EXPECT_FALSE(d.boolForKey("other"));
    d.setBool("fresh", true);
    EXPECT_TRUE(d.synchronize());
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u) << "said once";
    EXPECT_EQ(lines[0].first, pf::LogLevel::Warning);
    EXPECT_NE(lines[0].second.find("cannot be read"), std::string::npos) << lines[0].second;

    // The damaged store is kept, whole, out of the way.
    const std::string aside = pf::joinPath(pf::deletingLastPathComponent(path), "Unreadable");
    std::vector<std::string> kept;
    for (const auto& e : std::filesystem::directory_iterator(aside))
        kept.push_back(e.path().string());
    ASSERT_EQ(kept.size(), 1u);
    if (kind == DamagedStoreKind::Bytes) {
        EXPECT_EQ(pf::readFileText(kept[0]).value_or(""), GetParam().bytes);
    }
    if (kind == DamagedStoreKind::Folder) {
        EXPECT_TRUE(pf::isDirectory(kept[0] + "/inside"));
    }
    if (kind == DamagedStoreKind::Pipe) {
        EXPECT_TRUE(fs::is_fifo(kept[0]));
    }
    if (kind == DamagedStoreKind::ZeroDevice) {
        EXPECT_TRUE(fs::is_symlink(kept[0]));
    }
    if (kind == DamagedStoreKind::Oversize) {
        EXPECT_EQ(fs::file_size(kept[0]), UserDefaults::kMaxFileBytes + 1);
    }

    // The next start reads what was saved.
    d.reload();
    EXPECT_TRUE(d.boolForKey("fresh"));
    EXPECT_EQ(log.lines().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, UserDefaultsDamagedTest,
                         ::testing::Values(DamagedStore{"Truncated", "<?xml version=\"1.0\"?><plist><dict><key>ke"},
                                           DamagedStore{"RandomBytes", "\x8f\x01\xfe\x7f garbage \xc3\x28"},
                                           DamagedStore{"NotASettingsDictionary", "<plist><array/></plist>"},
                                           DamagedStore{"Folder", nullptr, DamagedStoreKind::Folder},
                                           DamagedStore{"Pipe", nullptr, DamagedStoreKind::Pipe},
                                           DamagedStore{"LinkToZeroDevice", nullptr, DamagedStoreKind::ZeroDevice},
                                           DamagedStore{"Oversize", nullptr, DamagedStoreKind::Oversize}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserDefaultsTest, AFailedSaveIsReportedWithTheReasonOnce) {
    auto& d = UserDefaults::standard();
    const std::string prefs = pf::deletingLastPathComponent(d.filePath());
    std::filesystem::remove_all(prefs);
    ASSERT_TRUE(pf::writeFileAtomically(prefs, std::string("a file where the folder goes")));
    corvo::test::LogCapture log;
    d.setBool("a", true);
    EXPECT_FALSE(d.synchronize());
    d.setBool("b", true);
    EXPECT_FALSE(d.synchronize());
    ASSERT_EQ(log.count(pf::LogLevel::Error), 1);
    EXPECT_TRUE(log.contains("cannot save the preferences " + d.filePath() + ": Not a directory"));
}

namespace {

// Each save replaces the file (a new one renamed over it), so its inode tells whether a save wrote.
ino_t storeInode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

TEST_F(UserDefaultsTest, SettingWhatIsStoredLeavesTheFileAlone) {
    auto& d = UserDefaults::standard();
    d.setInteger("count", 3);
    d.setString("name", "corvo");
    ASSERT_TRUE(d.synchronize());
    const ino_t saved = storeInode(d.filePath());
    ASSERT_NE(saved, 0u);

    d.setInteger("count", 3);
    d.setString("name", "corvo");
    d.removeObjectForKey("never");
    d.setObject("never", pf::Plist());
    EXPECT_TRUE(d.synchronize());
    EXPECT_EQ(storeInode(d.filePath()), saved);

    // A value of another type is a change, even where it reads the same.
    d.setDouble("count", 3);
    EXPECT_TRUE(d.synchronize());
    EXPECT_NE(storeInode(d.filePath()), saved);
    d.reload();
    EXPECT_TRUE(d.objectForKey("count")->isReal());

    // The file gone: the next save writes it again.
    std::filesystem::remove(d.filePath());
    d.setString("name", "corvo");
    EXPECT_TRUE(d.synchronize());
    d.reload();
    EXPECT_EQ(d.stringForKey("name").value_or(""), "corvo");
}

// --- One depth limit, and a damaged store that keeps what it can

namespace {

// `levels` arrays, one inside the other, around a string.
pf::Plist userDefaultsNested(int levels) {
    pf::Plist v("core");
    for (int i = 0; i < levels; ++i)
        v = pf::Plist(pf::PlistArray{v});
    return v;
}

std::string userDefaultsNestedXml(int levels) {
    std::string open, close;
    for (int i = 0; i < levels; ++i) {
        open += "<array>";
        close += "</array>";
    }
    return open + "<string>core</string>" + close;
}

} // namespace

TEST_F(UserDefaultsTest, AValueDeeperThanTheFormatAllowsIsRefusedAndTheStoreStillReadsBack) {
    auto& d = UserDefaults::standard();
    d.setString("aGBY", "2001");
    d.setObject("uD", userDefaultsNested(5));
    corvo::test::LogCapture log;
    d.setObject("uD", userDefaultsNested(300));
    EXPECT_TRUE(log.contains("\"uD\" is refused")) << "refused and logged";
    EXPECT_EQ(d.objectForKey("uD"), userDefaultsNested(5)) << "the old value stays";
    d.setObject("deepest", userDefaultsNested(pf::PropertyList::kMaxDepth - 1));
    ASSERT_TRUE(d.synchronize());
    d.reload();
    EXPECT_FALSE(d.recoveredFromDamage());
    EXPECT_EQ(d.stringForKey("aGBY").value_or(""), "2001");
    EXPECT_EQ(d.objectForKey("deepest"), userDefaultsNested(pf::PropertyList::kMaxDepth - 1));
}

// Texts XML cannot carry would leave the whole store unreadable at the next start: such a setting is
// refused and logged, everything else is kept and reads back.
TEST_F(UserDefaultsTest, ATextTheFormatCannotCarryIsRefusedAndTheStoreStillReadsBack) {
    auto& d = UserDefaults::standard();
    d.setString("aGBY", "2001");
    d.setObject("adProviders", PlistArray{Plist("admob"), Plist("mopub")});
    const std::string nul("a\0b", 3);
    const struct {
        const char* key;
        Plist value;
    } refused[] = {
        {"adProviders", PlistArray{Plist(nul), Plist("\x01")}},
        {"adProviders", PlistDict{{"\x1f", Plist("x")}}},
        {"noncharacter", Plist("\xEF\xBF\xBF")},
        {"notUtf8", Plist("\xC3\x28")},
        {"key\x02", Plist("x")},
    };
    for (const auto& r : refused) {
        corvo::test::LogCapture log;
        d.setObject(r.key, r.value);
        EXPECT_TRUE(log.contains("is refused: it has")) << r.key;
    }
    d.setString("tabs", "a\tb\nc");
    ASSERT_TRUE(d.synchronize());
    d.reload();
    EXPECT_FALSE(d.recoveredFromDamage());
    EXPECT_EQ(d.stringForKey("aGBY").value_or(""), "2001");
    EXPECT_EQ(d.objectForKey("adProviders"), Plist(PlistArray{Plist("admob"), Plist("mopub")}));
    EXPECT_EQ(d.stringForKey("tabs").value_or(""), "a\tb\nc");
    EXPECT_FALSE(d.objectForKey("noncharacter"));
    // The writer refuses the same texts on its own.
    corvo::test::LogCapture log;
    EXPECT_FALSE(pf::PropertyList::writeFile(home() + "/bad.plist", Plist(PlistArray{Plist(nul)})));
    EXPECT_TRUE(log.contains("control character U+0000"));
}

// How the store may be found damaged, after a good save and a later one.
struct UserDefaultsRecoveryCase {
    const char* name;
    std::string (*damage)(const std::string& good); // the damaged file from the store as last written
    bool newestKept;                                // the value of the later save survives
};

class UserDefaultsRecoveryTest : public UserDefaultsTest,
                                 public ::testing::WithParamInterface<UserDefaultsRecoveryCase> {};

TEST_P(UserDefaultsRecoveryTest, KeepsWhatItCanAndTheLastGoodCopy) {
    auto& d = UserDefaults::standard();
    d.setString("aGBY", "2001");
    d.setBool("child_mode", true);
    ASSERT_TRUE(d.synchronize());
    d.setInteger("A_later", 7); // sorts first, so a cut in the filler at the end spares it
    d.setString("zz_filler", std::string(4000, 'z'));
    ASSERT_TRUE(d.synchronize());
    const std::string damaged = GetParam().damage(*pf::readFileText(d.filePath()));
    ASSERT_TRUE(pf::writeFileAtomically(d.filePath(), damaged));

    corvo::test::LogCapture log;
    d.reload();
    EXPECT_EQ(d.stringForKey("aGBY").value_or(""), "2001");
    EXPECT_TRUE(d.boolForKey("child_mode"));
    EXPECT_EQ(d.integerForKey("A_later"), GetParam().newestKept ? 7 : 0);
    EXPECT_TRUE(d.recoveredFromDamage());
    // Only what was kept is named.
    EXPECT_TRUE(
        log.contains(GetParam().newestKept ? "kept from it and its last good copy" : "kept from its last good copy"));

    // The recovered store is what the next save writes, and what the next start reads.
    ASSERT_TRUE(d.synchronize());
    d.reload();
    EXPECT_FALSE(d.recoveredFromDamage());
    EXPECT_EQ(d.stringForKey("aGBY").value_or(""), "2001");
    EXPECT_TRUE(d.boolForKey("child_mode"));
}

// A store damaged before any last good copy was made says it kept only what it read whole.
TEST_F(UserDefaultsTest, ARecoveryWithoutALastGoodCopyDoesNotClaimOne) {
    auto& d = UserDefaults::standard();
    d.setString("aGBY", "2001");
    d.setString("zz_filler", std::string(4000, 'z'));
    ASSERT_TRUE(d.synchronize());
    const std::string good = *pf::readFileText(d.filePath());
    ASSERT_TRUE(pf::writeFileAtomically(d.filePath(), good.substr(0, good.size() - 1000)));

    corvo::test::LogCapture log;
    d.reload();
    EXPECT_EQ(d.stringForKey("aGBY").value_or(""), "2001");
    EXPECT_TRUE(log.contains("1 settings kept from it"));
    EXPECT_FALSE(log.contains("last good copy"));
}

INSTANTIATE_TEST_SUITE_P(
    Damage, UserDefaultsRecoveryTest,
    ::testing::Values(
        UserDefaultsRecoveryCase{"TruncatedAtTheEnd",
                                 [](const std::string& good) { return good.substr(0, good.size() - 1000); }, true},
        UserDefaultsRecoveryCase{"Garbage", [](const std::string&) { return std::string("\x8f\x01 garbage"); }, false},
        UserDefaultsRecoveryCase{"ValueDeeperThanTheReaderTakes",
                                 [](const std::string& good) {
                                     std::string text = good;
                                     const std::string deep = "<key>uD</key>" + userDefaultsNestedXml(300);
                                     text.insert(text.find("<key>child_mode</key>"), deep);
                                     return text;
                                 },
                                 true}),
    [](const auto& info) { return std::string(info.param.name); });
