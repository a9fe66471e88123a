/*
 * Checks the keychain wrapper from both sides: through its own getters and setters, and through
 * the item that `pf::Keychain` stores under group, service and account. Reads turn an absent or
 * non-text item into the empty text, so the tests look at the stored file or item when that
 * difference matters. The base fixture supplies the environment in which the items are kept.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "Platform/Core/FileUtils.h"
#include "Platform/Services/Keychain.h"
#include "Y4Marketing/Classes/Config/Y4ClientConfig.h"
#include "Y4Marketing/Classes/Utils/Y4KeychainItemWrapper.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"
#include "support/TestEnv.h"

namespace {

using W = Y4KeychainItemWrapper;
const std::string kGroup = "TEAM.com.y4vontal.accounts";

class Y4KeychainItemWrapperTest : public corvo::test::TestEnv {
protected:
    // Gives the file behind an item, with the service name fixed to the configured one, so that
    // tests can see whether a call wrote anything.
    std::string itemPath(const std::string& id, const std::string& group = kGroup) {
        return pf::Keychain::itemPath(group, Y4ClientConfig::keychainServiceName(), id);
    }
    // Serves to detect rewrites: replacing an item's file gives it another inode, even if the text
    // were the same length. A missing file yields 0, because `st` starts zeroed.
    static ino_t inode(const std::string& path) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st.st_ino;
    }
};

TEST_F(Y4KeychainItemWrapperTest, AnItemNeverWrittenReadsAsTheEmptyText) {
    EXPECT_EQ(W::getKeychainStringForIdAccessGroup("base3", kGroup), "");
    W w("base3", kGroup);
    EXPECT_EQ(w.getStringData(), "");
    EXPECT_EQ(w.objectForKey(W::kSecAttrAccount), "base3");
    EXPECT_EQ(w.objectForKey(W::kSecAttrService), Y4ClientConfig::keychainServiceName());
    EXPECT_EQ(w.genericPasswordQuery()[W::kSecAttrGeneric], "base3");
    // This check stands last so that it covers the static read, the constructor and the query
    // together.
    EXPECT_FALSE(pf::fileExists(itemPath("base3"))) << "reading writes nothing";
}

TEST_F(Y4KeychainItemWrapperTest, FirstWriteAddsADeviceOnlyItemThatLaterReadsFind) {
    ASSERT_TRUE(W::setKeychainStringForIdAccessGroup("identifier-text", "base3", kGroup));
    pf::KeychainItem item;
    // Looking the item up directly, not through the wrapper, shows which attributes were really
    // stored.
    ASSERT_EQ(pf::Keychain::find(kGroup, Y4ClientConfig::keychainServiceName(), "base3", item),
              pf::KeychainStatus::Success);
    EXPECT_EQ(item.accessible, pf::Keychain::kAccessibleWhenUnlockedThisDeviceOnly);
    EXPECT_EQ(item.generic, "base3");
    EXPECT_EQ(std::string(item.data.begin(), item.data.end()), "identifier-text");
    EXPECT_EQ(W::getKeychainStringForIdAccessGroup("base3", kGroup), "identifier-text");

    // An update keeps the accessibility.
    ASSERT_TRUE(W::setKeychainStringForIdAccessGroup("second", "base3", kGroup));
    pf::Keychain::find(kGroup, Y4ClientConfig::keychainServiceName(), "base3", item);
    EXPECT_EQ(item.accessible, pf::Keychain::kAccessibleWhenUnlockedThisDeviceOnly);
    EXPECT_EQ(W::getKeychainStringForIdAccessGroup("base3", kGroup), "second");
}

TEST_F(Y4KeychainItemWrapperTest, WritingTheStoredTextAgainDoesNotTouchTheKeychain) {
    ASSERT_TRUE(W::setKeychainStringForIdAccessGroup("same", "base3", kGroup));
    const ino_t before = inode(itemPath("base3"));
    // Equal text still reports success although nothing is written. The write of `other` further
    // down proves that the inode would have changed.
    EXPECT_TRUE(W::setKeychainStringForIdAccessGroup("same", "base3", kGroup));
    EXPECT_EQ(inode(itemPath("base3")), before);
    ASSERT_TRUE(W::setKeychainStringForIdAccessGroup("other", "base3", kGroup));
    EXPECT_NE(inode(itemPath("base3")), before);
}

TEST_F(Y4KeychainItemWrapperTest, NullIsRefusedAndFailuresAreReported) {
    W w("base3", kGroup);
    EXPECT_FALSE(w.setObjectForKey(nullptr, W::kSecValueData));
    // A group that cannot name a folder: the write fails and says so.
    EXPECT_FALSE(W::setKeychainStringForIdAccessGroup("x", "base3", std::string("../escape")));
}

TEST_F(Y4KeychainItemWrapperTest, NoGroupMeansTheAppsOwnGroup) {
    ASSERT_TRUE(W::setKeychainStringForIdAccessGroup("mine", "k", std::nullopt));
    // Without a group the item lands under the prefixed bundle identifier. The same id in `kGroup`
    // stays empty, so groups do not see each other's items.
    EXPECT_TRUE(pf::fileExists(itemPath("k", Y4Utils::getBundleIDWithPrefix())));
    EXPECT_EQ(W::getKeychainStringForIdAccessGroup("k", std::nullopt), "mine");
    EXPECT_EQ(W::getKeychainStringForIdAccessGroup("k", kGroup), "");
}

TEST_F(Y4KeychainItemWrapperTest, AnItemHoldingNoTextReadsAsTheEmptyText) {
    pf::KeychainItem binary;
    binary.accessGroup = kGroup;
    binary.service = Y4ClientConfig::keychainServiceName();
    binary.account = "base3";
    // 0xFF cannot occur in UTF-8, so these bytes have no text form and the read must give the
    // empty text instead of raw bytes.
    binary.data = {0xFF, 0xFE, 0x00};
    ASSERT_EQ(pf::Keychain::add(binary), pf::KeychainStatus::Success);
    EXPECT_EQ(W::getKeychainStringForIdAccessGroup("base3", kGroup), "");
    // And a write replaces it.
    EXPECT_TRUE(W::setKeychainStringForIdAccessGroup("fixed", "base3", kGroup));
    EXPECT_EQ(W::getKeychainStringForIdAccessGroup("base3", kGroup), "fixed");
}

} // namespace
