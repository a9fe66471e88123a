// The sharing screen's state machine on virtual time: the roads of a flow through the steps, the
// feedbacks that move it, the table of actions no state takes, the flows data file and closing.
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "Classes/Engine/Recording/AnimRecording.h"
#include "Classes/Sharing/Flows/Y4MailImageSharingFlow.h"
#include "Classes/Sharing/SharingTestSupport.h"
#include "Classes/Sharing/Y4SharingPlaybackViewController.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Media/PhotoLibrary.h"
#include "Platform/Services/MailComposer.h"
#include "Platform/UI/Button.h"
#include "Y4Marketing/Classes/UI/Y4ProgressBar.h"
#include "support/LogCapture.h"

using namespace sharingtest;

// Moves flows through the sharing screen and checks the current state, the visible page and the
// events reported to the observer. A test sets which steps a scripted flow has, fires an action,
// and then plays the flow's part by calling the callbacks the step handed over, such as onFinish,
// onError or onCancel. Steps a flow does not have are passed through in both directions. Time is
// virtual and advances only through runFor(), so delays and animations are tested exactly. Later
// fixtures add a real mail flow with files on disk and a screen that resumes after a sign-on.
class Y4SharingViewControllerTest : public SharingFixture {};

// The size is that of the whole 768 x 1024 screen, and no action is needed to reach the first
// state.
TEST_F(Y4SharingViewControllerTest, OpensOnTheMainView) {
    auto flow = std::make_shared<ScriptedFlow>("PHOTOS");
    open({flow});
    EXPECT_EQ(current(), sharing->mainState());
    EXPECT_EQ(page(), static_cast<Y4SharingView*>(sharing->mainView().get()));
    EXPECT_EQ(sharing->view()->frame().size, (pf::Size{768, 1024}));
}

TEST_F(Y4SharingViewControllerTest, ThePlaybackScreenFadesIn) {
    open({std::make_shared<ScriptedFlow>("PHOTOS")});
    auto playback = pf::ViewController::make<Y4SharingPlaybackViewController>();
    sharing->setPlaybackViewController(playback);
    bool shown = false;
    sharing->showPlaybackViewWithCcompletion([&] { shown = true; });
    EXPECT_EQ(sharing->presentedViewController(), playback);
    EXPECT_EQ(playback->modalTransitionStyle(), pf::ModalTransitionStyle::CrossDissolve);
    // Halfway through the fade the view must still be partly transparent; the completion is
    // checked only after a further second, when the fade is over.
    runFor(pf::ViewController::kCrossDissolveDuration / 2);
    EXPECT_LT(playback->view()->presentationAlpha(), 1);
    runFor(1);
    EXPECT_TRUE(shown);
}

TEST_F(Y4SharingViewControllerTest, AFlowWithoutStepsGoesStraightToPublishingAndBackAfterTwoSeconds) {
    auto flow = std::make_shared<ScriptedFlow>("PHOTOS");
    open({flow});
    fire(Y4SharingActionFlowChosen, flow);
    EXPECT_EQ(current(), sharing->publishingState());
    EXPECT_EQ(page(), static_cast<Y4SharingView*>(sharing->publishingView().get()));
    ASSERT_TRUE(flow->publication);
    flow->publication->onFinish({});
    EXPECT_EQ(current(), sharing->afterPublishState());
    EXPECT_EQ(page(), static_cast<Y4SharingView*>(sharing->afterPublishView().get()));
    // The two waits fence in the delay: at 1.9 s the done page must still stand, at 2.1 s it must
    // be gone.
    runFor(1.9);
    EXPECT_EQ(current(), sharing->afterPublishState());
    runFor(0.2);
    EXPECT_EQ(current(), sharing->mainState());
    EXPECT_EQ((std::vector<std::string>{"select PHOTOS", "publish finish"}), observer->events);
    // Contrast with a mail flow, whose button stays enabled after sending.
    EXPECT_FALSE(sharing->mainView()->buttonForId("PHOTOS")->isEnabled()) << "a saved video is not saved twice";
}

TEST_F(Y4SharingViewControllerTest, CloseOnTheDonePageReturnsOnceAndThePendingReturnDoesNothing) {
    auto flow = std::make_shared<ScriptedFlow>("PHOTOS");
    open({flow});
    fire(Y4SharingActionFlowChosen, flow);
    flow->publication->onFinish({});
    // Leaves the done page before its 2 s have run out, while the timed return is still pending.
    fire(Y4SharingActionCancel);
    EXPECT_EQ(current(), sharing->mainState());
    // Choosing again within the old 2 s: the cancelled return must not pull the screen back.
    fire(Y4SharingActionFlowChosen, flow);
    EXPECT_EQ(current(), sharing->publishingState());
    // Three seconds go past the moment the old return was due, and the new publication must still
    // be on screen.
    runFor(3);
    EXPECT_EQ(current(), sharing->publishingState());
}

// A flow that shows its own composer still enters the publishing state, but the page for it stays
// hidden and no done page is waited for: one second, less than the done page's two, is enough to
// be back.
TEST_F(Y4SharingViewControllerTest, AComposerFlowReturnsToTheMainViewAtOnce) {
    auto flow = std::make_shared<ScriptedFlow>("MAIL");
    flow->publishingView = false;
    open({flow});
    fire(Y4SharingActionFlowChosen, flow);
    EXPECT_TRUE(sharing->publishingView()->isHidden());
    flow->publication->onFinish(2);
    runFor(1);
    EXPECT_EQ(current(), sharing->mainState());
    EXPECT_EQ(page(), static_cast<Y4SharingView*>(sharing->mainView().get()));
}

// Walks the conversion step twice with the same flow. The first round is cancelled and the second
// finishes, so it also shows that a cancelled conversion leaves the flow ready to be chosen again.
TEST_F(Y4SharingViewControllerTest, ConversionProgressFinishAndCancel) {
    auto flow = std::make_shared<ScriptedFlow>("PHOTOS");
    flow->convert = true;
    open({flow});
    fire(Y4SharingActionFlowChosen, flow);
    EXPECT_EQ(current(), sharing->convertingState());
    EXPECT_EQ(page(), static_cast<Y4SharingView*>(sharing->convertingView().get()));
    ASSERT_TRUE(flow->conversion);
    flow->conversion->onProgressChange(0.5f);
    const auto& bar = sharing->convertingView()->progressBar();
    EXPECT_FLOAT_EQ(bar->progress(), 0.5f);
    // The bar and the message above it share the page's middle.
    ASSERT_TRUE(bar->superview());
    // The bar's frame is in its superview's coordinates, so it is compared with that view's bounds
    // and not with the page's.
    EXPECT_NEAR(bar->frame().midX(), bar->superview()->bounds().midX(), 0.5);
    EXPECT_NEAR(bar->frame().midX(), sharing->convertingView()->progressLabel()->frame().midX(), 0.5);

    fire(Y4SharingActionCancel);
    EXPECT_EQ(flow->cancels, 1) << "a cancel only asks the flow";
    EXPECT_EQ(current(), sharing->convertingState());
    // Only the flow's own report that it has stopped moves the screen back. Going back on the
    // Cancel action itself would leave a conversion running behind the main view.
    flow->conversion->onCancel();
    runFor(1);
    EXPECT_EQ(current(), sharing->mainState());

    fire(Y4SharingActionFlowChosen, flow);
    flow->conversion->onFinish({});
    runFor(1);
    EXPECT_EQ(current(), sharing->publishingState());
    // The Cancel action adds no event of its own; "convert cancel" comes from the flow's report.
    EXPECT_EQ((std::vector<std::string>{"select PHOTOS", "convert cancel", "select PHOTOS", "convert finish"}),
              observer->events);
}

// The error alone changes no state: the screen stays on the converting step behind the alert, and
// the answer to the alert takes it back.
TEST_F(Y4SharingViewControllerTest, AFailedConversionShowsItsAlertWhoseOkReturnsToTheMainView) {
    auto flow = std::make_shared<ScriptedFlow>("PHOTOS");
    flow->convert = true;
    open({flow});
    fire(Y4SharingActionFlowChosen, flow);
    flow->conversion->onError({"x", 1, {}});
    ASSERT_EQ(pf::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(pf::AlertView::visibleAlerts()[0]->title(), "Video converting failed");
    EXPECT_EQ(current(), sharing->convertingState());
    answerAlert();
    runFor(1);
    EXPECT_EQ(current(), sharing->mainState());
    EXPECT_FALSE(flow->publication) << "nothing is published after a failed conversion";
}

// The answer to the alert starts the way back, and since this flow has no earlier steps it ends on
// the main view.
TEST_F(Y4SharingViewControllerTest, APublishErrorStepsBackThroughEveryStateToTheMainView) {
    auto flow = std::make_shared<ScriptedFlow>("PHOTOS");
    open({flow});
    fire(Y4SharingActionFlowChosen, flow);
    flow->publication->onError({pf::PhotoLibrary::kErrorDomain, pf::PhotoLibrary::kErrorAccessDenied, "denied"});
    const auto alerts = pf::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "Cannot Save to Photos");
    // The error's description, "denied", does not appear: a refused access gets the fixed advice
    // plus the domain and code.
    EXPECT_EQ(alerts[0]->message(), "Go to Settings -> Privacy -> Photos and enable Photos for this app.\n\n"
                                    "Error: PhotoLibrary (-3311)");
    // Checked while the alert is still up: the button is off by then, not only after the return.
    EXPECT_FALSE(sharing->mainView()->buttonForId("PHOTOS")->isEnabled());
    answerAlert();
    runFor(1);
    EXPECT_EQ(current(), sharing->mainState());
    EXPECT_EQ(page(), static_cast<Y4SharingView*>(sharing->mainView().get()));
}

// The first test here with a sign-in step that has a page. Finishing the sign-in moves on to
// publishing without a further action.
TEST_F(Y4SharingViewControllerTest, SignInThenPublishWithTheCloseButtonHiddenAtTheEnd) {
    auto flow = std::make_shared<ScriptedFlow>("TEST", Y4ShareTypeImage);
    flow->authorize = flow->authorizingView = true;
    flow->cancelPublish = true;
    open({flow});
    fire(Y4SharingActionFlowChosen, flow);
    EXPECT_EQ(current(), sharing->authorizingState());
    EXPECT_EQ(page(), static_cast<Y4SharingView*>(sharing->authorizingView().get()));
    ASSERT_TRUE(flow->authorization);
    flow->authorization->onFinish({});
    runFor(1);
    EXPECT_EQ(current(), sharing->publishingState());
    EXPECT_EQ(page(), static_cast<Y4SharingView*>(sharing->publishingView().get()));
    flow->publication->onProgressChange(0.5f);
    EXPECT_FALSE(sharing->publishingView()->closeButton()->isHidden());
    // At full progress there is nothing left to cancel, so the button goes even though this flow
    // allows cancelling.
    flow->publication->onProgressChange(1.0f);
    EXPECT_TRUE(sharing->publishingView()->closeButton()->isHidden());
    flow->publication->onCancel();
    runFor(1);
    // Back through the sign-in step, which passes the flow on back, to the main view.
    EXPECT_EQ(current(), sharing->mainState());
    EXPECT_EQ(observer->events.back(), "publish cancel");
}

// After a publication the screen asks the delegate whether it opens link sharing. With true, the
// done page is left out and the screen waits in the after-publish state until the completion is
// called; with false, the done page appears with its usual 2 s.
TEST_F(Y4SharingViewControllerTest, LinkSharingReplacesTheDonePageWhenTheDelegateOpensIt) {
    struct Delegate : Y4SharingViewControllerDelegate {
        bool openLinkSharingForFlowBySharingCompletion(const std::shared_ptr<Y4SharingFlow>&, Y4SharingViewController&,
                                                       std::function<void()> completion) override {
            ++asks;
            // Kept instead of called, so the test decides when link sharing ends and can look at
            // the screen in between.
            pending = completion;
            return answer;
        }
        bool answer = true;
        int asks = 0;
        std::function<void()> pending;
    };
    auto delegate = std::make_shared<Delegate>();
    auto flow = std::make_shared<ScriptedFlow>("PHOTOS");
    flow->linkSharing = true;
    open({flow});
    sharing->setDelegate(delegate);
    fire(Y4SharingActionFlowChosen, flow);
    flow->publication->onFinish({});
    EXPECT_EQ(delegate->asks, 1);
    EXPECT_EQ(current(), sharing->afterPublishState());
    EXPECT_NE(page(), static_cast<Y4SharingView*>(sharing->afterPublishView().get()));
    // No timer ends this wait; the return to the main view comes from the completion.
    delegate->pending();
    runFor(1);
    EXPECT_EQ(current(), sharing->mainState());
    EXPECT_TRUE(pf::fileExists(Y4SharingViewController::flowsDataPath())) << "saved before leaving for link sharing";

    delegate->answer = false;
    // Goes to the state machine directly, so it works although the saved flow's button is disabled
    // by now.
    fire(Y4SharingActionFlowChosen, flow);
    flow->publication->onFinish({});
    EXPECT_EQ(page(), static_cast<Y4SharingView*>(sharing->afterPublishView().get()));
    runFor(2.1);
    EXPECT_EQ(current(), sharing->mainState());
}

// ---- Actions no state takes ------------------------------------------------------------------------

struct UnknownCase {
    // Compared with the state's own name(), so a misspelt one matches no state and fails the
    // test's first assertion.
    const char* state;
    unsigned action;
};

// Each case hands one action to one state and expects an exception, so an action wired up wrongly
// fails loudly instead of being dropped.
class Y4SharingViewControllerUnknownActionTest : public SharingFixture,
                                                 public ::testing::WithParamInterface<UnknownCase> {};

TEST_P(Y4SharingViewControllerUnknownActionTest, RaisesTheUnknownActionError) {
    auto flow = std::make_shared<ScriptedFlow>("PHOTOS");
    open({flow});
    const std::string name = GetParam().state;
    std::shared_ptr<Y4UiState> state;
    // The states have different types, so each is cast to their common base before the search by
    // name.
    for (std::shared_ptr<Y4UiState> s : {std::static_pointer_cast<Y4UiState>(sharing->mainState()),
                                         std::static_pointer_cast<Y4UiState>(sharing->convertingState()),
                                         std::static_pointer_cast<Y4UiState>(sharing->editMessageState()),
                                         std::static_pointer_cast<Y4UiState>(sharing->authorizingState()),
                                         std::static_pointer_cast<Y4UiState>(sharing->publishingState()),
                                         std::static_pointer_cast<Y4UiState>(sharing->afterPublishState())})
        if (s->name() == name)
            state = s;
    ASSERT_TRUE(state);
    try {
        // The state is passed in explicitly, so each state can be tried without walking a flow to
        // it. The machine itself stays on the main state, which is why the expected text names
        // Y4SharingMainState as the caller in every case.
        manager().fireActionInStateWithObject(GetParam().action, state, flow);
        FAIL() << "no error";
    } catch (const std::logic_error& e) {
        // rfind with position 0 can match only at the start, so this checks a prefix and leaves
        // open what the message says after it.
        EXPECT_EQ(std::string(e.what()).rfind("Unknown action = " + std::to_string(GetParam().action) +
                                                  ", state = " + name + ", callerState = Y4SharingMainState",
                                              0),
                  0u)
            << e.what();
    }
}

// A state that learns to take one of these actions must lose its row here, as the test would then
// find no exception.
INSTANTIATE_TEST_SUITE_P(
    States, Y4SharingViewControllerUnknownActionTest,
    ::testing::Values(UnknownCase{"Y4SharingMainState", 2}, UnknownCase{"Y4SharingMainState", 6},
                      UnknownCase{"Y4SharingMainState", 7}, UnknownCase{"Y4SharingMainState", 8},
                      UnknownCase{"Y4SharingConvertingState", 2}, UnknownCase{"Y4SharingConvertingState", 4},
                      UnknownCase{"Y4SharingConvertingState", 5}, UnknownCase{"Y4SharingConvertingState", 7},
                      UnknownCase{"Y4SharingEditMessageState", 4}, UnknownCase{"Y4SharingEditMessageState", 7},
                      UnknownCase{"Y4SharingAuthorizingState", 2}, UnknownCase{"Y4SharingAuthorizingState", 5},
                      UnknownCase{"Y4SharingPublishingState", 2}, UnknownCase{"Y4SharingPublishingState", 7},
                      UnknownCase{"Y4SharingAfterPublishState", 0}, UnknownCase{"Y4SharingAfterPublishState", 6}),
    [](const ::testing::TestParamInfo<UnknownCase>& info) {
        // Drops the nine characters of "Y4Sharing", so Y4SharingMainState with action 2 becomes
        // MainState2. State and action together keep the names unique, which the test library
        // requires.
        return std::string(info.param.state).substr(9) + std::to_string(info.param.action);
    });

// ---- Flows data, sign-on resume and closing -------------------------------------------------------

TEST_F(Y4SharingViewControllerTest, FlowsDataRoundTripUnderClassKeysAndKeepOtherEntries) {
    // An entry of a class that is not on this screen, written first to show that saving merges
    // into the file instead of replacing it.
    pf::PlistDict other{{"Y4OtherFlow.message", pf::Plist("kept")}};
    ASSERT_TRUE(pf::PropertyList::writeFile(Y4SharingViewController::flowsDataPath(), pf::Plist(other)));
    auto flow = std::make_shared<ScriptedFlow>("PHOTOS");
    // An accented letter and angle brackets, to show that encoding and markup characters survive
    // the file.
    flow->setMessage("héllo <b>");
    open({flow});
    sharing->saveFlowsData();
    const auto saved = pf::PropertyList::readFile(Y4SharingViewController::flowsDataPath());
    ASSERT_TRUE(saved);
    // Keys are the flow's class name, a dot and the field, so the record belongs to the class and
    // not to the flow's id.
    EXPECT_EQ((*saved)["ScriptedFlow.message"].asString(), "héllo <b>");
    EXPECT_EQ((*saved)["ScriptedFlow.id"].asString(), "PHOTOS");
    EXPECT_EQ((*saved)["Y4OtherFlow.message"].asString(), "kept");
    // Changed after saving, so the old text can only come back from the file.
    flow->setMessage("changed");
    sharing->restoreFlowsData();
    EXPECT_EQ(flow->message(), "héllo <b>");
}

// A record missing a key a whole record holds is skipped (and said), so its flow keeps its id and
// button; the other flows' records are restored.
TEST_F(Y4SharingViewControllerTest, ARecordLackingAKeyIsSkippedAndTheOthersRestored) {
    // The first record has a message but no id, the second is whole. Taking over the first one
    // partly would show as "without id" in the scripted flow.
    pf::PlistDict stored{{"ScriptedFlow.message", pf::Plist("without id")},
                         {"Y4MailImageSharingFlow.id", pf::Plist("MAIL")},
                         {"Y4MailImageSharingFlow.message", pf::Plist("restored")}};
    ASSERT_TRUE(pf::PropertyList::writeFile(Y4SharingViewController::flowsDataPath(), pf::Plist(stored)));
    auto scripted = std::make_shared<ScriptedFlow>("PHOTOS");
    scripted->setMessage("mine");
    auto mail = std::make_shared<Y4MailImageSharingFlow>();
    // The mail flow gets its id before the screen opens, as its button is found by that id.
    mail->setId("MAIL");
    open({scripted, mail});
    // Created just before the restore, so that the line about the skipped record falls within the
    // capture.
    corvo::test::LogCapture log;
    sharing->restoreFlowsData();
    EXPECT_EQ(scripted->id(), "PHOTOS");
    EXPECT_EQ(scripted->message(), "mine");
    EXPECT_EQ(mail->message(), "restored");
    EXPECT_TRUE(log.contains("sharing data of ScriptedFlow lacks \"id\": not restored"));
}

TEST_F(Y4SharingViewControllerTest, CloseFromTheMainViewRunsTheCloseBlockOnce) {
    open({std::make_shared<ScriptedFlow>("PHOTOS")});
    sharing->mainView()->closeButton()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(observer->events, std::vector<std::string>{"close"});
    // A second close, this time called directly, must find the screen already closed and not run
    // the block again.
    sharing->close();
    EXPECT_EQ(closes, 1);
}

TEST_F(Y4SharingViewControllerTest, ActionsOffTheMainThreadAreRefused) {
    open({std::make_shared<ScriptedFlow>("PHOTOS")});
    std::string error;
    // The exception is caught inside the thread, because one that leaves a thread's function ends
    // the whole program. The join comes before the text is read, so the two threads never touch it
    // at the same time.
    std::thread([&] {
        try {
            manager().fireAction(Y4SharingActionForward);
        } catch (const std::logic_error& e) {
            error = e.what();
        }
    }).join();
    EXPECT_EQ(error, "Not running on main thread");
}

// Replaces the scripted flow with the real mail flow, a picture on disk and a composer whose
// result is scripted. The composer's state is global, so it is reset before and after each test.
class Y4SharingViewControllerMailTest : public Y4SharingViewControllerTest {
protected:
    void SetUp() override {
        Y4SharingViewControllerTest::SetUp();
        pf::MailComposeViewController::resetForTests();
        picture = pf::joinPath(home(), "pic.png");
        // A real PNG file, since the flow reads the picture before it offers a mail. If writing
        // fails, SetUp stops here and the test body is not run.
        ASSERT_TRUE(pf::Image::filled(64, 48, pf::Color::rgb(10, 200, 30))->writePng(picture));
        flow = std::make_shared<Y4MailImageSharingFlow>();
        flow->setId("MAIL");
        flow->setShareFile(picture);
        flow->setMailSubject("My parrot");
        open({flow}, Y4ShareTypeImage);
    }
    void TearDown() override {
        flow.reset();
        pf::MailComposeViewController::resetForTests();
        Y4SharingViewControllerTest::TearDown();
    }
    std::string outbox() const { return pf::joinPath(home(), "Outbox"); }
    // The result is scripted before the flow is chosen, so the composer has its answer ready when
    // it comes up. The alert is returned only if exactly one is visible; null stands for none as
    // well as for several.
    std::shared_ptr<pf::AlertView> alertAfterSending() {
        pf::MailComposeViewController::scriptResult(pf::MailComposeResult::Sent);
        fire(Y4SharingActionFlowChosen, flow);
        runFor(3);
        const auto alerts = pf::AlertView::visibleAlerts();
        return alerts.size() == 1 ? alerts[0] : nullptr;
    }

    std::string picture;
    std::shared_ptr<Y4MailImageSharingFlow> flow;
};

TEST_F(Y4SharingViewControllerMailTest, AMailThatCannotBeWrittenShowsItsErrorAndTheScreenGoesOn) {
    // A plain file takes the place of the outbox folder, so the folder cannot be made and the send
    // fails on the device.
    ASSERT_TRUE(pf::writeFileAtomically(outbox(), std::string("a file where the folder should be")));
    auto alert = alertAfterSending();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Error");
    // Only the part up to the opening bracket is compared, so the test does not depend on the code
    // number.
    EXPECT_EQ(alert->message().rfind("Mail was not sent. Please try again.\n\nError: MailCompose (", 0), 0u)
        << alert->message();
    // The extra line names the exact path and what was found there.
    EXPECT_NE(alert->message().find(outbox() + ": it is a file, not a folder"), std::string::npos) << alert->message();
    answerAlert();
    runFor(1);
    EXPECT_EQ(current(), sharing->mainState());
    EXPECT_EQ(page(), static_cast<Y4SharingView*>(sharing->mainView().get()));

    // The same screen mails once the outbox can be written.
    ASSERT_TRUE(std::filesystem::remove(outbox()));
    // Sends with the same flow and screen as before, so nothing of the failed attempt may be left
    // over.
    EXPECT_FALSE(alertAfterSending());
    EXPECT_EQ(current(), sharing->mainState());
    // is_empty throws if the folder does not exist, so this asks both that the outbox was made and
    // that something was written into it.
    EXPECT_FALSE(std::filesystem::is_empty(outbox()));
}

TEST_F(Y4SharingViewControllerMailTest, AnUnreadablePictureIsRefusedWithoutAComposer) {
    // The picture was there when the screen opened and is gone when the mail is to be made, so the
    // check has to happen at sending time.
    ASSERT_TRUE(std::filesystem::remove(picture));
    auto alert = alertAfterSending();
    ASSERT_TRUE(alert);
    EXPECT_NE(alert->message().find("Error: Y4MailSharingFlowErrorDomain (1)"), std::string::npos);
    EXPECT_FALSE(presenter->presentedViewController() && sharing->presentedViewController()) << "no mail was offered";
    // The refusal comes before anything is written: not even the folder has been made, although
    // the composer was scripted to send.
    EXPECT_FALSE(std::filesystem::exists(outbox()));
    answerAlert();
    runFor(1);
    EXPECT_EQ(current(), sharing->mainState());
}

// After the app restarted for a sign-on, the screen reopens on the publishing step of the flow that
// had left to sign in (a flow of that class or of one derived from it), without the main view, and
// uses the exported file of the previous run; a class no flow has leaves the screen on its main view and keeps the
// class for the link screen.
struct SignOnResumeCase {
    const char* name;
    // The class name written before the screen opens, as if by the run that left to sign in.
    std::string storedClass;
    bool resumes;
};

// The three cases store the flow's own class, its base class and a class that no flow has.
class Y4SharingViewControllerSignOnTest : public SharingFixture,
                                          public ::testing::WithParamInterface<SignOnResumeCase> {};

TEST_P(Y4SharingViewControllerSignOnTest, ARestartResumesTheFlowThatLeftToSignIn) {
    const SignOnResumeCase& c = GetParam();
    // Set to false first, so that the true expected at the end can only come from opening the
    // screen.
    AnimRecording::sharedRecording()->setIsVideoProcessed(false);
    auto signOn = std::make_shared<Y4FacebookSsoManager>();
    // Has to be stored before open(), as the screen decides while opening whether to resume. No
    // action is fired in this test.
    signOn->saveLastFlowClass(c.storedClass);
    auto flow = std::make_shared<ScriptedFlow>("FB");
    open({flow}, Y4ShareTypeVideo, signOn);
    if (c.resumes) {
        EXPECT_EQ(current(), sharing->publishingState());
        EXPECT_EQ(sharing->publishingState()->flow(), flow);
        // Used up by the resume, so that the next opening starts on the main view again.
        EXPECT_FALSE(signOn->lastFlowClass());
        EXPECT_TRUE(flow->publication) << "publishing started";
    } else {
        EXPECT_EQ(current(), sharing->mainState());
        EXPECT_EQ(signOn->lastFlowClass(), c.storedClass);
    }
    // Holds whether or not a flow resumes.
    EXPECT_TRUE(AnimRecording::sharedRecording()->isVideoProcessed());
    // The case without a resume leaves its class stored, so it is removed here before another test
    // can find it.
    signOn->clearLastFlowClass();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Y4SharingViewControllerSignOnTest,
    ::testing::Values(SignOnResumeCase{"OwnFlowResumes", "ScriptedFlow", true},
                      SignOnResumeCase{"AFlowOfADerivedClassResumes", "Y4AbstractSharingFlow", true},
                      SignOnResumeCase{"ForeignClassWaits", "Other", false}),
    [](const ::testing::TestParamInfo<SignOnResumeCase>& info) { return std::string(info.param.name); });
