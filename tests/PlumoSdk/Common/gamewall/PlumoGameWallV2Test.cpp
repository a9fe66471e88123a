/*
 * Drives the second version of the game wall against a simulated phone or tablet window and checks
 * its layout, scrolling, popups, tutorial and video playback. The main fixture builds a window, a
 * host controller, a counting owner and a stocked offers model, and a test then opens a wall over
 * the host and inspects it. The wall builds its content one run-loop turn after it is presented,
 * so tests advance time with runFor before looking at it. Publisher, audio session, reachability,
 * locale and user defaults are process-wide, so tests set them before opening a wall and teardown
 * puts several of them back. A derived fixture adds a scripted video that is already playing, for
 * the pause and resume rules.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "Platform/Audio/AudioSession.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Services/MailComposer.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ResizableImageView.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/Window.h"
#include "PlumoSdk/Common/Images/PlumoImageView.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherConfiguration.h"
#include "PlumoSdk/Common/Publisher/PlumoDefaultPublisher.h"
#include "PlumoSdk/Common/UI/PlumoActivityView.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallLocked.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallOfferVideo.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallReward.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallV2.h"
#include "PlumoSdk/Common/offers/PlumoAppOffer.h"
#include "PlumoSdk/Common/rewards/PlumoReward.h"
#include "PlumoSdk/Common/videounit/PlumoGameWallAVPlayerView.h"
#include "PlumoSdk/support/PlumoGameWallTestEnv.h"
#include "PlumoSdk/support/ScriptedVideoMedia.h"

namespace {

// Stands in for the host game. It only counts close requests and does not dismiss anything, so
// tests that need the wall gone dismiss it from the host themselves.
struct GameWallV2Owner : PlumoGameWallDelegate {
    int closes = 0;
    bool customRewards = false;
    // Raw pointers kept for identity checks only; they are compared with the wall's address and
    // not dereferenced, so holding them does not extend the life of the wall.
    std::vector<PlumoGameWallPopupsDelegate*> customRewardDelegates;
    void closePlumoGameWall() override { ++closes; }
    std::shared_ptr<pf::View>
    getCustomRewardViewInstanceForRewardWithFactorAndDelegate(const std::shared_ptr<PlumoReward>&, float,
                                                              PlumoGameWallPopupsDelegate* del) override {
        // Null makes the wall show its own PlumoGameWallReward popup; a view returned here takes
        // that popup's place.
        if (!customRewards)
            return nullptr;
        // Recorded so a test can check that the wall hands itself over as the delegate of the
        // owner's view.
        customRewardDelegates.push_back(del);
        return pf::View::make<pf::View>(pf::Rect{0, 0, 10, 10});
    }
};

// Collects direct children that are a T or derive from it, in subview order. It does not descend,
// unlike collectTexts, so callers pass the exact parent and may rely on the index of a result.
template <class T> std::vector<std::shared_ptr<T>> subviewsOf(const pf::View& v) {
    std::vector<std::shared_ptr<T>> out;
    for (const auto& s : v.subviews())
        if (auto t = std::dynamic_pointer_cast<T>(s))
            out.push_back(t);
    // Shared pointers are returned, so a popup can still be asked for its superview after the wall
    // has dropped it.
    return out;
}

// The texts of the labels anywhere under the view.
void collectTexts(const pf::View& v, std::vector<std::string>& out) {
    // Walks depth first, adding a label's text before going into its children. Labels count as
    // parents too, since the recursion runs for any subview.
    for (const auto& s : v.subviews()) {
        if (const auto l = std::dynamic_pointer_cast<pf::Label>(s))
            out.push_back(l->text());
        collectTexts(*s, out);
    }
}
// Snapshot of the label texts at the time of the call; later changes to the view do not show in
// it.
std::vector<std::string> texts(const pf::View& v) {
    std::vector<std::string> out;
    collectTexts(v, out);
    return out;
}
// Matches whole strings, so "earn 2" is not found in a list that holds "earn 25".
bool contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// A phone (320 x 480): header 52, footer 40, scroll view 428 high, video cell 240, icon rows 112.
class PlumoGameWallV2Test : public plumo::test::PlumoGameWallTestEnv {
protected:
    // The wall pictures and the model's offers have to be in place before a test calls open(),
    // because the wall's layout depends on both. The wall itself is not created here, which lets a
    // test change the device, language or network first.
    void SetUp() override {
        PlumoGameWallTestEnv::SetUp();
        pf::AudioSession::shared().resetForTests();
        // Its size decides the close button's frame: on a phone the 30 point picture plus 20 gives
        // a 50 x 50 button, at x 320 - 50 = 270.
        writeWallImage("plumo_btn_close", 30, 30, pf::Color::rgb(200, 0, 0));
        writeWallImage("plumo_footer", 100, 20, pf::Color::rgb(0, 0, 200));
        writeWallImage("plumo_btn_blank", 60, 30, pf::Color::rgb(0, 120, 200));
        window = pf::View::make<pf::Window>();
        host = pf::ViewController::make<pf::ViewController>();
        window->setRootViewController(host);
        window->makeKeyAndVisible();
        // The application is made active before any wall opens, so a later did-become-active
        // notification in a test is one the test itself posted.
        pf::Application::shared().becomeActive();
        owner = std::make_shared<GameWallV2Owner>();
        model = PlumoDefaultPublisher::sharedInstance().appOffersModel();
        // The default stock: offers x0 to x3, with a video cell and one icon row. Tests that need
        // a column long enough to scroll call offers() again with more of both.
        offers(4, {2, 1});
    }
    // Drops the fixture's references from the wall outwards, then restores the process-wide state
    // that tests change, so that a language, an offline network or an audio category does not leak
    // into the next test. The base class is torn down last, mirroring SetUp.
    void TearDown() override {
        wall.reset();
        host.reset();
        window.reset();
        pf::Locale::setPreferredLanguages({});
        pf::Reachability::setStandIn(pf::NetworkStatus::ReachableViaWiFi);
        // A static flag that opening a wall sets to true; without the reset the next test would
        // start with it already raised.
        PlumoGameWallOfferVideo::setGameWallContentReady(false);
        pf::AudioSession::shared().resetForTests();
        PlumoGameWallTestEnv::TearDown();
    }
    // n cross-promotion offers with videos worth 10 points, and the portrait layout.
    void offers(int n, std::vector<int> layout) {
        // Offer i gets the id "x" plus i and the priority i, so offers(4, ...) yields x0 to x3.
        // Tests refer to offers by these ids.
        nlohmann::json advertisers = nlohmann::json::array();
        for (int i = 0; i < n; ++i)
            advertisers.push_back({{"applicationId", "x" + std::to_string(i)},
                                   {"name", "Game"},
                                   {"priority", i},
                                   {"offerType", "CROSS_PROMO"},
                                   {"startURI", "x://start"},
                                   {"clickUrl", "https://127.0.0.1:9/click/x"},
                                   {"videoPrequalConfig",
                                    {{"videoUrl", "https://127.0.0.1:9/x.mp4"},
                                     {"creativeUrl", "https://127.0.0.1:9/x.png"},
                                     {"videoReward", 10}}}});
        // The configuration takes a pointer to this object, so it is a named local that outlives
        // the constructor call rather than a temporary.
        const nlohmann::json json = {{"enabled", true}, {"advertisers", advertisers}};
        std::optional<pf::Error> error;
        model->updateConfiguration(std::make_shared<PlumoPublisherConfiguration>(&json, 0, false, error), std::nullopt,
                                   false, false, nullptr);
        // A fatal assertion returns from this helper alone. The layout below is then not set, and
        // the calling test carries on with its failure recorded.
        ASSERT_FALSE(error);
        // Set after the configuration, so both are complete when a wall next reads the model. A
        // second call to offers() replaces the layout as well as the offers.
        model->setGwLayout({{0, layout}});
    }
    // The publisher enabled with a configuration converting points at the rate.
    static void enablePublisher(double exchangeRate) {
        // The rate turns a video's 10 points into the amount the tutorial shows: at 2.5 the text
        // says 25. The cap of 100 is above the amounts used here.
        const nlohmann::json json = {{"enabled", true}, {"exchangeRate", exchangeRate}, {"maxCappedAmount", 100}};
        std::optional<pf::Error> error;
        auto& publisher = PlumoDefaultPublisher::sharedInstance();
        publisher.setConfiguration(std::make_shared<PlumoPublisherConfiguration>(&json, 0, false, error));
        // The configuration goes in first, so the publisher already has its rate by the time it is
        // switched on.
        publisher.changeEnabled(true);
    }
    std::shared_ptr<PlumoGameWallV2> open(bool scrollToLastState = false) {
        // Replaces the fixture's reference to any earlier wall. A test that opens several walls in
        // turn dismisses the one before first, because the host presents one at a time.
        wall = PlumoGameWallV2::initWithDelegateAndScrollToLastState(owner, scrollToLastState);
        host->presentViewController(wall, false);
        // Lets the turn pass in which the wall builds its content; before it, offers() is still
        // null.
        runFor(0.01);
        return wall;
    }
    // Moves the content without animation, so the effects of scrolling can be checked on the next
    // line. The content must be tall enough for the offset, which is why scrolling tests stock
    // more offers.
    void scrollTo(double y) { wall->contentScroll()->setContentOffset({0, y}); }
    // Sends without a sender object. The info is JSON, and its default of nullptr becomes a JSON
    // null.
    static void post(const char* name, const nlohmann::json& info = nullptr) {
        pf::NotificationCenter::defaultCenter().post(name, nullptr, info);
    }
    // A tap in window coordinates, lifted after 0.05 s. Points taken from a subview have to be
    // converted to the window first.
    void touch(pf::Point p) {
        window->sendTouch(1, pf::TouchPhase::Began, p, 0);
        window->sendTouch(1, pf::TouchPhase::Ended, p, 0.05);
    }
    // One of the host's own games rather than a store app. State 2 counts as installed and state 0
    // as not installed, which decides whether a tap works offline.
    static std::shared_ptr<PlumoAppOffer> innerApp(unsigned state, bool locked) {
        auto o = std::make_shared<PlumoAppOffer>();
        o->ident = "inner";
        o->innerApp = true;
        o->state = state;
        o->locked = locked;
        return o;
    }

    // Videos play from scripted media (no decoder, no network); the other addresses are a closed
    // loopback port.
    plumo::test::ScriptedVideoMedias medias;
    std::shared_ptr<pf::Window> window;
    std::shared_ptr<pf::ViewController> host;
    std::shared_ptr<GameWallV2Owner> owner;
    std::shared_ptr<PlumoAppOffersModel> model;
    // Keeps the wall alive after it is closed or dismissed, so tests can still question it. Tests
    // about its release have to reset this reference as well.
    std::shared_ptr<PlumoGameWallV2> wall;
};

// Spells out what open() does, because it has to look at the wall between presenting it and the
// first run-loop turn.
TEST_F(PlumoGameWallV2Test, OpensWithHeaderAndFooterAndBuildsItsContentOnTheNextTurn) {
    wall = PlumoGameWallV2::initWithDelegateAndScrollToLastState(owner, false);
    host->presentViewController(wall, false);
    EXPECT_FALSE(wall->offers()) << "the content comes a turn later";
    runFor(0.01);

    EXPECT_NE(dynamic_cast<PlumoGameWallScreenMark*>(wall.get()), nullptr) << "banners know they are over the wall";
    EXPECT_TRUE(wall->isWallVisible());
    EXPECT_TRUE(pf::Application::shared().isStatusBarHidden());
    const auto& root = wall->view()->subviews();
    ASSERT_EQ(root.size(), 3u);
    EXPECT_EQ(root[0], wall->backgroundView());
    EXPECT_EQ(root[1], wall->contentScroll());
    EXPECT_EQ(root[2], wall->header());
    // Header and scroll view share the 480 points of screen height: 52 for the header leaves 428,
    // starting at y 52.
    EXPECT_EQ(wall->header()->frame(), (pf::Rect{0, 0, 320, 52}));
    EXPECT_EQ(wall->contentScroll()->frame(), (pf::Rect{0, 52, 320, 428}));
    EXPECT_EQ(wall->titleLabel()->text(), "GAMES");
    EXPECT_EQ(wall->titleLabel()->frame().origin.x, 10);
    EXPECT_EQ(wall->closeButton()->frame(), (pf::Rect{270, 1, 50, 50})) << "phone: flush right, image + 20";

    ASSERT_TRUE(wall->offers());
    EXPECT_EQ(wall->offers()->superview(), wall->contentScroll());
    ASSERT_TRUE(wall->offers()->offerVideoButton());
    EXPECT_TRUE(PlumoGameWallOfferVideo::gameWallContentReady());
    // The video cell and one icon row: with the footer taller than the visible 428.
    const double column = wall->offers()->frame().size.height;
    // A precondition for the sizes below: only when column and footer together exceed 428 is the
    // content height their plain sum. A shorter column would be stretched to 428.
    ASSERT_GT(column + 40, 428);
    EXPECT_EQ(wall->contentScroll()->contentSize(), (pf::Size{320, column + 40}));
    EXPECT_EQ(wall->footer()->superview(), wall->contentScroll());
    EXPECT_EQ(wall->footer()->frame(), (pf::Rect{0, column, 320, 40}));
    EXPECT_FALSE(wall->footer()->isHidden());
}

// The tablet values are checked against the reported screen size instead of fixed numbers. Header,
// footer and title inset are twice those of the phone: 104, 80 and 20.
TEST_F(PlumoGameWallV2Test, TheTabletTakesItsOwnHeaderFooterAndCloseButton) {
    pf::Device::setProfile(pf::DeviceProfile::Tablet);
    // The tablet picks the "@2x" picture, so its 60 points set the button size in place of the 30
    // point picture written in SetUp.
    writeWallImage("plumo_btn_close@2x", 60, 60, pf::Color::rgb(200, 0, 0));
    open();
    const double w = wall->screenWidth(), h = wall->screenHeight();
    // The frames below assume portrait; on a landscape screen the comparison would test another
    // layout.
    ASSERT_LT(w, h);
    EXPECT_EQ(wall->header()->frame(), (pf::Rect{0, 0, w, 104}));
    EXPECT_EQ(wall->contentScroll()->frame(), (pf::Rect{0, 104, w, h - 104}));
    EXPECT_EQ(wall->titleLabel()->frame().origin.x, 20);
    // Left edge: 20 inside the right edge and 60 wide makes w - 80. Top: centred in the 104 point
    // header, (104 - 60) / 2 = 22.
    EXPECT_EQ(wall->closeButton()->frame(), (pf::Rect{w - 80, 22, 60, 60})) << "20 inside the edge, image size";
    EXPECT_EQ(wall->footer()->frame().size.height, 80);
    EXPECT_EQ(wall->footer()->frame().maxY(), wall->contentScroll()->contentSize().height);
}

// The language has to be set before opening, and the footer stays in the tree as a hidden view
// rather than being left out.
TEST_F(PlumoGameWallV2Test, SimplifiedChineseHidesTheFooter) {
    pf::Locale::setPreferredLanguages({"zh-Hans"});
    open();
    EXPECT_TRUE(wall->footer()->isHidden());
}

TEST_F(PlumoGameWallV2Test, ScrollContentFollowsTheColumnWithTheFooterAtItsBottom) {
    open();
    // The content is column plus footer, at least the visible 428 and cut to a whole point. 100 +
    // 40 = 140 is raised to 428, 388 + 40 fits exactly, 389.5 + 40 = 429.5 becomes 429, and 600 +
    // 40 gives 640.
    const struct { double column, content; } cases[] = {{100, 428}, {388, 428}, {389.5, 429}, {600, 640}};
    for (const auto& c : cases) {
        // Called directly with a made-up column frame, so the arithmetic is tested without
        // building columns of these heights.
        wall->contentScrollShouldAnimateToButtonViewSize({0, 0, 320, c.column});
        EXPECT_EQ(wall->contentScroll()->contentSize().height, c.content) << c.column;
        // The footer is pinned to the bottom of the content, not to the end of the column: a
        // column of 100 leaves it at 388, with a gap above it.
        EXPECT_EQ(wall->footer()->frame().origin.y, c.content - 40) << c.column;
    }
    // A watched-offer row added to the column grows the content with it.
    const double column = wall->offers()->frame().size.height;
    // Goes through the column's own growth instead of the direct call above, which shows that the
    // column reports its new size to the wall. A watched row is 68 high.
    wall->offers()->watchedOfferAdded();
    ASSERT_EQ(wall->offers()->frame().size.height, column + 68);
    EXPECT_EQ(wall->contentScroll()->contentSize().height, column + 68 + 40);
    EXPECT_EQ(wall->footer()->frame().origin.y, column + 68);
}

// Twelve offers in five rows make the content tall enough for offsets up to 200. The pause flag is
// checked on both sides of the threshold and again on the way back.
TEST_F(PlumoGameWallV2Test, ScrollingTheVideoOutOfSightPausesOnceAndBackResumes) {
    offers(12, {2, 1, 1, 1, 1});
    open();
    // The shown header contributes 50 to the reference line; with it hidden the threshold of 140
    // would not hold.
    ASSERT_TRUE(wall->offers()->offerVideoButton()->isHeaderShown());
    // Reference line: 0 above the video + 50 (header shown) + 90 = 140.
    scrollTo(140);
    EXPECT_FALSE(wall->halfOfVideoIsInvisible()) << "the line on the band's edge counts as visible";
    EXPECT_FALSE(wall->isAlreadyPaused());
    // One point past the line is enough: 141 > 140 hides the video's reference point and pauses
    // it.
    scrollTo(141);
    EXPECT_TRUE(wall->halfOfVideoIsInvisible());
    EXPECT_TRUE(wall->isAlreadyPaused());
    // Scrolling on while the video is already out of sight leaves the flag set, which is what
    // keeps the pause from being repeated.
    scrollTo(200);
    EXPECT_TRUE(wall->isAlreadyPaused());
    // The flag falls again only when the reference line is back in view, so a later scroll out of
    // sight can pause once more.
    scrollTo(10);
    EXPECT_FALSE(wall->halfOfVideoIsInvisible());
    EXPECT_FALSE(wall->isAlreadyPaused());
}

TEST_F(PlumoGameWallV2Test, AnXPromoIconPlaysInTheVideoCellAndTheVideoIsScrolledBackIntoView) {
    offers(12, {2, 1, 1, 1, 1});
    open();
    const auto cell = wall->offers()->offerVideoButton();
    // The cell must start on another offer, otherwise the switch to x3 below would prove nothing.
    ASSERT_NE(cell->primaryOffer()->ident, "x3");
    // A fresh offer carrying nothing but an id, so the id x3 alone has to lead the wall to the
    // video that plays.
    auto icon = std::make_shared<PlumoAppOffer>();
    icon->ident = "x3";
    wall->xPromoOfferClicked(icon);
    EXPECT_EQ(cell->primaryOffer()->ident, "x3");

    // The video cell sits at the top of the column: from further down the wall scrolls back to it.
    ASSERT_EQ(wall->offers()->framesAboveVideoHeight(), 0);
    scrollTo(300);
    // Confirms that the offset was not cut short by the content size before the scroll back is
    // tested.
    ASSERT_EQ(wall->contentScroll()->contentOffset().y, 300);
    wall->scrollViewShouldScrollToSeeVideo();
    // The offset is read after a second has run, which leaves time for an animated scroll to
    // arrive.
    runFor(1);
    EXPECT_EQ(wall->contentScroll()->contentOffset().y, 0);
}

// Opens, scrolls, closes and dismisses four walls in turn, reading the stored offset after each
// close. The last case leaves its value in the defaults for the reopening at the end, so the order
// of cases matters.
TEST_F(PlumoGameWallV2Test, CloseSavesTheOffsetBelowTheVideoCellAndTheOwnerCloses) {
    offers(15, {2, 1, 1, 1, 1, 1});
    // Offsets past the video cell's height; scroll-to-last-state saves the offset as it is.
    const struct {
        bool scrollToLastState;
        // With a cell 240 high, offsets 190 and 240.5 are stored as 0 and 241.5 as 1.5: the cell's
        // height is taken off, and a remainder of 0.5 or less does not count. A saved value of -1
        // is a marker for the full offset, here 240, because the cell's height is known only after
        // opening.
        double pastCell, saved;
    } cases[] = {{false, -50, 0}, {false, 0.5, 0}, {false, 1.5, 1.5}, {true, 0, -1}};
    for (const auto& c : cases) {
        open(c.scrollToLastState);
        const double cell = wall->offers()->offerVideoButton()->frame().size.height;
        scrollTo(cell + c.pastCell);
        // Guards against clamping: if the content were too short for the offset, the saved value
        // would be measured from the wrong place.
        ASSERT_EQ(wall->contentScroll()->contentOffset().y, cell + c.pastCell);
        wall->closeOfferwall();
        EXPECT_DOUBLE_EQ(pf::UserDefaults::standard().doubleForKey(PlumoGameWallV2::kScrollViewContentOffsetKey),
                         c.saved < 0 ? cell : c.saved)
            << c.pastCell;
        // closeOfferwall saves the offset and tells the owner; since this owner only counts, the
        // host has to take the wall down before the next one opens.
        host->dismissViewControllerAnimated(false);
        runFor(0.01);
    }
    EXPECT_EQ(owner->closes, 4);
    // Reopening at the last state scrolls to what was saved.
    open(true);
    EXPECT_EQ(wall->contentScroll()->contentOffset().y, wall->offers()->offerVideoButton()->frame().size.height);
}

// Calls the listener directly with false, then goes through the model with true, before and after
// closing. The object identity of offers() shows whether the content was rebuilt.
TEST_F(PlumoGameWallV2Test, TheWallHearsTheOffersModelOnlyWhileOpen) {
    open();
    const auto first = wall->offers();
    wall->onAppOffersConnected(false);
    EXPECT_EQ(wall->offers(), first);
    model->fireAppOffersModelConnectedChanged(true);
    EXPECT_NE(wall->offers(), first) << "a newly connected app rebuilds the content";
    // The replaced content must leave the scroll view, otherwise two columns would lie on top of
    // each other. The local reference keeps it alive for this check.
    EXPECT_EQ(first->superview(), nullptr);
    const auto second = wall->offers();
    wall->closeOfferwall();
    // The wall object still exists here, so an unchanged offers() means that closing ended the
    // subscription, not that the wall was gone.
    model->fireAppOffersModelConnectedChanged(true);
    EXPECT_EQ(wall->offers(), second);
}

// Two conditions are combined: whether the wall is visible and whether the store is in front.
// Becoming active is handled at once on a visible wall and is otherwise remembered in
// pendingActivate.
TEST_F(PlumoGameWallV2Test, BecomingActiveWaitsForTheWallAndTheStore) {
    open();
    wall->appStoreRedirectionStart();
    post(pf::Application::kDidBecomeActiveNotification);
    EXPECT_FALSE(wall->pendingActivate()) << "visible: handled now, the store overlay keeps the video paused";
    EXPECT_TRUE(wall->appStoreOverlayIsShown());

    // A screen over the wall: it is not visible, so becoming active waits for the store's end.
    wall->presentViewController(pf::ViewController::make<pf::ViewController>(), false);
    runFor(0.01);
    EXPECT_FALSE(wall->isWallVisible());
    post(pf::Application::kDidBecomeActiveNotification);
    EXPECT_TRUE(wall->pendingActivate());
    // The cover goes first, so the wall is visible again when the store reports its end. That
    // report then finds the pending activation and clears it along with the overlay flag.
    wall->dismissViewControllerAnimated(false);
    runFor(0.01);
    ASSERT_TRUE(wall->isWallVisible());
    wall->appStoreRedirectionFinished();
    EXPECT_FALSE(wall->pendingActivate());
    EXPECT_FALSE(wall->appStoreOverlayIsShown());
}

// The wall borrows the process-wide audio session. The test sets a category as the host would, and
// follows it through opening, being covered, dismissal and a wall that is never shown.
TEST_F(PlumoGameWallV2Test, TheHostsAudioCategoryComesBackWhenTheWallIsDismissed) {
    auto& session = pf::AudioSession::shared();
    session.initialize(nullptr, nullptr);
    // Set before the wall is made, since the category found at that time is the one to be given
    // back.
    ASSERT_EQ(session.setCategory(pf::AudioSession::Category::PlayAndRecord), pf::kAudioNoError);
    // Reads the session afresh on each call; the category comes back through an out parameter.
    const auto category = [&session] {
        pf::AudioSession::Category c;
        session.getCategory(c);
        return c;
    };
    open();
    EXPECT_EQ(category(), pf::AudioSession::Category::SoloAmbientSound);
    EXPECT_TRUE(session.isActive());
    // Covered by a screen of its own, the wall is still open.
    wall->presentViewController(pf::ViewController::make<pf::ViewController>(), false);
    runFor(0.01);
    wall->dismissViewControllerAnimated(false);
    runFor(0.01);
    // Being covered makes the wall disappear and reappear like a dismissal would, so this shows
    // that the category is not given back merely because the wall is out of view.
    EXPECT_EQ(category(), pf::AudioSession::Category::SoloAmbientSound);

    host->dismissViewControllerAnimated(false);
    runFor(0.01);
    EXPECT_EQ(category(), pf::AudioSession::Category::PlayAndRecord) << "the microphone listening keeps working";

    // A wall that is made and dropped without being shown gives the category back too.
    session.setCategory(pf::AudioSession::Category::MediaPlayback);
    PlumoGameWallV2::initWithDelegateAndScrollToLastState(owner, false).reset();
    EXPECT_EQ(category(), pf::AudioSession::Category::MediaPlayback);
}

// Taps go straight to appOfferClicked, and the listener's record shows which of them reached the
// host. Installed and missing games are tried offline, then a locked one online.
TEST_F(PlumoGameWallV2Test, OfflineTapsReachOnlyConnectedOffersAndLockedGamesShowTheirPopup) {
    std::vector<std::pair<std::string, bool>> started;
    // Each start appends one entry, so the size of the vector tells whether a tap got through and
    // its last entry what the host was told.
    PlumoDefaultPublisher::sharedInstance().setOnInnerAppStartListener(
        [&started](const std::string& id, bool locked) { started.emplace_back(id, locked); });
    open();

    pf::Reachability::setStandIn(pf::NetworkStatus::NotReachable);
    wall->appOfferClicked(innerApp(2, false));
    EXPECT_EQ(started.size(), 1u) << "an installed app opens offline";
    EXPECT_FALSE(wall->overlayNoConnection());

    wall->appOfferClicked(innerApp(0, false));
    // Still one entry: the tap was answered with the overlay and did not reach the host.
    EXPECT_EQ(started.size(), 1u);
    ASSERT_TRUE(wall->overlayNoConnection());
    EXPECT_EQ(wall->overlayNoConnection()->superview(), wall->view());
    EXPECT_TRUE(contains(texts(*wall->overlayNoConnection()), "No internet connection"));
    EXPECT_EQ(wall->overlayNoConnection()->frame(), (pf::Rect{0, 0, 320, 480}));

    // A touch in the OK button's enlarged margin (5 points on a phone) closes it.
    const auto buttons = subviewsOf<pf::Button>(*wall->overlayNoConnection());
    // The order matters for the next line: the enlarged touch area comes first and the visible OK
    // button second.
    ASSERT_EQ(buttons.size(), 2u);
    const pf::Rect area = buttons[0]->frame(), ok = buttons[1]->frame();
    EXPECT_EQ(area.minX(), ok.minX() - 5);
    // 5 points on each side add up to 10 in height.
    EXPECT_EQ(area.size.height, ok.size.height + 10);
    // Two points inside the area's corner is still three points short of the OK button's own edge,
    // so the tap can only land in the margin. The window expects its own coordinates, hence the
    // conversion with no target view.
    touch(wall->overlayNoConnection()->convertPointToView({area.minX() + 2, area.minY() + 2}, nullptr));
    EXPECT_EQ(wall->overlayNoConnection()->superview(), nullptr);

    pf::Reachability::setStandIn(pf::NetworkStatus::ReachableViaWiFi);
    wall->appOfferClicked(innerApp(0, true));
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started.back(), (std::pair<std::string, bool>{"inner", true})) << "the host hears the locked flag";
    EXPECT_TRUE(wall->lockedBubbleShown());
    EXPECT_FALSE(wall->appStoreOverlayIsShown()) << "no store for the host's own games";
    const auto locked = subviewsOf<PlumoGameWallLocked>(*wall->view());
    ASSERT_EQ(locked.size(), 1u);
    locked[0]->hideLockedView();
    // The popup leaves after a short delay, not at the call, so the flag and superview are read
    // 0.2 s later.
    runFor(0.2);
    EXPECT_FALSE(wall->lockedBubbleShown());
    EXPECT_EQ(locked[0]->superview(), nullptr);
}

TEST_F(PlumoGameWallV2Test, TutorialShowsTheVideoRewardOnceAndNeverAfterItsOk) {
    // In order: the app's bundle gains the localisation a case names.
    const struct {
        // A video worth 10 points shows 25 at a rate of 2.5. At a rate of 0 the text still
        // promises 1, not 0.
        double rate;
        const char* language;
        const char* appLocalization;
        const char* earn;
    } cases[] = {{2.5, "en", "en", "earn 25"},
                 {0, "en", nullptr, "earn 1"},
                 {2.5, "ar", nullptr, "earn 25"}, // an Arabic user of an app in English only
                 {2.5, "ar", "ar", "25earn %d"}};
    for (const auto& c : cases) {
        // Makes the tutorial due for each case, whatever the round before left in the defaults.
        pf::UserDefaults::standard().removeObjectForKey(PlumoGameWallV2::kTutorialAlreadyShownKey);
        pf::Locale::setPreferredLanguages({c.language});
        // Added bundles stay for the later rounds. That is why the Arabic case without its
        // localisation has to come before the one with it.
        if (c.appLocalization)
            addAppLocalization(c.appLocalization);
        enablePublisher(c.rate);
        open();
        ASSERT_TRUE(wall->tutorialPopupView()) << c.earn;
        EXPECT_EQ(wall->tutorialPopupView()->superview(), wall->view());
        const auto shown = texts(*wall->tutorialPopupView());
        EXPECT_TRUE(contains(shown, "Watch videos and"));
        EXPECT_TRUE(contains(shown, c.earn)) << c.earn;
        EXPECT_TRUE(contains(shown, " in "));
        host->dismissViewControllerAnimated(false);
        runFor(0.01);
    }
    // Leaving without OK shows it again; after OK never again.
    open();
    ASSERT_TRUE(wall->tutorialPopupView());
    // Acts as the popup's OK: it takes the popup away and records that it was shown. The wall
    // keeps its reference, so the detached popup can still be examined.
    wall->hideTutorialView();
    EXPECT_EQ(wall->tutorialPopupView()->superview(), nullptr);
    host->dismissViewControllerAnimated(false);
    runFor(0.01);
    open();
    EXPECT_FALSE(wall->tutorialPopupView());
}

// The app's bundle ships what the wall reads beyond its host's pictures: the currency coin and the
// host's icon of the tutorial's "earn N (coin) in (icon)", and the icons' mask.
TEST_F(PlumoGameWallV2Test, TheAppsBundleGivesTheTutorialItsCoinAndIconAndTheIconsTheirMask) {
    // Uses the generated app bundle in place of the fixture's own, so the test is about the
    // shipped pictures. It is skipped where that bundle has not been generated.
    const std::string built = pf::Sandbox::buildBundlePath();
    if (!pf::fileExists(pf::joinPath(built, "Info.plist")))
        GTEST_SKIP() << "the bundle in " << built << " has not been generated";
    const std::string previous = pf::Sandbox::bundlePath();
    pf::Sandbox::setBundlePath(built);
    // The mask is cached, so it is dropped after the path changes to make the wall load it from
    // the new bundle, and again at the end so that it does not outlive this test.
    PlumoImageView::resetMaskForTests();
    enablePublisher(2.5);
    open();
    ASSERT_TRUE(wall->tutorialPopupView());
    // The pictures in the popup's panel (the panel's own stretched background is the host's).
    std::vector<std::shared_ptr<pf::ImageView>> pictures;
    // Held in a std::function because the lambda calls itself, which a plain auto lambda could not
    // do by name.
    const std::function<void(const pf::View&)> collect = [&](const pf::View& v) {
        for (const auto& s : v.subviews()) {
            // A stretched picture is left out of the list, yet its children are still visited
            // below.
            if (auto picture = std::dynamic_pointer_cast<pf::ImageView>(s);
                picture && !std::dynamic_pointer_cast<pf::ResizableImageView>(s))
                pictures.push_back(picture);
            collect(*s);
        }
    };
    collect(*wall->tutorialPopupView());
    ASSERT_EQ(pictures.size(), 2u) << "the coin and the icon";
    for (const auto& picture : pictures)
        EXPECT_TRUE(picture->image()) << "a picture of the tutorial shows nothing";
    EXPECT_TRUE(PlumoImageView::maskImage());
    host->dismissViewControllerAnimated(false);
    runFor(0.01);
    PlumoImageView::resetMaskForTests();
    pf::Sandbox::setBundlePath(previous);
}

// The tutorial's app icon is the host's own "Icon.png" as the platform names it, not a wall image
// with tablet variants (the "_ipad" or, on a screen at scale 1, the "@2x" picture).
TEST_F(PlumoGameWallV2Test, TheTutorialsAppIconIsTheHostsOwnIcon) {
    // The assertion inside returns from the lambda only, so a failed write is reported while the
    // test goes on.
    const auto write = [](const std::string& name, int side, pf::Color color) {
        const auto png = pf::Image::filled(side, side, color)->pngData();
        ASSERT_TRUE(pf::writeFileAtomically(pf::joinPath(pf::Sandbox::bundlePath(), name), png));
    };
    // Three candidates that can be told apart: the right one is red and 8 wide, "@2x" is blue and
    // 16 wide, "_ipad" is green and 8 wide. The width rules out the second and the red channel the
    // third.
    write("Icon.png", 8, pf::Color::rgb(255, 0, 0));
    write("Icon@2x.png", 16, pf::Color::rgb(0, 0, 255));
    write("Icon_ipad.png", 8, pf::Color::rgb(0, 255, 0));
    pf::Device::setProfile(pf::DeviceProfile::Tablet);
    // The case needs a tablet at scale 1, where wall images would take their "_ipad" or "@2x"
    // variant.
    ASSERT_FALSE(pf::Device::isRetina());
    enablePublisher(2.5);
    open();
    ASSERT_TRUE(wall->tutorialPopupView());
    // The panel is the popup's first subview, and the icon is one of its direct children, which is
    // as far as subviewsOf looks.
    const auto panel = wall->tutorialPopupView()->subviews().front();
    const auto icons = subviewsOf<PlumoImageView>(*panel);
    ASSERT_EQ(icons.size(), 1u);
    ASSERT_TRUE(icons[0]->imgView() && icons[0]->imgView()->image());
    const auto& image = *icons[0]->imgView()->image();
    EXPECT_EQ(image.pixelWidth(), 8);
    // Colour channels run from 0 to 1, so pure red reads as 1.0; the tolerance allows for encoding
    // to PNG and back.
    EXPECT_NEAR(image.pixelColor(0, 0).r, 1.0, 0.01);
}

// Writes translations that hold stray format specifiers and checks that the amount replaces %d
// while the rest is shown letter by letter. Passing such a text to a printf-style call would read
// arguments that were not given.
TEST_F(PlumoGameWallV2Test, TranslatedTutorialFormatsTakeTheAmountAndNothingElse) {
    writeBundleStrings("PlumoGWResources.bundle", "fr", R"("earn %d" = "gagnez %d %s %n %@";)");
    // The amount is filled in here too, although " in " has no %d in English. The strings are
    // written for "zh" and asked for as "zh-Hans".
    writeBundleStrings("PlumoGWResources.bundle", "zh", R"(" in " = " %d %s %n";)");
    enablePublisher(2.5);
    const struct {
        const char* language;
        const char* shown;
    } cases[] = {{"fr", "gagnez 25 %s %n %@"}, {"zh-Hans", " 25 %s %n"}};
    for (const auto& c : cases) {
        pf::UserDefaults::standard().removeObjectForKey(PlumoGameWallV2::kTutorialAlreadyShownKey);
        pf::Locale::setPreferredLanguages({c.language});
        addAppLocalization(c.language);
        open();
        ASSERT_TRUE(wall->tutorialPopupView()) << c.language;
        EXPECT_TRUE(contains(texts(*wall->tutorialPopupView()), c.shown)) << c.language;
        host->dismissViewControllerAnimated(false);
        runFor(0.01);
    }
    // The strings written above are cached; clearing them keeps these odd translations out of the
    // tests that follow.
    pf::LocalizedStrings::clearCache();
}

// The layout follows the language the app runs in: the user's first language only where the app's
// bundle has it, else the first it has of the others, else English.
TEST_F(PlumoGameWallV2Test, TutorialLinesFollowTheLanguage) {
    enablePublisher(2.5);
    // What the second line holds, left to right: E earn text, C coin, I " in ", A app icon, N amount.
    // In order: the app's bundle gains the localisation a case names.
    const struct {
        // The user's preferences in order. With {"fr", "ko"} and no French in the bundle, the app
        // runs in Korean, because an earlier case has already added it.
        std::vector<std::string> languages;
        const char* appLocalization;
        const char* layout; // the language the app runs in
        const char* line2;
        const char* line3;
        bool tablet = false;
    } cases[] = {{{"en"}, "en", "en", "ECIA", ""},
                 {{"ja"}, nullptr, "en", "ECIA", ""},
                 {{"ar"}, nullptr, "en", "ECIA", ""},
                 {{"ko"}, "ko", "ko", "AECI", ""},
                 {{"fr", "ko"}, nullptr, "ko", "AECI", ""},
                 {{"ar"}, "ar", "ar", "AECI", ""},
                 {{"ja"}, "ja", "ja", "AECI", ""},
                 {{"ja-JP"}, nullptr, "ja", "AEC", "I", true},
                 {{"zh-Hans"}, "zh-Hans", "zh-Hans", "EAIC", ""},
                 {{"tr"}, "tr", "tr", "AE", "NCI"}};
    for (const auto& c : cases) {
        const std::string language = c.languages.front();
        // Set for every case, as the one tablet case would otherwise change the layout of those
        // after it.
        pf::Device::setProfile(c.tablet ? pf::DeviceProfile::Tablet : pf::DeviceProfile::Phone);
        pf::UserDefaults::standard().removeObjectForKey(PlumoGameWallV2::kTutorialAlreadyShownKey);
        pf::Locale::setPreferredLanguages(c.languages);
        if (c.appLocalization)
            addAppLocalization(c.appLocalization);
        open();
        ASSERT_TRUE(wall->tutorialPopupView()) << language;
        const auto panel = wall->tutorialPopupView()->subviews().front();
        // The first line's label is found by its text and serves as the origin: the other lines
        // are measured from its centre.
        std::shared_ptr<pf::View> title;
        for (const auto& v : panel->subviews())
            if (const auto l = std::dynamic_pointer_cast<pf::Label>(v); l && l->text() == "Watch videos and")
                title = v;
        ASSERT_TRUE(title);
        // The height of the first line is the unit for everything below: pieces are this high and
        // lines this far apart.
        const double side = title->frame().size.height;
        std::vector<std::pair<double, char>> line2, line3;
        for (const auto& v : panel->subviews()) {
            char kind = 0;
            // The app icon's type is tested before the general image type, so a PlumoImageView is
            // counted as A and not as the coin. Labels with other texts get no letter.
            if (const auto l = std::dynamic_pointer_cast<pf::Label>(v))
                kind = l->text() == "earn 25" || l->text() == "25earn %d" ? 'E'
                       : l->text() == " in "                              ? 'I'
                       : l->text() == "25"                                ? 'N'
                                                                          : 0;
            else if (std::dynamic_pointer_cast<PlumoImageView>(v))
                kind = 'A';
            else if (std::dynamic_pointer_cast<pf::ImageView>(v))
                kind = 'C';
            // Skips the first line itself and whatever else the panel holds, so it does not end up
            // among the pieces of line three.
            if (!kind)
                continue;
            EXPECT_EQ(v->frame().size.height, side) << language << " " << kind;
            const double y = v->center().y - title->center().y;
            (std::abs(y - side) < 1e-6 ? line2 : line3).emplace_back(v->frame().minX(), kind);
        }
        // Pairs sort by their first member, the left edge, so the letters come out as they are
        // read from left to right.
        std::sort(line2.begin(), line2.end());
        std::sort(line3.begin(), line3.end());
        std::string got2, got3;
        for (const auto& [x, k] : line2)
            got2 += k;
        for (const auto& [x, k] : line3)
            got3 += k;
        EXPECT_EQ(got2, c.line2) << language;
        EXPECT_EQ(got3, c.line3) << language;
        // The line is centred in the popup as if the gap after the icon (ko, ar) were not there.
        const double width = panel->frame().size.width;
        const std::string lang = c.layout;
        // In Korean and Arabic the line starts with the icon and carries a gap of a tenth of the
        // line height; at a height of 20 that is 2 points.
        const double gap = lang == "ko" || lang == "ar" ? 0.1 * side : 0;
        // Japanese lines are left out of this centring check.
        if (lang != "ja") {
            double right = 0;
            for (const auto& v : panel->subviews())
                if (std::abs(v->center().y - title->center().y - side) < 1e-6)
                    right = std::max(right, v->frame().maxX());
            // Left margin less the gap equals right margin. With a gap of 2, a right margin of 30
            // means that the first piece starts at 32.
            EXPECT_NEAR(line2.front().first - gap, width - right, 1e-6) << language;
        }
        if (c.tablet)
            for (const auto& v : panel->subviews())
                if (std::abs(v->center().y - title->center().y - 2 * side) < 1e-6) {
                    EXPECT_NEAR(v->center().x, width / 2, 1e-6) << "ja on a tablet: the third line is centred";
                }
        host->dismissViewControllerAnimated(false);
        runFor(0.01);
    }
}

// Takes the conditions away one at a time: first no enabled publisher, then an enabled one without
// a network. Neither attempt may use up the tutorial.
TEST_F(PlumoGameWallV2Test, TutorialNeedsAnEnabledPublisherWithVideoRewardsAndAds) {
    open();
    EXPECT_FALSE(wall->tutorialPopupView()) << "publisher not enabled";
    host->dismissViewControllerAnimated(false);
    runFor(0.01);

    enablePublisher(1);
    pf::Reachability::setStandIn(pf::NetworkStatus::NotReachable);
    open();
    EXPECT_TRUE(wall->disableAds());
    EXPECT_FALSE(wall->tutorialPopupView()) << "offline: no ads, no tutorial, and it stays due";
    EXPECT_FALSE(pf::UserDefaults::standard().objectForKey(PlumoGameWallV2::kTutorialAlreadyShownKey));
}

// The counterpart of the offline case above: here the model itself turns ads off, and the tutorial
// is marked as shown although no popup appeared.
TEST_F(PlumoGameWallV2Test, AdsDisabledByTheModelMarkTheTutorialShownWithoutShowingIt) {
    enablePublisher(1);
    const nlohmann::json json = {{"enabled", true}, {"advertisers", nlohmann::json::array()}};
    std::optional<pf::Error> error;
    model->updateConfiguration(std::make_shared<PlumoPublisherConfiguration>(&json, 0, false, error), std::nullopt,
                               false, true, nullptr);
    // Video rewards are switched on explicitly, so their absence cannot be what suppresses the
    // tutorial.
    model->setVideoRewards(true);
    open();
    EXPECT_TRUE(wall->disableAds());
    EXPECT_TRUE(wall->disableTutorial());
    EXPECT_FALSE(wall->tutorialPopupView());
    EXPECT_TRUE(pf::UserDefaults::standard().objectForKey(PlumoGameWallV2::kTutorialAlreadyShownKey));
}

// Relies on subview order: the last reward is added last and lies on top, and it alone carries the
// wall as its parent delegate. One notice to the wall therefore covers the whole stack.
TEST_F(PlumoGameWallV2Test, RewardPopupsStackWithFallingDelaysAndOnlyTheLastTellsTheWall) {
    open();
    auto reward = [](std::uint32_t coins) {
        return std::make_shared<PlumoReward>(coins, coins, "x0", PlumoReward::Texts{}, false, 7);
    };
    wall->showRewardsWithFactor(std::vector{reward(1), reward(2), reward(3)}, 1.0f);
    const auto popups = subviewsOf<PlumoGameWallReward>(*wall->view());
    ASSERT_EQ(popups.size(), 3u);
    EXPECT_EQ(popups[0]->parentDel(), nullptr);
    EXPECT_EQ(popups[1]->parentDel(), nullptr);
    EXPECT_EQ(popups[2]->parentDel(), static_cast<PlumoGameWallPopupsDelegate*>(wall.get()));
    EXPECT_TRUE(wall->rewardBubbleShown());
    // Delay factors 3, 2, 1: the last closes first, after 10 s, and only then does the wall hear it.
    runFor(10.5);
    EXPECT_EQ(popups[2]->superview(), nullptr);
    EXPECT_NE(popups[1]->superview(), nullptr);
    // The flag falls with the top popup, even though the two beneath it are still on the wall.
    EXPECT_FALSE(wall->rewardBubbleShown());
    // Brings the clock to 30.5 s, past the first popup's 3 x 10 s.
    runFor(20);
    EXPECT_EQ(popups[0]->superview(), nullptr);

    // An empty list must leave the flag down, since no popup would exist to lower it again.
    wall->showRewardsWithFactor(std::vector<std::shared_ptr<PlumoReward>>{}, 1.0f);
    EXPECT_FALSE(wall->rewardBubbleShown());
    owner->customRewards = true;
    // The owner now supplies a view, so no popup of the wall's own may appear; the earlier ones
    // have all closed by this time.
    wall->showRewardWithFactor(reward(5), 2.0f);
    ASSERT_EQ(owner->customRewardDelegates.size(), 1u);
    EXPECT_EQ(owner->customRewardDelegates[0], static_cast<PlumoGameWallPopupsDelegate*>(wall.get()));
    EXPECT_TRUE(subviewsOf<PlumoGameWallReward>(*wall->view()).empty()) << "the owner's view in its place";
}

// Loads the wall with a tutorial, a locked popup, a reward popup and a spinner, any of which could
// hold it in a reference cycle. Weak pointers then show whether the wall and its content are
// really gone.
TEST_F(PlumoGameWallV2Test, ADismissedWallIsFreedWithItsContentAndPopups) {
    enablePublisher(1);
    open();
    ASSERT_TRUE(wall->tutorialPopupView());
    wall->appOfferClicked(innerApp(0, true));
    wall->showRewardWithFactor(std::make_shared<PlumoReward>(5, 5, "x0", PlumoReward::Texts{}, false, 7), 1.0f);
    wall->showFullScreenSpinner();
    std::weak_ptr<PlumoGameWallV2> weakWall = wall;
    std::weak_ptr<PlumoGameWallOffersV2> weakOffers = wall->offers();
    wall->closeOfferwall();
    host->dismissViewControllerAnimated(false);
    runFor(0.01);
    // The fixture's reference is the last one expected to be left once the host has let go, so the
    // wall has to be freed right here.
    wall.reset();
    EXPECT_TRUE(weakWall.expired());
    EXPECT_TRUE(weakOffers.expired());
    runFor(15); // the popups' timers find nothing to call
}

// Two shows are followed by a single hide, and the count of activity views has to be zero. A
// second spinner that was merely added would leave one behind.
TEST_F(PlumoGameWallV2Test, SpinnerComesAndGoes) {
    open();
    wall->showFullScreenSpinner();
    wall->showFullScreenSpinner();
    const auto spinner = wall->spinner();
    ASSERT_TRUE(spinner);
    EXPECT_EQ(spinner->frame(), wall->view()->frame());
    wall->hideFullScreenSpinner();
    EXPECT_EQ(spinner->superview(), nullptr);
    EXPECT_EQ(std::count_if(wall->view()->subviews().begin(), wall->view()->subviews().end(),
                            [](const auto& v) { return std::dynamic_pointer_cast<PlumoActivityView>(v) != nullptr; }),
              0)
        << "a second show replaces the first";
}

// The composer has to be presented by the wall itself, so it appears above it; the wall also keeps
// it as mail().
TEST_F(PlumoGameWallV2Test, SendLogsMailsTheSdkLogsOverTheWall) {
    open();
    wall->sendLogs();
    ASSERT_TRUE(wall->mail());
    const auto composer = std::dynamic_pointer_cast<pf::MailComposeViewController>(wall->presentedViewController());
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->subject(), "App logs");
}

// The wall over a video cell that plays: the cell's player follows the wall's pauses and resumes.
class PlumoGameWallV2VideoTest : public PlumoGameWallV2Test {
protected:
    // Leaves a video playing on an open wall. Offers and auto-play are set before open(), and the
    // media is made ready after it, because it does not exist until the wall has built its video
    // cell.
    void SetUp() override {
        PlumoGameWallV2Test::SetUp();
        // Keeps the tutorial popup away, which would hold the video back.
        pf::UserDefaults::standard().setBool(PlumoGameWallV2::kTutorialAlreadyShownKey, true);
        offers(2, {2});
        model->setAutoPlay(true);
        open();
        medias.latest().becomeReady(10);
        runFor(1.5); // the wall's content is ready: the video fades in before it plays
    }
    // Goes through the wall's current content on each call, so it still looks at the right player
    // after the content has been rebuilt.
    bool playing() const { return wall->offers()->offerVideoButton()->streamPlayerView()->isPlaying(); }
};

// The video is paused by hand first, so a change can only come from the notification. Type 0
// reports the end of an interruption, and option 1 adds that playback should resume.
TEST_F(PlumoGameWallV2VideoTest, AnInterruptionResumesOnlyWhenItSaysSo) {
    ASSERT_TRUE(playing());
    wall->offers()->offerVideoButton()->pauseVideo(true, true);
    ASSERT_FALSE(playing());
    post(pf::AudioSession::kInterruptionNotification, {{"type", 0}, {"option", 0}});
    runFor(0.01);
    EXPECT_FALSE(playing()) << "ended without should-resume";
    post(pf::AudioSession::kInterruptionNotification, {{"type", 0}, {"option", 1}});
    runFor(0.01);
    EXPECT_TRUE(playing());
}

// Pausing is immediate, while playing on needs the media to be ready and the fade-in to pass, the
// same wait as in SetUp.
TEST_F(PlumoGameWallV2VideoTest, LeavingTheAppPausesAndComingBackPlaysOn) {
    ASSERT_TRUE(playing());
    post(pf::Application::kWillResignActiveNotification);
    EXPECT_FALSE(playing());
    post(pf::Application::kDidBecomeActiveNotification);
    medias.latest().becomeReady(10);
    runFor(1.5);
    EXPECT_TRUE(playing());
}

TEST_F(PlumoGameWallV2VideoTest, TheStoreAndPopupsHoldTheVideoUntilTheyEnd) {
    ASSERT_TRUE(playing());
    wall->appStoreRedirectionStart();
    // Paused explicitly, so the check below shows that becoming active does not restart it while
    // the store is in front.
    wall->offers()->offerVideoButton()->pauseVideo(true, true);
    post(pf::Application::kDidBecomeActiveNotification);
    medias.latest().becomeReady(10);
    runFor(1.5);
    EXPECT_FALSE(playing()) << "the store is in front";
    wall->appStoreRedirectionFinished();
    runFor(0.01);
    EXPECT_TRUE(playing());

    // A factor of 1 gives the popup 10 s. The video stops at once and plays again when the popup
    // closes, with no further call from the test.
    wall->showRewardWithFactor(std::make_shared<PlumoReward>(5, 5, "x0", PlumoReward::Texts{}, false, 7), 1.0f);
    EXPECT_FALSE(playing());
    runFor(10.5);
    EXPECT_FALSE(wall->rewardBubbleShown());
    EXPECT_TRUE(playing());
}

// SetUp marked the tutorial as shown and left the publisher alone, so both are changed here before
// the popup is asked for directly on the open wall.
TEST_F(PlumoGameWallV2VideoTest, TheTutorialsOkStartsAnAutoPlayingVideo) {
    // Stopped beforehand, so the playing video at the end is the work of the popup's OK together
    // with auto-play.
    wall->offers()->offerVideoButton()->pauseVideo(true, true);
    pf::UserDefaults::standard().removeObjectForKey(PlumoGameWallV2::kTutorialAlreadyShownKey);
    enablePublisher(1);
    wall->showTutorialPopup();
    ASSERT_TRUE(wall->tutorialPopupView());
    EXPECT_FALSE(playing());
    wall->hideTutorialView();
    runFor(0.01);
    EXPECT_TRUE(playing());
}

// A playing reward video can turn the close down. The test checks that nothing of a normal close
// has happened: no call to the owner, no saved offset, and the wall still listening to the model.
TEST_F(PlumoGameWallV2VideoTest, ACloseRefusedByTheVideoLeavesTheWallAsItWas) {
    ASSERT_TRUE(playing());
    // The refusal depends on the offer having a reward video, so that is made certain before
    // closing.
    ASSERT_TRUE(wall->offers()->offerVideoButton()->primaryOffer()->rewardVideo);
    wall->closeOfferwall();
    EXPECT_EQ(owner->closes, 0) << "the cell asks the user to keep watching first";
    EXPECT_FALSE(pf::UserDefaults::standard().objectForKey(PlumoGameWallV2::kScrollViewContentOffsetKey));
    const auto content = wall->offers();
    model->fireAppOffersModelConnectedChanged(true);
    EXPECT_NE(wall->offers(), content) << "still hears the offers model";
}

} // namespace
