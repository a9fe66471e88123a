/*
 * Covers the app's general helpers, above all the identifiers that must outlive a restart. An app
 * identifier is looked up in the process cache, the keychain and a caches file, and is made from
 * the vendor identifier or a random UUID when none of them has a usable one. `resetCachesForTests`
 * stands in for a new process, as it drops the cached values and leaves the stores alone. The
 * remaining tests deal with storage paths, device facts, images, time zones and value conversions,
 * and those that change process-wide settings put them back at the end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Core/Base64.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Services/Crypto.h"
#include "Platform/Services/DeviceIdentifiers.h"
#include "Platform/Services/Keychain.h"
#include "Platform/UI/View.h"
#include "Y4Marketing/Classes/Config/Y4ClientConfig.h"
#include "Y4Marketing/Classes/Utils/Y4KeychainItemWrapper.h"
#include "Y4Marketing/Classes/Utils/Y4LocalizationLib.h"
#include "Y4Marketing/Classes/Utils/Y4UIDeviceHardware.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"
#include "support/LogCapture.h"
#include "support/TestEnv.h"

namespace {

const std::string kVendor = "6F9619FF-8B86-4011-B42D-00CF4FC964FF";

class Y4UtilsTest : public corvo::test::TestEnv {
protected:
    // The process cache is dropped first, because an identifier left by an earlier test would
    // otherwise be returned without a look at the stores. The vendor identifier is then fixed so
    // that results can be compared with `kVendor`.
    void SetUp() override {
        TestEnv::SetUp();
        Y4Utils::resetCachesForTests();
        pf::DeviceIdentifiers::reset();
        pf::DeviceIdentifiers::setIdentifierForVendor(kVendor);
    }
    void TearDown() override {
        Y4Utils::resetCachesForTests();
        pf::DeviceIdentifiers::reset();
        TestEnv::TearDown();
    }

    // Undoes the scramble with the configured tables: decode, XOR, reverse, drop the insertions.
    static std::string unscramble(const std::string& scrambled) {
        // The input is the web-safe form without padding, and the decoder has to accept it as
        // such.
        auto bytes = pf::base64Decode(scrambled);
        EXPECT_TRUE(bytes);
        if (!bytes)
            return {};
        const auto& key = Y4ClientConfig::uidScrambleKey();
        // The loop stops at the shorter of key and data, so bytes beyond the key are taken as they
        // are.
        for (std::size_t i = 0; i < key.size() && i < bytes->size(); ++i)
            (*bytes)[i] ^= key[i];
        std::string text(bytes->rbegin(), bytes->rend());
        const auto& pos = Y4ClientConfig::uidScramblePositions();
        // The positions refer to the text without insertions, so entry `i` is shifted by the `i`
        // insertions before it. Going backwards keeps those in place while it is removed. With
        // positions 2 and 5, the second insertion is erased at 5 + 1 = 6, then the first at 2.
        for (int i = static_cast<int>(pos.size()) - 1; i >= 0; --i)
            text.erase(static_cast<std::size_t>(pos[i] + i), 1);
        return text;
    }
    // Rejects `+`, `/` and the padding sign `=`, all of which would need escaping in a URL.
    static bool isWebSafe(const std::string& s) {
        return s.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_") ==
               std::string::npos;
    }
    // The second place where the app identifier is kept, used when the keychain has no usable
    // text.
    std::string cachesIdFile() const { return pf::joinPath(pf::Sandbox::cachesPath(), "y4i/y4b"); }
};

TEST_F(Y4UtilsTest, FirstLaunchMakesAVendorIdentifierAndKeepsItInBothStores) {
    corvo::test::LogCapture log;
    const std::string id = Y4Utils::appUUID();
    // The prefix `v` and the 36 characters of the UUID make 37 bytes; with 11 inserted bytes that
    // is 48, which Base64 turns into 64 characters.
    EXPECT_EQ(id.size(), 64u);
    EXPECT_TRUE(isWebSafe(id));
    EXPECT_EQ(unscramble(id), "v" + kVendor);
    EXPECT_EQ(Y4Utils::getKeychainBaseID(), id);
    EXPECT_EQ(pf::readFileText(cachesIdFile()), id);
    // `w=1` goes with a new identifier that reached the keychain; the test with the blocked
    // keychain expects `w=0`.
    EXPECT_TRUE(log.contains("AppInit: w=1"));
    EXPECT_FALSE(log.contains(id)) << "the identifier must not be logged";

    // Kept for the process, and read back from the keychain by the next one.
    pf::removeAll(pf::Keychain::rootPath());
    EXPECT_EQ(Y4Utils::appUUID(), id);
    Y4Utils::resetCachesForTests();
    EXPECT_EQ(Y4Utils::appUUID(), id);
}

TEST_F(Y4UtilsTest, WithoutAVendorIdentifierTheRandomFormIsUsed) {
    // An absent vendor identifier and one made of zeros are treated alike: both lead to the random
    // form.
    for (const std::optional<std::string>& vendor :
         {std::optional<std::string>(), std::optional<std::string>("00000000-0000-0000-0000-000000000000")}) {
        // The process cache, the keychain and the caches file must all be emptied, or the second
        // round would get the identifier of the first.
        Y4Utils::resetCachesForTests();
        pf::removeAll(pf::Keychain::rootPath());
        pf::removeAll(cachesIdFile());
        pf::DeviceIdentifiers::setIdentifierForVendor(vendor);
        const std::string plain = unscramble(Y4Utils::appUUID());
        // One prefix character plus the 36 of a UUID. The version digit stands at index 14 of a
        // UUID, hence at 15 behind the prefix.
        ASSERT_EQ(plain.size(), 37u);
        EXPECT_EQ(plain[0], 'r');
        EXPECT_EQ(plain[15], '4'); // a version 4 UUID follows
        EXPECT_FALSE(Y4Utils::getY4VendorId());
    }
}

TEST_F(Y4UtilsTest, KeychainTextIsPreferredWhenLongEnough) {
    // 20 characters is the shortest accepted length; the next test shows 19 being refused. The
    // text in the caches file is longer, yet the keychain wins.
    const std::string stored(20, 'k');
    ASSERT_TRUE(Y4Utils::setKeychainBaseID(stored));
    ASSERT_TRUE(Y4Utils::setCachesFileBaseID(std::string(30, 'f')));
    corvo::test::LogCapture log;
    EXPECT_EQ(Y4Utils::appUUID(), stored);
    EXPECT_TRUE(log.contains("AppInit: r=1"));
}

TEST_F(Y4UtilsTest, ShortKeychainTextFallsBackToTheCachesFileWithoutRewritingTheKeychain) {
    ASSERT_TRUE(Y4Utils::setKeychainBaseID(std::string(19, 'k')));
    ASSERT_TRUE(Y4Utils::setCachesFileBaseID(std::string(25, 'f')));
    corvo::test::LogCapture log;
    EXPECT_EQ(Y4Utils::appUUID(), std::string(25, 'f'));
    EXPECT_TRUE(log.contains("AppInit: f=1"));
    // The fallback leaves the short keychain text as it was.
    EXPECT_EQ(Y4Utils::getKeychainBaseID(), std::string(19, 'k'));
}

TEST_F(Y4UtilsTest, AnUnusableKeychainStillGivesAnIdentifierKeptInTheCachesFile) {
    // A file where the store's folder should be: every keychain read and write fails.
    ASSERT_TRUE(pf::writeFileAtomically(pf::Keychain::rootPath(), std::string("blocked")));
    corvo::test::LogCapture log;
    const std::string id = Y4Utils::appUUID();
    EXPECT_EQ(id.size(), 64u);
    // The failed keychain write is logged as `w=0` but does not keep the identifier from being
    // returned and saved to the file, where the call after the reset finds it.
    EXPECT_TRUE(log.contains("AppInit: w=0"));
    EXPECT_EQ(pf::readFileText(cachesIdFile()), id);
    Y4Utils::resetCachesForTests();
    EXPECT_EQ(Y4Utils::appUUID(), id);
}

TEST_F(Y4UtilsTest, ADamagedCachesFileIsNotTakenAsTheIdentifier) {
    // 30 bytes would be long enough, but 0xFF is not valid UTF-8. The content is passed over with
    // one warning and a new identifier is made from the vendor one.
    ASSERT_TRUE(pf::writeFileAtomically(cachesIdFile(), std::string(30, '\xff')));
    corvo::test::LogCapture log;
    EXPECT_EQ(unscramble(Y4Utils::appUUID()), "v" + kVendor);
    EXPECT_EQ(log.count(pf::LogLevel::Warning), 1);
}

TEST_F(Y4UtilsTest, ShortIdentifierIsTheSaltedSha1OfTheIdentifier) {
    // The salt goes in front of the identifier, and the 20 digest bytes become 40 hex digits.
    // Changing either the order or the salt would change the short identifier of existing
    // installations.
    const std::string expected =
        pf::crypto::hexString(pf::crypto::sha1(Y4ClientConfig::appUUIDShortSalt() + Y4Utils::appUUID()));
    EXPECT_EQ(Y4Utils::appUUIDShort(), expected);
    EXPECT_EQ(Y4Utils::appUUIDShort().size(), 40u);
    EXPECT_EQ(Y4ClientConfig::appUUIDShortSalt().size(), 40u);
}

TEST_F(Y4UtilsTest, VendorIdentifierIsScrambledStoredAndCached) {
    const auto vendor = Y4Utils::getY4VendorId();
    ASSERT_TRUE(vendor);
    // Unlike the app identifier, this one has no prefix letter: 36 + 11 = 47 bytes, which take 63
    // Base64 characters without padding.
    EXPECT_EQ(vendor->size(), 63u);
    EXPECT_EQ(unscramble(*vendor), kVendor);
    EXPECT_EQ(Y4Utils::getKeychainVendorBaseID(), *vendor);
    // A later process takes the stored text even when the system answers another identifier.
    Y4Utils::resetCachesForTests();
    pf::DeviceIdentifiers::setIdentifierForVendor("11111111-2222-4333-8444-555555555555");
    EXPECT_EQ(Y4Utils::getY4VendorId(), vendor);
}

TEST_F(Y4UtilsTest, AdvertisingIdentifierIsScrambledAnewEachCall) {
    EXPECT_FALSE(Y4Utils::getY4AdvertisingId());
    // Tracking counts as enabled even while there is no identifier manager and no advertising
    // identifier.
    EXPECT_TRUE(Y4Utils::isAdvertisingTrackingEnabled());
    EXPECT_FALSE(Y4Utils::deviceHasASIdentifierManager());

    const std::string ad = "AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE";
    pf::DeviceIdentifiers::setAdvertising(true, ad, true);
    // Both texts unscramble to the same identifier, so the difference lies in the inserted bytes.
    // Callers therefore cannot compare two scrambled texts to see whether the identifier is the
    // same.
    const auto a = Y4Utils::getY4AdvertisingId(), b = Y4Utils::getY4AdvertisingId();
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    EXPECT_EQ(unscramble(*a), ad);
    EXPECT_EQ(unscramble(*b), ad);

    pf::DeviceIdentifiers::setAdvertising(true, ad, false);
    EXPECT_FALSE(Y4Utils::isAdvertisingTrackingEnabled());
    // With tracking switched off the identifier is still returned, but marked with a leading `-`
    // inside the scrambled text.
    EXPECT_EQ(unscramble(*Y4Utils::getY4AdvertisingId()), "-" + ad);

    // The manager is present here but has no identifier to give, which must lead to no result
    // rather than to a scrambled empty text.
    pf::DeviceIdentifiers::setAdvertising(true, std::nullopt, true);
    EXPECT_FALSE(Y4Utils::getY4AdvertisingId());
}

TEST_F(Y4UtilsTest, ScrambleOfShortOrForeignTextDoesNotFail) {
    EXPECT_EQ(Y4Utils::createUIDFromOldUID("").size(), 15u); // the 11 inserted bytes in Base64
    // The accented letter counts as two bytes, so 30 + 2 + 2 gives 34. The scramble works on bytes
    // and may split such a letter without harm to the output alphabet.
    const std::string foreign = Y4Utils::createUIDFromOldUID(kVendor.substr(0, 30) + "\xC3\xA9zz");
    EXPECT_EQ(foreign.size(), 60u); // 34 + 11 bytes
    EXPECT_TRUE(isWebSafe(foreign));
}

TEST_F(Y4UtilsTest, InstallIdentifierIsReplacedWhenTooShort) {
    auto& defaults = pf::UserDefaults::standard();
    // 30 characters is the shortest stored text that is kept; 29 is replaced by a new identifier
    // of 36 characters.
    const std::string thirty(30, 'i');
    defaults.setString("aiid", thirty);
    EXPECT_EQ(Y4Utils::appIID(), thirty);

    defaults.setString("aiid", std::string(29, 'i'));
    const std::string fresh = Y4Utils::appIID();
    EXPECT_EQ(fresh.size(), 36u);
    // Written out at once.
    defaults.reload();
    EXPECT_EQ(defaults.stringForKey("aiid"), fresh);

    // The stored value is now a number of 17 digits, which is not usable either as a text or by
    // its length, so a new identifier is made.
    defaults.setInteger("aiid", 12345678901234567);
    EXPECT_EQ(Y4Utils::appIID().size(), 36u);
}

TEST_F(Y4UtilsTest, ResetUUIDEmptiesBothIdentifierItems) {
    ASSERT_TRUE(Y4Utils::setKeychainBaseID(std::string(40, 'a')));
    ASSERT_TRUE(Y4Utils::setKeychainMigBaseID(std::string(40, 'b')));
    // The items are emptied, not necessarily removed: a read gives the same empty text in both
    // cases.
    Y4Utils::resetUUID();
    EXPECT_EQ(Y4Utils::getKeychainBaseID(), "");
    EXPECT_EQ(Y4Utils::getKeychainMigBaseID(), "");
}

TEST_F(Y4UtilsTest, KeychainPrefixNamesTheSharedGroupAndTheDefaultGroup) {
    const std::string dev = Y4ClientConfig::keychainDeveloperPrefix();
    EXPECT_EQ(Y4Utils::sharedKeychainAccessGroup(), dev + "." + Y4ClientConfig::makerReverseDomain() + ".accounts");
    EXPECT_EQ(Y4Utils::getBundleIDWithPrefix(), dev + "." + pf::Sandbox::bundleIdentifier());
    // An empty prefix falls back to the configured developer prefix. The dot is added by the
    // helper, so callers pass the prefix without it.
    Y4Utils::setKeychainPrefix("");
    EXPECT_EQ(Y4Utils::keychainPrefix(), dev + ".");
    Y4Utils::setKeychainPrefix("ABCDE12345");
    EXPECT_EQ(Y4Utils::keychainPrefix(), "ABCDE12345.");
    EXPECT_EQ(Y4Utils::sharedKeychainAccessGroup(), "ABCDE12345." + Y4ClientConfig::makerReverseDomain() + ".accounts");
    // The identifier items follow the group.
    ASSERT_TRUE(Y4Utils::setKeychainBaseID(std::string(24, 'x')));
    EXPECT_EQ(Y4KeychainItemWrapper::getKeychainStringForIdAccessGroup("base3", Y4Utils::sharedKeychainAccessGroup()),
              std::string(24, 'x'));
}

TEST_F(Y4UtilsTest, StoragePaths) {
    EXPECT_EQ(Y4Utils::documentsPath(), pf::Sandbox::documentsPath());
    EXPECT_EQ(Y4Utils::documentsPath("Grid2.json"), pf::joinPath(pf::Sandbox::documentsPath(), "Grid2.json"));
    EXPECT_EQ(Y4Utils::cachesPath("y4i"), pf::joinPath(pf::Sandbox::cachesPath(), "y4i"));
    EXPECT_EQ(Y4Utils::tempPath(), pf::Sandbox::tmpPath());
    EXPECT_GT(Y4Utils::getDiskFreeSpaceForPath(home()), 0);
    // -1 marks a path that cannot be examined, so callers can tell it from a full disk, which
    // would be 0.
    EXPECT_EQ(Y4Utils::getDiskFreeSpaceForPath(pf::joinPath(home(), "missing/folder")), -1);
}

TEST_F(Y4UtilsTest, MigrationMovesTheFolderOverTheOldCopyAndFlagsIt) {
    const std::string docs = Y4Utils::documentsPath("YoutubeThumbPreview");
    const std::string caches = Y4Utils::cachesPath("YoutubeThumbPreview");
    ASSERT_TRUE(pf::writeFileAtomically(pf::joinPath(docs, "a.jpg"), std::string("new")));
    // The target already holds another file. The move replaces the whole folder and does not
    // merge, so `old.jpg` must be gone afterwards.
    ASSERT_TRUE(pf::writeFileAtomically(pf::joinPath(caches, "old.jpg"), std::string("old")));
    Y4Utils::migrateToCachesAndFlagDoNotBackup("YoutubeThumbPreview");
    EXPECT_FALSE(pf::fileExists(docs));
    EXPECT_EQ(pf::readFileText(pf::joinPath(caches, "a.jpg")), "new");
    EXPECT_FALSE(pf::fileExists(pf::joinPath(caches, "old.jpg")));
    EXPECT_TRUE(pf::isExcludedFromBackup(caches));

    // Nothing to move: the folder is made and flagged.
    Y4Utils::migrateToDocumentsAndFlagDoNotBackup("Fresh");
    EXPECT_TRUE(pf::isDirectory(Y4Utils::documentsPath("Fresh")));
    EXPECT_TRUE(pf::isExcludedFromBackup(Y4Utils::documentsPath("Fresh")));
}

TEST_F(Y4UtilsTest, MigrationRefusesPathsOutsideTheFolders) {
    ASSERT_TRUE(pf::writeFileAtomically(Y4Utils::documentsPath("keep.txt"), std::string("x")));
    ASSERT_TRUE(pf::writeFileAtomically(pf::joinPath(home(), "outside/f.txt"), std::string("x")));
    // The first two names would mean the whole Documents folder, and the last one reduces to
    // `../outside`. All of them must leave the files where they are and set no backup flag.
    for (const std::string sub : {"", "/", "../outside", "a/../../outside"})
        Y4Utils::migrateToCachesAndFlagDoNotBackup(sub);
    EXPECT_TRUE(pf::fileExists(Y4Utils::documentsPath("keep.txt")));
    EXPECT_TRUE(pf::fileExists(pf::joinPath(home(), "outside/f.txt")));
    EXPECT_FALSE(pf::isExcludedFromBackup(pf::joinPath(home(), "outside")));
}

TEST_F(Y4UtilsTest, MoveDirectoryContentStopsAtTheFirstEntryThatCannotMove) {
    const std::string src = pf::joinPath(home(), "src"), dst = pf::joinPath(home(), "dst");
    ASSERT_TRUE(pf::writeFileAtomically(pf::joinPath(src, "a"), std::string("a")));
    ASSERT_TRUE(pf::writeFileAtomically(pf::joinPath(src, "sub/b"), std::string("b")));
    ASSERT_TRUE(pf::createDirectories(dst));
    // Entries are moved as they stand, so `sub` goes over together with its file. The source
    // folder itself remains, emptied.
    EXPECT_TRUE(Y4Utils::moveDirectoryContentOfPathToPath(src, dst));
    EXPECT_EQ(pf::readFileText(pf::joinPath(dst, "sub/b")), "b");
    EXPECT_TRUE(pf::isDirectory(src));
    EXPECT_FALSE(pf::fileExists(pf::joinPath(src, "a")));

    ASSERT_TRUE(pf::writeFileAtomically(pf::joinPath(src, "a"), std::string("again")));
    EXPECT_FALSE(Y4Utils::moveDirectoryContentOfPathToPath(src, dst)) << "an existing entry is never overwritten";
    // The refused move must leave the older content in the target untouched.
    EXPECT_EQ(pf::readFileText(pf::joinPath(dst, "a")), "a");
    EXPECT_FALSE(Y4Utils::moveDirectoryContentOfPathToPath(pf::joinPath(home(), "none"), dst));
}

TEST_F(Y4UtilsTest, DeviceFacts) {
    EXPECT_FALSE(Y4Utils::isRetinaDisplay());
    pf::Device::setProfile(pf::DeviceProfile::RetinaPhone);
    EXPECT_TRUE(Y4Utils::isRetinaDisplay());

    // Starts from the current facts and changes the machine name alone, so the rest of the device
    // profile stays valid.
    auto facts = pf::Device::current();
    facts.machine = "";
    pf::Device::setFacts(facts);
    // An empty machine name is reported as `f`, and its number is 0, the same as for a model that
    // is not in the table, such as `iPad2,1`.
    EXPECT_EQ(Y4UIDeviceHardware::platform(), "f");
    EXPECT_EQ(Y4UIDeviceHardware::platformString(), 0);
    for (auto [machine, number] : std::vector<std::pair<std::string, int>>{
             {"iPhone1,1", 1}, {"iPhone3,1", 4}, {"iPod4,1", 8}, {"i386", 9}, {"iPad2,1", 0}}) {
        facts.machine = machine;
        pf::Device::setFacts(facts);
        EXPECT_EQ(Y4UIDeviceHardware::platform(), machine);
        EXPECT_EQ(Y4UIDeviceHardware::platformString(), number) << machine;
    }
}

TEST_F(Y4UtilsTest, MultitaskingFollowsTheBundleInfo) {
    const std::string old = pf::Sandbox::bundlePath();
    const std::string bundle = pf::joinPath(home(), "Bundle");
    pf::Sandbox::setBundlePath(bundle);
    // The new bundle folder has no `Info.plist` yet; without the setting the app counts as
    // multitasking.
    EXPECT_TRUE(Y4Utils::isMultitaskingApp());
    // The setting works when it is `true` or the number 1. The text `YES` is not read as a
    // boolean, so it leaves multitasking on.
    for (auto [value, multitasks] : std::vector<std::pair<pf::Plist, bool>>{
             {pf::Plist(true), false}, {pf::Plist(1), false}, {pf::Plist(false), true}, {pf::Plist("YES"), true}}) {
        pf::PlistDict info;
        info["UIApplicationExitsOnSuspend"] = value;
        ASSERT_TRUE(pf::PropertyList::writeFile(pf::joinPath(bundle, "Info.plist"), pf::Plist(info)));
        EXPECT_EQ(Y4Utils::isMultitaskingApp(), multitasks);
    }
    // The bundle path is shared by the whole process, so it has to be put back for the tests that
    // follow.
    pf::Sandbox::setBundlePath(old);
}

TEST_F(Y4UtilsTest, TimeZoneOffsetLeavesDaylightSavingOut) {
    const char* old = std::getenv("TZ");
    // Copied at once, because the `setenv` calls below may invalidate the pointer. `old` is used
    // later merely to tell whether the variable existed.
    const std::string saved = old ? old : "";
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    // POSIX zone texts count hours west of UTC, so `CET-1` lies one hour east: +3600. `EST5` gives
    // -5 * 3600 = -18000. Neither includes the summer hour, whatever the current date. The test
    // does not call `tzset` in between, so the helper must notice the new zone by itself.
    EXPECT_EQ(Y4Utils::getTimeZoneOffsetNumber(), 3600);
    ::setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
    EXPECT_EQ(Y4Utils::getTimeZoneOffsetNumber(), -18000);
    if (old)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

// Workers stamp their events with it while the main thread does the same.
TEST_F(Y4UtilsTest, TimeZoneOffsetMayBeReadFromAnyThread) {
    const auto expected = Y4Utils::getTimeZoneOffsetNumber();
    // The threads just count deviations in an atomic, and the result is judged once by the main
    // thread after they have been joined.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Four threads with 200 reads each overlap enough to give a race in the helper a
            // chance to show up as a wrong offset.
            for (int i = 0; i < 200; ++i)
                if (Y4Utils::getTimeZoneOffsetNumber() != expected)
                    ++mismatches;
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, 0);
}

TEST_F(Y4UtilsTest, Languages) {
    pf::Locale::setPreferredLanguages({"zh-Hans", "en"});
    EXPECT_EQ(Y4LocalizationLib::getUserLanguageSetting(), "zh-Hans");
    EXPECT_TRUE(Y4LocalizationLib::isChineseSimplifiedLanguageSet());
    // The locale form replaces the hyphen of the language code with an underscore.
    EXPECT_EQ(Y4LocalizationLib::getUserLocale(), "zh_Hans");
    pf::Locale::setPreferredLanguages({"tr"});
    EXPECT_TRUE(Y4LocalizationLib::isTurkishLanguageSet());
    EXPECT_FALSE(Y4LocalizationLib::isChineseSimplifiedLanguageSet());
}

TEST_F(Y4UtilsTest, UniversalImagesPickTheTabletVariant) {
    const std::string old = pf::Sandbox::bundlePath();
    const std::string bundle = pf::joinPath(home(), "Bundle");
    pf::Sandbox::setBundlePath(bundle);
    // The files have different widths, 8, 3 and later 6 pixels, so the width alone tells which one
    // was loaded.
    ASSERT_TRUE(pf::Image::filled(8, 8, pf::Color::white())->writePng(pf::joinPath(bundle, "button@2x.png")));
    ASSERT_TRUE(pf::Image::filled(3, 3, pf::Color::white())->writePng(pf::joinPath(bundle, "button.png")));

    // Non-retina tablet: the "@2x" file, at scale 1.
    auto image = Y4Utils::universalImageNamed("button.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 8);
    // Scale 1 makes the 8 pixels count as 8 points on a non-retina tablet, and so the image is not
    // taken for a retina one either.
    EXPECT_EQ(image->scale(), 1.0);
    EXPECT_FALSE(Y4Utils::isRetinaImage(image.get()));

    // Retina tablet with a "_ipad" image: that one.
    ASSERT_TRUE(pf::Image::filled(6, 6, pf::Color::white())->writePng(pf::joinPath(bundle, "button_ipad.png")));
    auto facts = pf::Device::factsFor(pf::DeviceProfile::Tablet);
    // Only the scale of the tablet facts is raised, because the `_ipad` file is expected on a
    // retina tablet.
    facts.scale = 2.0;
    pf::Device::setFacts(facts);
    image = Y4Utils::universalImageNamed("button.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 6);

    // Off the tablet: the named image of the bundle.
    pf::Device::setProfile(pf::DeviceProfile::Phone);
    EXPECT_EQ(Y4Utils::universalImageNamed("button.png")->pixelWidth(), 3);
    EXPECT_FALSE(Y4Utils::universalImageNamed("missing.png"));

    // The `@2x` file loaded straight from its path counts as a retina image, as the next line
    // shows; this helper returns it with scale 1 instead.
    EXPECT_EQ(Y4Utils::imageNamediOS8ScaleFix("button@2x.png")->scale(), 1.0);
    EXPECT_TRUE(Y4Utils::isRetinaImage(pf::Image::fromFile(pf::joinPath(bundle, "button@2x.png")).get()));
    EXPECT_FALSE(Y4Utils::isRetinaImage(nullptr));
    pf::Sandbox::setBundlePath(old);
}

TEST_F(Y4UtilsTest, ScreenshotOfAViewAtTheScreensScale) {
    auto view = pf::View::make(pf::Rect(10, 10, 4, 3));
    view->setBackgroundColor(pf::Color::rgb(255, 0, 0));
    // The child covers columns 2 and 3, the right half of the parent, so the two pixel checks show
    // that both the view and its subviews are drawn.
    auto child = pf::View::make(pf::Rect(2, 0, 2, 3));
    child->setBackgroundColor(pf::Color::rgb(0, 0, 255));
    view->addSubview(child);

    auto shot = Y4Utils::getScreenshotOfView(view.get());
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->pixelWidth(), 4);
    EXPECT_EQ(shot->pixelHeight(), 3);
    // The view sits at (10, 10) in its parent's space, yet its own corner must land on pixel (0,
    // 0).
    EXPECT_EQ(shot->pixelColor(0, 0), pf::Color::rgb(255, 0, 0));
    EXPECT_EQ(shot->pixelColor(3, 2), pf::Color::rgb(0, 0, 255));

    pf::Device::setProfile(pf::DeviceProfile::RetinaPhone);
    shot = Y4Utils::getScreenshotOfView(view.get());
    ASSERT_TRUE(shot);
    // Four points at scale 2 make 8 pixels, and the image carries the scale along so that its size
    // in points stays the same.
    EXPECT_EQ(shot->pixelWidth(), 8);
    EXPECT_EQ(shot->scale(), 2.0);

    // A see-through view comes out on black.
    view->setBackgroundColor(pf::Color::clear());
    EXPECT_EQ(Y4Utils::getScreenshotOfView(view.get())->pixelColor(0, 0), pf::Color::black());

    EXPECT_FALSE(Y4Utils::getScreenshotOfView(nullptr));
    // A view without width has no pixels to draw, so there is no image, just as for a null view.
    EXPECT_FALSE(Y4Utils::getScreenshotOfView(pf::View::make(pf::Rect(0, 0, 0, 5)).get()));
}

// Conversions ------------------------------------------------------------------------------------

TEST(Y4UtilsConversionTest, DurationsAndBase64) {
    EXPECT_EQ(Y4Utils::getDurationStringInMs(0.25), "250");
    // Seconds go in and whole milliseconds come out: 12.0004 s is 12000.4 ms, and the fraction is
    // dropped from the text.
    EXPECT_EQ(Y4Utils::getDurationStringInMs(12.0004), "12000");
    // These two bytes split into the six-bit values 62, 63 and 60, and so produce the two
    // characters in which the alphabets differ, plus one padding sign that the web-safe form
    // leaves out.
    const std::vector<std::uint8_t> bytes = {0xFB, 0xFF};
    EXPECT_EQ(Y4Utils::base64StringFromData(bytes), "+/8=");
    EXPECT_EQ(Y4Utils::webSafeBase64StringFromData(bytes), "-_8");
    EXPECT_EQ(Y4Utils::base64StringFromData({}), "");
}

TEST(Y4UtilsConversionTest, IsStringEmpty) {
    EXPECT_TRUE(Y4Utils::isStringEmpty(std::nullopt));
    EXPECT_TRUE(Y4Utils::isStringEmpty(""));
    EXPECT_TRUE(Y4Utils::isStringEmpty(" \t\r\n \n"));
    EXPECT_TRUE(Y4Utils::isStringEmpty("\xC2\xA0\xE3\x80\x80")); // no-break and ideographic spaces
    EXPECT_FALSE(Y4Utils::isStringEmpty("  a "));
    EXPECT_FALSE(Y4Utils::isStringEmpty("\xE4\xB8\xAD"));
}

TEST(Y4UtilsConversionTest, GetIntFromDict) {
    // Covers the lenient conversion. Text is read up to the first character that does not fit, so
    // ` -7x` gives -7 and `abc` gives 0. Fractions are cut, so 3.9 gives 3. Values too large for
    // an `int`, whether number or text, stop at `INT_MAX`. An array or a missing key gives 0,
    // which callers cannot tell from a stored 0.
    const nlohmann::json d = {{"s", "42"},          {"neg", " -7x"}, {"word", "abc"}, {"n", 12},
                              {"f", 3.9},           {"big", 1e20},   {"b", true},     {"a", nlohmann::json::array({1})},
                              {"hs", "99999999999"}};
    const std::vector<std::pair<std::string, int>> cases = {{"s", 42},      {"neg", -7},      {"word", 0}, {"n", 12},
                                                            {"f", 3},       {"big", INT_MAX}, {"b", 1},    {"a", 0},
                                                            {"missing", 0}, {"hs", INT_MAX}};
    for (const auto& [key, expected] : cases)
        EXPECT_EQ(Y4Utils::getIntFromDictForKey(d, key), expected) << key;
    EXPECT_EQ(Y4Utils::getIntFromDictForKey(nlohmann::json::array(), "s"), 0);
}

TEST(Y4UtilsConversionTest, JsonStringWithObject) {
    EXPECT_EQ(Y4Utils::jsonStringWithObject({{"a", 1}, {"b", {true, nullptr}}}), R"({"a":1,"b":[true,null]})");
    EXPECT_FALSE(Y4Utils::jsonStringWithObject(nullptr));
    // These bytes are not UTF-8, and `dump` of the JSON library throws on such text by default.
    // The helper must answer with nothing instead of letting an exception out.
    EXPECT_FALSE(Y4Utils::jsonStringWithObject({{"bad", "\xFF\xFE"}}));
    nlohmann::json deep = nlohmann::json::array();
    // Wraps the array in itself 5000 times, moving the old value so that it is not copied in each
    // round. Such depth has to be refused, since writing it out takes a nested call per level.
    for (int i = 0; i < 5000; ++i)
        deep = nlohmann::json::array({std::move(deep)});
    EXPECT_FALSE(Y4Utils::jsonStringWithObject(deep));
}

TEST(Y4UtilsConversionTest, FindUIDParamValue) {
    const std::string forty(40, 'x'), fortyOne(41, 'y');
    struct Case {
        std::string text;
        std::optional<std::string> expected;
    };
    // The value ends at `&`, a quote or a space, or at the end of the text. Up to 40 characters
    // are accepted. The 50 trailing letters make the text run on well past that limit, so the case
    // with 41 fails because no terminator comes in time and not because the text ends.
    const std::vector<Case> cases = {
        {"a=1&uid=ABC&z=2", "ABC"},
        {"{\"uid=ABC\",", "ABC"},
        {"uid=ABC DEF", "ABC"},
        {"nothing here", std::nullopt},
        {"uid=" + forty + "&more" + std::string(50, 'm'), forty}, // terminator at the 41st character
        {"uid=" + fortyOne + "&more" + std::string(50, 'm'), std::nullopt},
        {"x uid=tail", "tail"}, // the text ends inside the window
    };
    for (const auto& c : cases)
        EXPECT_EQ(Y4Utils::findUIDParamValueInString("uid=", c.text), c.expected) << c.text;
}

} // namespace
