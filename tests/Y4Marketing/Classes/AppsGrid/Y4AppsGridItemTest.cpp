// One app of the grid: this app's own URL scheme, prices and gift links, cache file names, and the icon's
// network load, disk cache and off-thread decode.
#include <gtest/gtest.h>

#include "Platform/Services/Crypto.h"

#include <nlohmann/json.hpp>

#include "Platform/Core/Device.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Net/UrlOpener.h"
#include "Platform/UI/Application.h"
#include "Y4AppsGridTestSupport.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridInstalls.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridItem.h"

namespace {

// Each test changes process-wide platform state, so it is put back here; a new test that changes
// other shared state has to undo it as well.
class Y4AppsGridItemTest : public gridtest::GridTestBase {
protected:
    void TearDown() override {
        // The gift-link test's handler refers to a vector on that test's stack, which is gone by
        // now; a link opened later would write through it.
        pf::UrlOpener::setHandler(nullptr);
        pf::Application::shared().setOpensLinksOnDesktop(false);
        pf::Device::setProfile(pf::DeviceProfile::Tablet);
        pf::Application::resetForTests();
        GridTestBase::TearDown();
    }
};

// The schemes go into Info.plist in the order given, and that order matters to the choice;
// expected is the scheme the app takes for itself.
struct SchemeCase {
    const char* name;
    std::vector<std::string> schemes;
    std::string expected;
};

class Y4AppsGridItemSchemeTest : public Y4AppsGridItemTest, public ::testing::WithParamInterface<SchemeCase> {};

TEST_P(Y4AppsGridItemSchemeTest, OwnScheme) {
    writeInfoPlist(GetParam().schemes, {});
    EXPECT_EQ(Y4AppsGridItem::getAppURLScheme(), GetParam().expected);
}

// Traced choice: a scheme beginning with y4 wins wherever it stands, so {fbx, corvoapp, y4z} gives
// y4z although corvoapp comes earlier. Without one, the first that does not begin with fb is
// taken, so {fbx, corvoapp, other} gives corvoapp. With fb schemes alone, or none, the bundle
// identifier stands in.
INSTANTIATE_TEST_SUITE_P(Y4AppsGrid, Y4AppsGridItemSchemeTest,
                         ::testing::Values(SchemeCase{"MakersSchemeAfterTheSocialOne", {"fb123", "y4corvo"}, "y4corvo"},
                                           SchemeCase{"OnlyTheSocialOne", {"fb123"}, "com.y4vontal.corvo"},
                                           SchemeCase{"FirstThatIsNotSocial", {"fbx", "corvoapp", "other"}, "corvoapp"},
                                           SchemeCase{"MakersSchemeWins", {"fbx", "corvoapp", "y4z"}, "y4z"},
                                           SchemeCase{"NoSchemes", {}, "com.y4vontal.corvo"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Y4AppsGridItemTest, WithoutInfoPlistTheBundleIdentifierNamesTheApp) {
    pf::removeAll(pf::joinPath(home(), "Info.plist"));
    EXPECT_EQ(Y4AppsGridItem::getAppURLScheme(), "com.y4vontal.corvo");
    EXPECT_EQ(Y4AppsGridItem::getAppVersion(), pf::Sandbox::bundleVersion());
    EXPECT_EQ(Y4AppsGridInstalls::getAllKnownY4AppsFromInfoPlist(), std::vector<std::string>{"com.y4vontal.corvo"});
}

TEST_F(Y4AppsGridItemTest, KnownAndInstalledSchemes) {
    pf::Application::shared().registerURLScheme("y4friendtwo");
    pf::Application::shared().registerURLScheme("fb");
    const auto known = Y4AppsGridInstalls::getAllKnownY4AppsFromInfoPlist();
    EXPECT_EQ(known, (std::vector<std::string>{"y4friendone", "fb", "y4friendtwo", "y4corvo"}));
    // The result keeps the order of the known list, not that of registration: y4friendtwo was
    // registered first but follows fb. y4friendone was not registered and drops out; the app's own
    // y4corvo stays in, though this test does not register it.
    EXPECT_EQ(Y4AppsGridInstalls::getInstalledAppsForSchemes(known),
              (std::vector<std::string>{"fb", "y4friendtwo", "y4corvo"}));
    auto installs = Y4AppsGridInstalls::sharedInstalls();
    installs->setInstalledAppsCache({});
    EXPECT_EQ(installs->getInstalledAppsArray().size(), 3u) << "an empty cache is filled first";
}

TEST_F(Y4AppsGridItemTest, PriceAndGiftIcon) {
    auto item = Y4AppsGridItem::initWithAppId("y4a");
    // Free is decided with a tolerance, not by comparing with zero exactly: 0.000001 is free, 1.99
    // is not.
    item->setPrice(0.000001f);
    EXPECT_TRUE(item->isFreeApp());
    item->setPrice(-1);
    item->setGiftIconEnabled(true);
    EXPECT_FALSE(item->giftIconEnabled()) << "never for a negative price";
    item->setPrice(1.99f);
    item->setGiftIconEnabled(true);
    EXPECT_TRUE(item->giftIconEnabled());
    EXPECT_FALSE(item->isFreeApp());
    item->setTitle(std::string("Short"));
    item->setDescription(std::string(""));
    EXPECT_EQ(item->getLongAppTitle(), "Short");
    auto other = Y4AppsGridItem::initWithAppId("y4b");
    other->setPositionInGrid(-4);
    // item keeps the position it was created with, which lies above -4, so it sorts after other: 1
    // means later in the grid, -1 earlier.
    EXPECT_EQ(item->comparePositions(*other), 1);
    EXPECT_EQ(other->comparePositions(*item), -1);
}

TEST_F(Y4AppsGridItemTest, GiftLinkFillsOnlyTheStoreIdsPlace) {
    std::vector<std::string> opened;
    pf::UrlOpener::setHandler([&opened](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    pf::Application::shared().setOpensLinksOnDesktop(true); // a window run: links reach the handler
    auto grid = makeGrid();
    auto item = Y4AppsGridItem::initWithAppId("y4a");
    // The id is looked up without regard to case and ends at the next &, so ?ID=12345&mt=8 gives
    // 12345.
    item->setAppStoreURL(std::string("http://apps.tabletstore.example/app/a?ID=12345&mt=8"));
    EXPECT_FALSE(item->openAppStoreGiftUrl()) << "no gift link in the grid";

    grid->updateAppsGridWithJSONStrIsCachedData(R"({"giftUrl":"http://gift.example/g?x=%s%n%d&id=%@&again=%@%%"})",
                                                true);
    EXPECT_TRUE(item->openAppStoreGiftUrl());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "http://gift.example/g?x=%s%n%d&id=12345&again=%@%%")
        << "server text is never a format: only the first %@ is filled";

    // An address with no id and one whose id is empty both refuse to open, since there is nothing
    // to put in the placeholder; the count stays at 1, so neither reached the handler.
    item->setAppStoreURL(std::string("http://apps.tabletstore.example/app/a"));
    EXPECT_FALSE(item->openAppStoreGiftUrl());
    item->setAppStoreURL(std::string("http://apps.tabletstore.example/app/a?id=&mt=8"));
    EXPECT_FALSE(item->openAppStoreGiftUrl());
    EXPECT_EQ(opened.size(), 1u);

    // An app of the family opens through its own scheme: recorded, not a desktop link.
    pf::Application::shared().registerURLScheme("y4a");
    EXPECT_TRUE(item->openAppDeviceUrl());
    EXPECT_EQ(pf::Application::shared().openedURLs().back(), "y4a://");
    EXPECT_EQ(opened.size(), 1u);
}

// A cache file is named after the last part of the address's path, without query or fragment:
// /a/icon57.png?size=2#top gives icon57.png. No name is given where that part is empty, is . or
// .., or holds a backslash or a control character. Percent escapes are not decoded, so
// %2E%2E%2Fetc stays one plain entry with no slash in it.
TEST_F(Y4AppsGridItemTest, CacheFileNamesStayInsideTheFolder) {
    // nullopt means the image gets no cache file. For the long names the digest is taken over the
    // whole path, leading slash included and query left out, so 300 x's with .png?v=2 become 40
    // hex digits and .png. The control character in the last case's extension still refuses the
    // name.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"http://h/a/icon57.png?size=2#top", "icon57.png"},
        {"http://h/a/..", std::nullopt},
        {"http://h/a/.", std::nullopt},
        {"http://h", std::nullopt},
        {"http://h/a/", std::nullopt},
        {"http://h/%2E%2E%2Fetc", "%2E%2E%2Fetc"},
        {"http://h/a\\b", std::nullopt},
        {std::string("http://h/a\x01.png"), std::nullopt},
        // Past a folder entry's bound the name is the address's digest, keeping a short extension.
        {"http://h/" + std::string(300, 'x'), pf::crypto::hexString(pf::crypto::sha1("/" + std::string(300, 'x')))},
        {"http://h/i/" + std::string(300, 'x') + ".png?v=2",
         pf::crypto::hexString(pf::crypto::sha1("/i/" + std::string(300, 'x') + ".png")) + ".png"},
        {"http://h/" + std::string(300, 'x') + ".\x01", std::nullopt},
    };
    for (const auto& [url, expected] : cases)
        EXPECT_EQ(Y4AppsGrid::imageCacheFileNameForUrl(url), expected) << url;
}

TEST_F(Y4AppsGridItemTest, IconLoadsOverTheNetworkThenFromTheDiskCache) {
    pf::DeviceFacts retinaTablet = pf::Device::factsFor(pf::DeviceProfile::Tablet);
    retinaTablet.scale = 2;
    pf::Device::setFacts(retinaTablet);
    const auto png = pf::Image::filled(144, 144, pf::Color{0, 0, 1, 1})->pngData();
    m_backend.serveImage("icon72.png", std::string(png.begin(), png.end()));
    makeGrid();
    auto item = Y4AppsGridItem::initWithAppId("y4a");
    item->setIconURL("http://" + m_backend.primaryHost() + "/img/icon72.png");
    EXPECT_EQ(item->iconURL(), "http://" + m_backend.primaryHost() + "/img/icon72.png")
        << "retina tablet icons stay as they are unless the grid switches them on";
    EXPECT_FALSE(item->cachedIconImageExists());
    int changed = 0;
    pf::NotificationCenter::defaultCenter().addObserver(this, Y4AppsGridItem::kIconChangedNotification, item.get(),
                                                        [&changed](const pf::Notification&) { ++changed; });

    // true lets the item go to the network when the disk has nothing; false, used for the twin,
    // reads the disk before it returns.
    item->loadIconImageForIconUrl(true);
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return item->iconImage() != nullptr; }));
    EXPECT_EQ(changed, 1);
    EXPECT_FALSE(item->loadingIconFromDisk());
    EXPECT_EQ(item->cachedIconImageExists(), pf::joinPath(Y4AppsGrid::imageCacheFilePath(), "icon72.png"));
    EXPECT_DOUBLE_EQ(item->iconImage()->scale(), 2.0) << "a large icon on a retina screen is taken at scale 2";

    // A second item with the same icon reads the cache; an icon, once set, stays.
    auto twin = Y4AppsGridItem::initWithAppId("y4b");
    twin->setIconURL(item->iconURL());
    twin->loadIconImageForIconUrl(false);
    ASSERT_TRUE(twin->iconImage());
    const auto first = twin->iconImage();
    // A decode that ends late must not replace the icon already set: the 1 by 1 picture is
    // dropped.
    twin->loadIconFromDiskDone(pf::Image::filled(1, 1, pf::Color{}));
    EXPECT_EQ(twin->iconImage(), first);
    EXPECT_EQ(m_backend.imageRequests(), 1);
    pf::NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(Y4AppsGridItemTest, IconThatDoesNotDecodeIsNotDecodedAgain) {
    auto item = Y4AppsGridItem::initWithAppId("y4a");
    item->setIconURL(std::string("http://cdn.example/icons/broken.png"));
    const std::string path = pf::joinPath(Y4AppsGrid::imageCacheFilePath(), "broken.png");
    pf::createDirectories(Y4AppsGrid::imageCacheFilePath());
    pf::writeFileAtomically(path, std::string("not a png"));
    // Preloading marks the item and decodes off the main thread; the mark goes up at once, before
    // the decode has ended.
    item->preloadIconImageFromDisk();
    EXPECT_TRUE(item->loadingIconFromDisk());
    ASSERT_TRUE(pf::RunLoop::main().runUntil([] { return Y4AppsGridItem::pendingIconDecodesForTests() == 0; }));
    // A pending count of zero does not prove that the result has reached the main thread, so the
    // loop runs a little longer before the icon is found missing.
    runFor(0.1);
    EXPECT_FALSE(item->iconImage());
    EXPECT_TRUE(item->loadingIconFromDisk()) << "the mark stays";

    // Even once the file is good, further disk loads of this item do nothing; a synchronous load reads it.
    pf::writeFileAtomically(path, pf::Image::filled(8, 8, pf::Color{0, 1, 0, 1})->pngData());
    // The mark left by the failed decode stops this call, so the good file is not looked at.
    item->preloadIconImageFromDisk();
    ASSERT_TRUE(pf::RunLoop::main().runUntil([] { return Y4AppsGridItem::pendingIconDecodesForTests() == 0; }));
    runFor(0.1);
    EXPECT_FALSE(item->iconImage());
    // This path ignores the mark, reads the file on the spot and clears the mark once an icon is
    // there.
    item->loadIconImageForIconUrl(false);
    EXPECT_TRUE(item->iconImage());
    EXPECT_FALSE(item->loadingIconFromDisk());
}

TEST_F(Y4AppsGridItemTest, FailedIconRequestWritesNothing) {
    makeGrid();
    auto item = Y4AppsGridItem::initWithAppId("y4a");
    item->setIconURL("http://" + m_backend.primaryHost() + "/img/missing.png");
    item->loadIconImageForIconUrl(true);
    // No icon will come to wait for, so the end of the request is read from the request table.
    ASSERT_TRUE(pf::RunLoop::main().runUntil([] { return Y4AsyncHttpRequest::requestsInTableCount() == 0; }));
    EXPECT_FALSE(item->cachedIconImageExists());
    EXPECT_FALSE(item->iconImage());
    EXPECT_FALSE(item->loadingIconFromDisk());
}

} // namespace
