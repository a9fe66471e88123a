/*
 * Lets a test play the sharing flows by hand and watch how the screen reacts. open() builds the
 * sharing controller with its views and presents it, and fire() sends an action through its state
 * manager. When the screen starts a step, ScriptedFlow merely stores the feedback, so the step
 * stays pending until the test finishes, cancels or fails it through that pointer. The outcome can
 * be read from the observer's events, the current state and page, and the count of closes. open()
 * must come before the accessors and fire(), which go through the controller it creates.
 */
#pragma once
// Shared parts of the sharing tests: a flow whose answers are set by the test and which keeps the
// feedbacks it is given, an event observer that records, and a fixture with a sharing screen over
// a scripted flow list, loaded in a key window on virtual time.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Classes/Sharing/Flows/Y4AbstractSharingFlow.h"
#include "Classes/Sharing/States/Y4SharingStates.h"
#include "Classes/Sharing/Views/Y4SharingEditMessageView.h"
#include "Classes/Sharing/Views/Y4SharingMainView.h"
#include "Classes/Sharing/Views/Y4SharingMessageProgressViews.h"
#include "Classes/Sharing/Y4FacebookSsoManager.h"
#include "Classes/Sharing/Y4SharingEventObserver.h"
#include "Classes/Sharing/Y4SharingViewController.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/AlertView.h"
#include "Y4Marketing/Classes/Utils/task/Y4TaskFeedback.h"
#include "support/ShellTestEnv.h"

namespace sharingtest {

// The answers are plain public fields read on each call, so a test can change them between steps.
// No step ends by itself.
class ScriptedFlow : public Y4AbstractSharingFlow {
public:
    explicit ScriptedFlow(std::string id, unsigned type = Y4ShareTypeVideo) : m_type(type) { setId(std::move(id)); }
    std::string className() const override { return "ScriptedFlow"; }
    unsigned shareType() const override { return m_type; }
    bool shouldConvert() const override { return convert; }
    bool shouldEditMessage() const override { return edit; }
    bool shouldAuthorize() const override { return authorize; }
    bool shouldShowAuthorizingView() const override { return authorizingView; }
    bool shouldShowPublishingView() const override { return publishingView; }
    bool shouldOpenLinkSharing() const override { return linkSharing; }
    bool canCancelPublishing() const override { return cancelPublish; }
    // Keeps the latest feedback only; a null conversion means the screen has not asked for one
    // yet. Authorization and publication work the same way.
    void convertWithFeedback(const std::shared_ptr<Y4TaskFeedback>& f) override { conversion = f; }
    // The three cancel methods share one counter and don't touch the feedback, so a test that
    // wants the step to end as cancelled must report that itself.
    void cancelConverting() override { ++cancels; }
    void authorizeWithFeedbackAndViewController(const std::shared_ptr<Y4TaskFeedback>& f,
                                                const std::shared_ptr<Y4ViewController>&) override {
        authorization = f;
    }
    void cancelAuthorizing() override { ++cancels; }
    void publishWithFeedbackAndViewController(const std::shared_ptr<Y4TaskFeedback>& f,
                                              const std::shared_ptr<Y4ViewController>&) override {
        publication = f;
    }
    void cancelPublishing() override { ++cancels; }
    // The link is there from the start, whether or not anything was published.
    std::optional<std::string> shareLink() const override { return "https://example.test/v/1"; }

    // By default a flow needs no conversion, editing or authorization and shows its publishing
    // view, so a test switches on only the steps it is about.
    bool convert = false, edit = false, authorize = false, authorizingView = false, publishingView = true,
         linkSharing = false, cancelPublish = false;
    std::shared_ptr<Y4TaskFeedback> conversion, authorization, publication;
    int cancels = 0;

private:
    unsigned m_type;
};

// Turns the callbacks into short strings in the order they arrive, so a test can compare a whole
// run with one list. A select carries the flow's id, and a publish error its code, as in "publish
// error 5".
class RecordingObserver : public Y4SharingEventObserver {
public:
    void onSharingClose(unsigned) override { events.push_back("close"); }
    void onFlowSelect(const Y4SharingFlow& f) override { events.push_back("select " + f.id()); }
    void onConvertFinishForFlow(const Y4SharingFlow&) override { events.push_back("convert finish"); }
    void onConvertCancelForFlow(const Y4SharingFlow&) override { events.push_back("convert cancel"); }
    // The override has to keep the base's spelling to compile.
    void onConvertErrorForFlor(const Y4SharingFlow&) override { events.push_back("convert error"); }
    void onAuthorizeFinishForFlow(const Y4SharingFlow&) override { events.push_back("authorize finish"); }
    void onAuthorizeCancelForFlow(const Y4SharingFlow&) override { events.push_back("authorize cancel"); }
    void onPublishFinishForFlow(const Y4SharingFlow&) override { events.push_back("publish finish"); }
    void onPublishCancelForFlow(const Y4SharingFlow&) override { events.push_back("publish cancel"); }
    void onPublishErrorForFlow(const pf::Error& e, const Y4SharingFlow&) override {
        events.push_back("publish error " + std::to_string(e.code));
    }
    std::vector<std::string> events;
};

class SharingFixture : public corvo::test::ShellTestEnv {
protected:
    void SetUp() override {
        ShellTestEnv::SetUp();
        pf::AlertView::resetForTests();
        presenter = pf::ViewController::make<Y4ViewController>();
        // The presenter must be the window's root before open() can present the sharing screen
        // from it.
        window->setRootViewController(presenter);
        runFor(0.1);
    }
    void TearDown() override {
        // The sharing controller is released before the presenter, and its close block, which
        // points at this fixture, goes while the fixture is still alive.
        sharing.reset();
        presenter.reset();
        pf::AlertView::resetForTests();
        ShellTestEnv::TearDown();
    }

    // A video sharing screen over the flows, presented and on its main view.
    void open(std::vector<std::shared_ptr<Y4SharingFlow>> flows, unsigned shareType = Y4ShareTypeVideo,
              std::shared_ptr<Y4FacebookSsoManager> signOn = nullptr) {
        // Everything is set before the presentation below, so the screen has its views, share type
        // and observer when it appears.
        sharing = pf::ViewController::make<Y4SharingViewController>();
        // Without a manager from the test the controller keeps whatever it has by default.
        if (signOn)
            sharing->setFacebookSsoManager(std::move(signOn));
        sharing->setCloseBlock([this] { ++closes; });
        sharing->setShareType(shareType);
        // A new observer per call starts with no events, while closes keeps counting across calls.
        observer = std::make_shared<RecordingObserver>();
        sharing->setEventObserver(observer);
        sharing->setMainView(pf::View::make<Y4SharingMainView>(std::move(flows)));
        sharing->setConvertingView(pf::View::make<Y4SharingConvertingView>());
        sharing->setAuthorizingView(pf::View::make<Y4SharingAuthorizingView>());
        sharing->setEditMessageView(pf::View::make<Y4SharingEditTitleAndMessageView>());
        sharing->setPublishingView(pf::View::make<Y4SharingPublishingView>());
        sharing->setAfterPublishView(pf::View::make<Y4SharingAfterPublishView>());
        sharing->addBackgroundImageWithContentMode(nullptr, pf::ContentMode::ScaleAspectFill);
        presenter->presentCompatibleViewControllerAnimatedCompletion(sharing, false);
        runFor(1);
    }
    // Valid only after open(), as sharing is null until then; the same holds for current(), page()
    // and fire().
    Y4UiStateManager& manager() { return sharing->stateManager(); }
    std::shared_ptr<Y4UiState> current() { return manager().currentState(); }
    // A borrowed pointer: fetch it again after fire(), because the current view may have changed.
    Y4SharingView* page() { return sharing->currentView(); }
    // Fires an action in the current state and lets the slides run.
    void fire(unsigned action, std::shared_ptr<Y4SharingFlow> flow = nullptr) {
        manager().fireActionWithObject(action, std::move(flow));
        runFor(1);
    }
    // Answers the last of the visible alerts, without animation, and fails if there is none. Being
    // an ASSERT in a helper, that failure does not stop the calling test.
    static void answerAlert(int button = 0) {
        auto alerts = pf::AlertView::visibleAlerts();
        ASSERT_FALSE(alerts.empty());
        alerts.back()->dismissWithClickedButtonIndex(button, false);
    }

    std::shared_ptr<Y4ViewController> presenter;
    std::shared_ptr<Y4SharingViewController> sharing;
    std::shared_ptr<RecordingObserver> observer;
    int closes = 0;
};

} // namespace sharingtest
