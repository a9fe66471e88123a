// The error alerts of the sign-in and publishing pages: the title and message tables per flow and
// error, the "Link my account" offer, and that a flow the tables miss still gets an alert.
#include "Classes/Sharing/SharingTestSupport.h"
#include "Platform/Media/PhotoLibrary.h"
#include "Platform/Services/SignIn.h"
#include "Platform/Services/SocialGraph.h"
#include "Platform/UI/Application.h"

using namespace sharingtest;

namespace {

// Feeds errors to the sign-in and publishing pages and compares the alert that comes up with the
// expected wording. Most cases are rows of one table: showError() builds a flow from the row,
// hands the error straight to the page the row names and returns the newest alert, without moving
// the state machine. Two more tests stand outside the table, one taking a sign-in error through
// the whole screen and one for errors whose alert is a single line.
constexpr const char* kAccess = Y4SharingAuthorizingView::kAccountAccessDomain;
constexpr const char* kYouTube = Y4SharingAuthorizingView::kYouTubeDomain;
const std::string kSimulator = "No accounts with granted access. Let me guess... You are on simulator! Go stand in the "
                               "corner and thank Apple. :-)";

// The rows fill this by position, so the order of the fields matters. The name becomes part of the
// test's name and must be unique and made of letters and digits. The message is only the text for
// the user; the test itself adds the line with the domain and code.
struct ErrorCase {
    const char* name;
    bool publishing; // else the sign-in page
    const char* flow;
    unsigned type;
    pf::Error error;
    std::string title;
    std::string message;
    // Two only where the alert also offers to link an account, otherwise one.
    std::size_t buttons;
    // A failed write on the device says on a line of its own what was in the way.
    std::string inTheWay{};
};

// SetUp opens the screen with no flows, since the pages are given theirs directly by showError().
class Y4SharingProgressViewsTest : public SharingFixture, public ::testing::WithParamInterface<ErrorCase> {
protected:
    void SetUp() override {
        SharingFixture::SetUp();
        open({});
    }
    // Takes the case as an argument instead of calling GetParam(), so the plain TEST_F below,
    // which has no parameter, can use it too. The last visible alert is the newest; with none
    // visible the result is null and the caller's assertion stops the test.
    std::shared_ptr<pf::AlertView> showError(const ErrorCase& c) {
        auto flow = std::make_shared<ScriptedFlow>(c.flow, c.type);
        if (c.publishing)
            sharing->publishingView()->showErrorForFlow(c.error, flow);
        else
            sharing->authorizingView()->showErrorForFlow(c.error, flow);
        const auto alerts = pf::AlertView::visibleAlerts();
        return alerts.empty() ? nullptr : alerts.back();
    }
};

TEST_P(Y4SharingProgressViewsTest, TitleMessageAndButtons) {
    const ErrorCase& c = GetParam();
    auto alert = showError(c);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), c.title);
    // For PublishMail this gives "Mail was not sent. Please try again.", an empty line and "Error:
    // MailCompose (28)". PublishMailInTheWay has code 17 and adds the error's own description as
    // one more line.
    EXPECT_EQ(alert->message(), c.message + "\n\nError: " + c.error.domain + " (" + std::to_string(c.error.code) + ")" +
                                    (c.inTheWay.empty() ? "" : "\n" + c.inTheWay));
    EXPECT_EQ(alert->buttonTitles().size(), c.buttons);
    // The page's close button is hidden while the error is up, which leaves the alert as the way
    // on.
    EXPECT_TRUE((c.publishing ? sharing->publishingView()->closeButton() : sharing->authorizingView()->closeButton())
                    ->isHidden());
}

// Matches no special case of any flow, so a row using it gets the flow's general text. Its
// description is not empty, yet the rows expect no extra line from it: a description is not
// appended for every error.
const pf::Error kOther{"Other", 7, "other"};

// Sign-in rows vary the error's domain and code, because both decide: 2001 in the YouTube domain
// gives two buttons and the channel text, while 2001 in another domain gives one button and the
// upload text. Publishing rows also vary the share type, so the same error on FB says "Image was
// not uploaded" for an image and "Link was not posted" for a link. The XX rows use an id the
// tables lack and expect the fallback text on both pages.
INSTANTIATE_TEST_SUITE_P(
    Tables, Y4SharingProgressViewsTest,
    ::testing::Values(
        ErrorCase{"SignInFacebookDenied",
                  false,
                  "FB",
                  Y4ShareTypeVideo,
                  {kAccess, 1, ""},
                  "Cannot Share to Facebook",
                  "Go to Settings -> Facebook and enable Facebook for this app.",
                  1},
        ErrorCase{"SignInTwitterDenied",
                  false,
                  "TW",
                  Y4ShareTypeVideo,
                  {kAccess, 1, ""},
                  "Error",
                  "Go to Settings -> Twitter and enable Twitter for this app.",
                  1},
        ErrorCase{"SignInNoAccounts", false, "TW", Y4ShareTypeVideo, {kAccess, 2, ""}, "Error", kSimulator, 1},
        ErrorCase{"SignInFacebookOther", false, "FB", Y4ShareTypeVideo, kOther, "Error",
                  "Video was not uploaded. Please try again.", 1},
        ErrorCase{"SignInNoChannel",
                  false,
                  "YT",
                  Y4ShareTypeVideo,
                  {kYouTube, 2001, ""},
                  "Error",
                  "Cannot upload because your Google account is not connected with a YouTube account.",
                  2},
        ErrorCase{"SignInCode2001OfAnotherDomain",
                  false,
                  "YT",
                  Y4ShareTypeVideo,
                  {"Other", 2001, ""},
                  "Error",
                  "Video was not uploaded. Please try again.",
                  1},
        ErrorCase{"SignInTest", false, "TEST", Y4ShareTypeVideo, {"T", 5, "boom"}, "Error", "Error 5: boom", 1},
        ErrorCase{"SignInUnknownFlowFallsBack", false, "XX", Y4ShareTypeVideo, kOther, "Error",
                  "Something went wrong. Please try again.", 1},
        ErrorCase{"PublishPhotosDenied",
                  true,
                  "PHOTOS",
                  Y4ShareTypeVideo,
                  {pf::PhotoLibrary::kErrorDomain, pf::PhotoLibrary::kErrorAccessDenied, ""},
                  "Cannot Save to Photos",
                  "Go to Settings -> Privacy -> Photos and enable Photos for this app.",
                  1},
        ErrorCase{"PublishPhotosOther", true, "PHOTOS", Y4ShareTypeImage, kOther, "Error", "Cannot save to Photos.", 1},
        ErrorCase{"PublishMail",
                  true,
                  "MAIL",
                  Y4ShareTypeVideo,
                  {"MailCompose", 28, ""},
                  "Error",
                  "Mail was not sent. Please try again.",
                  1},
        ErrorCase{"PublishMailInTheWay",
                  true,
                  "MAIL",
                  Y4ShareTypeVideo,
                  {"MailCompose", 17, "cannot make the folder /h/Outbox: it is a pipe, not a folder"},
                  "Error",
                  "Mail was not sent. Please try again.",
                  1,
                  "cannot make the folder /h/Outbox: it is a pipe, not a folder"},
        ErrorCase{"PublishPhotosInTheWay",
                  true,
                  "PHOTOS",
                  Y4ShareTypeVideo,
                  {pf::PhotoLibrary::kErrorDomain, pf::PhotoLibrary::kErrorWriteFailed,
                   "cannot make the folder /h/Pictures/Corvo: /h/Pictures is a file, not a folder"},
                  "Error",
                  "Cannot save to Photos.",
                  1,
                  "cannot make the folder /h/Pictures/Corvo: /h/Pictures is a file, not a folder"},
        ErrorCase{"PublishTwitterLink", true, "TW", Y4ShareTypeLink, kOther, "Error",
                  "Link was not posted. Please try again.", 1},
        ErrorCase{"PublishFacebookImage", true, "FB", Y4ShareTypeImage, kOther, "Error",
                  "Image was not uploaded. Please try again.", 1},
        ErrorCase{"PublishFacebookLink", true, "FB", Y4ShareTypeLink, kOther, "Error",
                  "Link was not posted. Please try again.", 1},
        ErrorCase{"PublishYouTube", true, "YT", Y4ShareTypeVideo, kOther, "Error",
                  "Video was not uploaded. Please try again.", 1},
        ErrorCase{"PublishUnknownFlowFallsBack", true, "XX", Y4ShareTypeVideo, kOther, "Error",
                  "Something went wrong. Please try again.", 1}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

class Y4SharingProgressViewsLinkTest : public SharingFixture {};

// Takes the error along the real road: choosing the flow enters the sign-in step, and the error
// comes through the callback the flow was given there. The editor step is switched off for this
// flow, so going back passes through it without stopping.
TEST_F(Y4SharingProgressViewsLinkTest, LinkMyAccountOpensTheChannelPageAndStepsBack) {
    auto flow = std::make_shared<ScriptedFlow>("YT");
    open({flow});
    flow->authorize = flow->authorizingView = true;
    flow->edit = false;
    fire(Y4SharingActionFlowChosen, flow);
    ASSERT_EQ(current(), sharing->authorizingState());
    ASSERT_TRUE(flow->authorization);
    flow->authorization->onError({kYouTube, 2001, ""});
    ASSERT_EQ(pf::AlertView::visibleAlerts().size(), 1u);
    // Counted before the answer, so that only a page opened by the alert's button is checked.
    const std::size_t opened = pf::Application::shared().openedURLs().size();
    // Buttons count from 0, so this presses the second one, the link offer.
    answerAlert(1);
    runFor(1);
    ASSERT_EQ(pf::Application::shared().openedURLs().size(), opened + 1);
    EXPECT_EQ(pf::Application::shared().openedURLs().back(), "https://m.youtube.com/create_channel");
    EXPECT_EQ(current(), sharing->mainState()) << "back through the editor to the destinations";
}

// Errors for a service that is not set up show their own message alone, as the whole alert text,
// without the domain and code that the table test expects.
TEST_F(Y4SharingProgressViewsTest, SignInNotSetUpIsSaidInOneLine) {
    const ErrorCase cases[] = {
        {"YouTube", false, "YT", Y4ShareTypeVideo,
         pf::Error{pf::SignIn::kErrorDomain, pf::SignIn::kErrorCodeNotSetUp, pf::SignIn::kNotSetUpMessage}, "Error",
         pf::SignIn::kNotSetUpMessage, 1},
        {"Facebook", false, "FB", Y4ShareTypeVideo,
         pf::Error{pf::SocialGraph::kErrorDomain, pf::SocialLoginManager::kErrorCodeNotSetUp,
                   pf::SocialLoginManager::kNotSetUpMessage},
         "Error", pf::SocialLoginManager::kNotSetUpMessage, 1},
    };
    // The alerts of earlier rounds are not answered and stay up, so each round depends on
    // showError() returning the newest one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto alert = showError(c);
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), c.title);
        EXPECT_EQ(alert->message(), c.message);
        // A line break would mean that the domain and code had been appended after all.
        EXPECT_EQ(alert->message().find('\n'), std::string::npos);
    }
}

} // namespace
