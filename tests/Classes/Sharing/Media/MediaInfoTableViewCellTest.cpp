// The shared-video cell: its texts, the rating and report buttons (the 3-second hold), the
// promotion, the thumbnail cache against a loopback server, and impressions once per opening.
#include "Classes/Sharing/Media/MediaInfoTableViewCell.h"

#include "Classes/Sharing/Media/MediaList.h"
#include "Classes/Sharing/Media/MyMediaList.h"
#include "Classes/Sharing/Online/OnlinePeer.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Subscription.h"
#include "Platform/Services/Crypto.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "support/CaseName.h"
#include "support/ShellTestEnv.h"
#include "support/SlowBuild.h"

namespace {

struct TextCase {
    int value;
    const char* duration;
    // GoogleTest finds this hidden friend by argument-dependent lookup and uses it to print a
    // failing case as, say, 125s rather than as raw bytes.
    friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.value << "s"; }
};
class MediaInfoTableViewCellTextTest : public ::testing::TestWithParam<TextCase> {};
TEST_P(MediaInfoTableViewCellTextTest, DurationsHaveTwoDigitsPerPart) {
    EXPECT_EQ(MediaInfoTableViewCell::durationString(GetParam().value), GetParam().duration);
}
// The values sit on the edges of the format: 59 and 60 lie either side of the first minute, 3605
// is 1 h 0 min 5 s and keeps its zero minutes, and 360000 is exactly 100 hours, so the hours part
// may grow past two digits. Below an hour there is no hours part at all.
INSTANTIATE_TEST_SUITE_P(Lengths, MediaInfoTableViewCellTextTest,
                         ::testing::Values(TextCase{7, "00:07"}, TextCase{59, "00:59"}, TextCase{60, "01:00"},
                                           TextCase{125, "02:05"}, TextCase{3605, "01:00:05"},
                                           TextCase{3725, "01:02:05"}, TextCase{360000, "100:00:00"}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return corvo::test::caseName(p.value, "s");
                         });

// View counts are grouped as the user's number locale groups them: its group sizes, the least
// digits it groups and its separator.
struct ViewCountCase {
    const char* locale;
    int count;
    const char* text;
};
class MediaInfoTableViewCellViewCountTest : public ::testing::TestWithParam<ViewCountCase> {
protected:
    // The number locale is set through a static call and outlives the test, so it is put back
    // here; otherwise the last case's grouping would leak into whatever runs next.
    void TearDown() override { pf::Locale::setNumberLocale(""); }
};
TEST_P(MediaInfoTableViewCellViewCountTest, DigitsAreGroupedTheLocalesWay) {
    pf::Locale::setNumberLocale(GetParam().locale);
    EXPECT_EQ(MediaInfoTableViewCell::viewCountString(GetParam().count), GetParam().text);
}
// Three things vary here. Group sizes: en_IN takes three digits and then twos, giving 12,34,567.
// Least digits: es_ES leaves 1234 whole but groups 12345 as 12.345. Separators: the narrow
// no-break space, the no-break space and the curly apostrophe are written as escapes because an
// ordinary space or apostrophe would look the same in the source yet fail the comparison. The C
// locale does not group.
INSTANTIATE_TEST_SUITE_P(
    Locales, MediaInfoTableViewCellViewCountTest,
    ::testing::Values(ViewCountCase{"en_US", 1234567, "1,234,567 views"}, ViewCountCase{"en_US", 999, "999 views"},
                      ViewCountCase{"de_DE", 1234567, "1.234.567 views"},
                      ViewCountCase{"fr_FR", 1234567, "1\u202F234\u202F567 views"},
                      ViewCountCase{"ru_RU", 1000, "1\u00A0000 views"},
                      ViewCountCase{"de_CH", 1234, "1\u2019234 views"}, ViewCountCase{"pt_PT", 1234, "1234 views"},
                      ViewCountCase{"pt_PT", 1234567, "1\u00A0234\u00A0567 views"},
                      ViewCountCase{"en_IN", 1234567, "12,34,567 views"}, ViewCountCase{"es_ES", 1234, "1234 views"},
                      ViewCountCase{"es_ES", 12345, "12.345 views"}, ViewCountCase{"es-MX", 1234567, "1,234,567 views"},
                      ViewCountCase{"C", 1234567, "1234567 views"},
                      // A language the locale data does not know: groups of three.
                      ViewCountCase{"xx_YY", 1234567, "1,234,567 views"}, ViewCountCase{"", 1000, "1,000 views"}),
    [](const auto& info) {
        const auto& p = info.param;
        // GoogleTest needs a distinct name for each case, and en_US, pt_PT and es_ES occur twice,
        // so the index is passed along with the locale.
        return corvo::test::caseName(info.index, *p.locale ? p.locale : "none");
    });

class MediaInfoTableViewCellTest : public corvo::test::ShellTestEnv {
protected:
    // The lists and the alerts are shared objects that outlive a single test, so they are reset
    // before as well as after it. Ratings, sent impressions or open alerts of an earlier test
    // would otherwise change the counts checked here.
    void SetUp() override {
        ShellTestEnv::SetUp();
        MyMediaList::resetSharedForTests();
        MediaList::resetSharedForTests();
        pf::AlertView::resetForTests();
        peer = std::make_unique<sharingtest::OnlinePeer>();
        // The one thumbnail the fixture serves. Its 8-pixel width is what the cache test later
        // looks for to recognise the picture.
        peer->on("GET /thumb/a.png", [](const httplib::Request&, httplib::Response& res) {
            const auto png = pf::Image::filled(8, 8, pf::Color::rgb(0, 200, 0))->pngData();
            res.set_content(std::string(png.begin(), png.end()), "image/png");
        });
    }
    // The base class is torn down last, so its environment is still there while the server goes
    // away and the shared objects are reset.
    void TearDown() override {
        peer.reset();
        pf::AlertView::resetForTests();
        MyMediaList::resetSharedForTests();
        MediaList::resetSharedForTests();
        ShellTestEnv::TearDown();
    }
    // Needs the peer to exist, since the thumbnail address is built from it. The default thumbnail
    // has no handler on the peer, so no picture comes of it. Counts, length, promotion and
    // impression address keep their defaults; a test sets just those it is about.
    std::shared_ptr<MediaInfo> video(const std::string& id, const std::string& thumb = "/thumb/none.png") {
        auto m = std::make_shared<MediaInfo>();
        m->videoId = id;
        m->title = "Title " + id;
        m->thumbnailUrl = peer->url(thumb);
        m->mediaUrl = "http://v/" + id;
        return m;
    }
    // Builds a new cell on each call, even for the same video, and nothing here takes the earlier
    // ones out of the window, so a test may have several cells alive at once.
    std::shared_ptr<MediaInfoTableViewCell> cellFor(const std::shared_ptr<MediaInfo>& m) {
        auto cell = MediaInfoTableViewCell::initWithStyleReuseIdentifierMediaInfo(pf::TableViewCellStyle::Default,
                                                                                  "MediaListCell", m);
        cell->setFrame({0, 0, 768, 320});
        window->addSubview(cell);
        return cell;
    }
    // A view can be out of sight in two ways, hidden or not added to a superview, and a null
    // pointer counts as not shown too. Only the view's own flag and its direct superview are
    // looked at, so a hidden ancestor goes unnoticed.
    static bool shown(const std::shared_ptr<pf::View>& v) { return v && v->superview() && !v->isHidden(); }
    // Runs the main loop until the condition holds, so callbacks delivered there get their turn,
    // with a limit of 10 seconds times the slow-build factor. ASSERT_TRUE leaves just this helper:
    // after a timeout the calling test carries on with its next line.
    void waitFor(const std::function<bool()>& done) {
        ASSERT_TRUE(pf::RunLoop::main().runUntil(done, 10 * corvo::test::kSlowBuildFactor));
    }

    std::unique_ptr<sharingtest::OnlinePeer> peer;
};

TEST_F(MediaInfoTableViewCellTest, DetailsShowOnlyWhatTheVideoHas) {
    auto m = video("a");
    m->viewCount = 1234567;
    m->duration = 125;
    // The locale has to be set while the cell is built, because that is when the text is made. It
    // is reset before the checks, which shows that the label keeps the finished text.
    pf::Locale::setNumberLocale("en_US");
    auto cell = cellFor(m);
    pf::Locale::setNumberLocale("");
    EXPECT_FALSE(shown(cell->ratioLabel())) << "no ups and downs, no rating";
    EXPECT_EQ(cell->viewsLabel()->text(), "1,234,567 views");
    EXPECT_EQ(cell->durationLabel()->text(), "02:05");

    // Two ups out of three ratings are 66.67 percent, and the expected 66% shows that the fraction
    // is dropped, not rounded. A view count or length of zero counts as unknown and takes its
    // label away.
    m->thumbsUp = 2;
    m->thumbsDown = 1;
    m->viewCount = 0;
    m->duration = 0;
    // The fields were changed directly on the video, so the cell has to be told to read them
    // again.
    cell->updateCell();
    EXPECT_EQ(cell->ratioLabel()->text(), "66%");
    EXPECT_FALSE(shown(cell->viewsLabel()));
    EXPECT_FALSE(shown(cell->durationLabel()));
}

TEST_F(MediaInfoTableViewCellTest, RatingUpAddsToTheUsersListAndRefreshesTheRating) {
    auto m = video("a");
    auto cell = cellFor(m);
    cell->setSelected(true);
    cell->showButtons();
    EXPECT_TRUE(shown(cell->likeButton()));
    EXPECT_FALSE(shown(cell->ratioLabel()));
    cell->likeButton()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    EXPECT_FALSE(shown(cell->likeButton())) << "back to the details";
    EXPECT_EQ(cell->ratioLabel()->text(), "100%");
    EXPECT_EQ(MyMediaList::sharedMyMediaList()->myList()->size(), 1u);

    std::vector<std::string> downs;
    // Observing starts after the up rating, so the list holds just what the down rating posts.
    auto observer = pf::NotificationCenter::defaultCenter().observe(
        MediaInfoTableViewCell::kThumbedDownNotification, nullptr,
        [&](const pf::Notification& n) { downs.push_back(n.userInfo()["videoId"].get<std::string>()); });
    // The down rating replaces the earlier up instead of joining it: 0 of 1 is 0%, where keeping
    // both would give 1 of 2, or 50%. It also takes the video off the user's list.
    cell->showButtons();
    cell->unlikeButton()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    EXPECT_EQ(downs, std::vector<std::string>{"a"});
    EXPECT_EQ(cell->ratioLabel()->text(), "0%");
    EXPECT_TRUE(MyMediaList::sharedMyMediaList()->myList()->empty());
}

TEST_F(MediaInfoTableViewCellTest, AReportNeedsTheButtonHeldThreeSecondsAndAYes) {
    auto cell = cellFor(video("a"));
    cell->setSelected(true);
    cell->showButtons();
    auto flag = cell->flagButton();
    flag->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
    // Let go 0.1 seconds short of the hold. The further second carries the clock to 3.9, past the
    // three-second mark, so a question still pending would appear as a second alert beside the
    // hint.
    runFor(2.9);
    flag->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    runFor(1);
    auto alerts = pf::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->message(), "Hold the button for 3 seconds to report this video as inappropriate.");
    alerts[0]->dismissWithClickedButtonIndex(0, false);
    // A video with neither a rating nor a report has no row, so a press that was too short must
    // leave nothing behind.
    EXPECT_FALSE(MyMediaList::sharedMyMediaList()->mediaReport()->rowFor("a"));

    std::vector<std::string> flagged;
    auto observer = pf::NotificationCenter::defaultCenter().observe(
        MediaInfoTableViewCell::kFlaggedNotification, nullptr,
        [&](const pf::Notification& n) { flagged.push_back(n.userInfo()["videoId"].get<std::string>()); });
    // The answer is the button's index, 0 to refuse and 1 for YES, and doubles as the number of
    // reports expected after that round: none after the first, one after the second.
    for (int answer : {0, 1}) {
        flag->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
        runFor(3);
        flag->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
        alerts = pf::AlertView::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1u) << "the question, and no hint after a full hold";
        EXPECT_EQ(alerts[0]->message(), "Do you want to report this video as inappropriate?");
        alerts[0]->dismissWithClickedButtonIndex(answer, false);
        EXPECT_EQ(flagged.size(), static_cast<std::size_t>(answer)) << "only YES reports";
    }
    EXPECT_TRUE(MyMediaList::sharedMyMediaList()->mediaReport()->rowFor("a")->flag());

    // Letting go outside the button (or a rating, reuse...) cancels the pending question.
    flag->sendActionsForControlEvents(pf::ControlEvent::TouchDown);
    flag->sendActionsForControlEvents(pf::ControlEvent::TouchUpOutside);
    // Four seconds outlast the three-second hold, so a question that had not been cancelled would
    // be on screen by now.
    runFor(4);
    EXPECT_TRUE(pf::AlertView::visibleAlerts().empty());
}

TEST_F(MediaInfoTableViewCellTest, APromotionNeedsBothItsUrlAndItsText) {
    auto m = video("a");
    // With the address alone the cell behaves as if there were no promotion and shows the rating
    // buttons.
    m->promoUrl = "http://promo.test/";
    auto cell = cellFor(m);
    cell->setSelected(true);
    cell->showButtons();
    EXPECT_FALSE(cell->isPromoShown());
    EXPECT_TRUE(shown(cell->likeButton()));

    m->promoText = "Get the game!";
    // The text was added after the cell was built, so the buttons are asked for again to make the
    // cell look at the video once more. The promotion then takes the place of the title.
    cell->showButtons();
    EXPECT_TRUE(cell->isPromoShown());
    EXPECT_EQ(cell->promoTextLabel()->text(), "Get the game!");
    EXPECT_TRUE(cell->titleLabel()->isHidden());
    // YES opens the address and ends the promotion. The video still has both its address and its
    // text, so the return to the rating buttons must not start the promotion over again.
    cell->promoYesButton()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    EXPECT_EQ(pf::Application::shared().openedURLs().back(), "http://promo.test/");
    EXPECT_FALSE(cell->isPromoShown());
    EXPECT_TRUE(shown(cell->likeButton())) << "the buttons come back";
    cell->setSelected(false);
    EXPECT_FALSE(shown(cell->likeButton()));
}

TEST_F(MediaInfoTableViewCellTest, ThumbnailsAreCachedUnderTheirUrlsDigestAndALateAnswerIsNotShown) {
    auto a = video("a", "/thumb/a.png");
    auto cell = cellFor(a);
    // The test runs no main-loop time between building the cell and reusing it, which makes the
    // answer for the first video a late one.
    EXPECT_TRUE(cell->activity()->isAnimating());
    // Reused for another video before the answer: the answer is kept, not shown.
    cell->populateCellWithMedia(video("b"));
    // The path is worked out here independently of the cell: the hex SHA-1 of the whole thumbnail
    // address, with no extension. A change to the folder or the naming in the cell has to be made
    // here too.
    const std::string file =
        pf::joinPath(MediaInfoTableViewCell::iconStorePath(), pf::crypto::hexString(pf::crypto::sha1(a->thumbnailUrl)));
    // The file is what can be waited for, since the cell shows nothing when it drops a late
    // answer.
    waitFor([&] { return pf::fileExists(file); });
    // The second video's thumbnail has no handler on the peer, so a picture here could only be the
    // first video's.
    EXPECT_FALSE(cell->imgView()->image());

    // No main-loop time is given to this cell, so a picture present at once must have come from
    // the stored file and not from a new download.
    auto again = cellFor(a);
    ASSERT_TRUE(again->imgView()->image()) << "read from the cache";
    EXPECT_EQ(again->imgView()->image()->pixelWidth(), 8);
    EXPECT_FALSE(again->activity()->isAnimating());
}

TEST_F(MediaInfoTableViewCellTest, AMissingThumbnailRemovesItsVideo) {
    std::vector<std::string> gone;
    auto observer = pf::NotificationCenter::defaultCenter().observe(
        MediaInfoTableViewCell::kUnaccessibleNotification, nullptr,
        [&](const pf::Notification& n) { gone.push_back(n.userInfo()["videoId"].get<std::string>()); });
    // The peer has no handler for this path. The cell does not remove the video itself; it posts
    // the video's id and leaves the removal to whoever observes, as the list screen does.
    auto cell = cellFor(video("x", "/thumb/missing.png"));
    waitFor([&] { return !gone.empty(); });
    EXPECT_EQ(gone, std::vector<std::string>{"x"});
}

TEST_F(MediaInfoTableViewCellTest, AnImpressionIsRequestedOncePerOpening) {
    auto m = video("a");
    m->impressUrl = peer->url("/imp/a");
    // Three occasions to send the same impression: two cells built and one of them populated
    // again. One request is expected from all of them.
    cellFor(m);
    cellFor(m)->populateCellWithMedia(m);
    ASSERT_TRUE(peer->waitFor("/imp/a"));
    // Real time for the answer to come back: an identical request still in flight would carry the
    // next one along instead of sending it.
    pf::RunLoop::main().runUntil([] { return false; }, 1.0);
    EXPECT_EQ(peer->requestsTo("/imp/a").size(), 1u);
    // The sent addresses are remembered in the shared list, not in a cell, so new cells stay quiet
    // until this is cleared.
    MediaList::sharedMediaList().resetVideoSentImpressUrls(); // the list closed
    cellFor(m);
    EXPECT_TRUE(peer->waitFor("/imp/a", 2));
}

// A kind of button that is not the plain one.
class MediaCellTestFancyButton : public pf::Button {
protected:
    // The constructor is protected, so the factory function in pf::View needs friendship to create
    // the object.
    friend class pf::View;
    MediaCellTestFancyButton() = default;
};

TEST_F(MediaInfoTableViewCellTest, FindsThePlainButtonDepthFirst) {
    // In order, the root gets a label, the fancy button with a plain one inside it, and a
    // container with another plain one. The fancy button is itself a pf::Button by inheritance,
    // yet the search must pass over it and still look inside it, so an ordinary check for the base
    // class would give the wrong answer.
    auto root = pf::View::make<pf::View>(pf::Rect{0, 0, 100, 100});
    auto fancy = pf::View::make<MediaCellTestFancyButton>();
    auto inner = pf::View::make<pf::Button>();
    auto container = pf::View::make<pf::View>();
    auto later = pf::View::make<pf::Button>();
    root->addSubview(pf::View::make<pf::Label>());
    root->addSubview(fancy);
    fancy->addSubview(inner);
    root->addSubview(container);
    container->addSubview(later);
    EXPECT_EQ(MediaInfoTableViewCell::findButtonInView(root), inner) << "below the fancy one, before the later one";
    // The search begins with the view it is given, so a plain button finds itself.
    EXPECT_EQ(MediaInfoTableViewCell::findButtonInView(later), later);
    EXPECT_EQ(MediaInfoTableViewCell::findButtonInView(container), later);
    // With both branches gone only the label is left. No match gives null, and so does a null
    // view.
    fancy->removeFromSuperview();
    container->removeFromSuperview();
    EXPECT_EQ(MediaInfoTableViewCell::findButtonInView(root), nullptr);
    EXPECT_EQ(MediaInfoTableViewCell::findButtonInView(nullptr), nullptr);
}

TEST_F(MediaInfoTableViewCellTest, APhoneBuildOnAPadIsToldByTheModel) {
    struct Case {
        bool padIdiom;
        const char* model;
        bool phoneAppOnPad;
    };
    // Just one mix counts: a device that does not report the pad idiom but whose model is an iPad.
    // The idiom alone cannot tell the last two cases apart.
    for (const Case& c : {Case{true, "iPad", false}, Case{false, "iPad", true}, Case{false, "iPhone", false}}) {
        SCOPED_TRACE(c.model);
        // Each round starts afresh from the phone facts and changes two of them, so no case builds
        // on the one before.
        pf::DeviceFacts facts = pf::Device::factsFor(pf::DeviceProfile::Phone);
        facts.isPad = c.padIdiom;
        facts.model = c.model;
        pf::Device::setFacts(facts);
        EXPECT_EQ(MediaInfoTableViewCell::isIphoneAppOnIpad(), c.phoneAppOnPad);
    }
    // The facts stay in force after the loop, so the tablet profile replaces the last case's
    // iPhone.
    pf::Device::setProfile(pf::DeviceProfile::Tablet);
}

} // namespace
