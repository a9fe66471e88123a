/*
 * Runs a sharing session as pages driven by state objects that hold a pointer back to this screen.
 * loadView gives the pages the state manager, builds them, then either resumes the flow that left
 * for sign-in or enters the main state. The page-showing methods end in a slide or a swap in
 * place, and both routes maintain m_currentView. Flow data is merged into a property list by
 * saveFlowsData and read back before a flow resumes. Pages, playback and sign-on manager must be
 * set before the view loads, since loadView reads them.
 */
#include "Classes/Sharing/Y4SharingViewController.h"

#include "Classes/Engine/Recording/AnimRecording.h"
#include "Classes/Game/MurrelAppDelegate.h"
#include "Classes/Sharing/Flows/Y4SharingFlow.h"
#include "Classes/Sharing/States/Y4SharingStates.h"
#include "Classes/Sharing/Views/Y4SharingEditMessageView.h"
#include "Classes/Sharing/Views/Y4SharingMainView.h"
#include "Classes/Sharing/Views/Y4SharingMessageProgressViews.h"
#include "Classes/Sharing/Y4AnalyticsSharingEventObserver.h"
#include "Classes/Sharing/Y4FacebookSsoManager.h"
#include "Classes/Sharing/Y4SharingPlaybackViewController.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Sandbox.h"
#include "Y4Marketing/Classes/UI/Y4CatUtils.h"

// The states are bound in the body, once they have all been built. They receive a plain pointer,
// which the destructor takes back.
Y4SharingViewController::Y4SharingViewController()
    : m_stateManager(std::make_unique<Y4UiStateManager>()), m_mainState(std::make_shared<Y4SharingMainState>()),
      m_convertingState(std::make_shared<Y4SharingConvertingState>()),
      m_editMessageState(std::make_shared<Y4SharingEditMessageState>()),
      m_authorizingState(std::make_shared<Y4SharingAuthorizingState>()),
      m_publishingState(std::make_shared<Y4SharingPublishingState>()),
      m_afterPublishState(std::make_shared<Y4SharingAfterPublishState>()) {
    bindStates(this);
}

Y4SharingViewController::~Y4SharingViewController() {
    // The states outlive nothing of the screen: a feedback still held by a flow must find no screen.
    bindStates(nullptr);
}

void Y4SharingViewController::bindStates(Y4SharingViewController* controller) {
    for (Y4SharingCommonState* state : std::initializer_list<Y4SharingCommonState*>{
             m_mainState.get(), m_convertingState.get(), m_editMessageState.get(), m_authorizingState.get(),
             m_publishingState.get(), m_afterPublishState.get()})
        state->setViewController(controller);
}

// An observer given through setEventObserver is kept; otherwise the analytics one is made on first
// use. The reference holds until another observer is set.
Y4SharingEventObserver& Y4SharingViewController::eventObserver() {
    if (!m_eventObserver)
        m_eventObserver = std::make_shared<Y4AnalyticsSharingEventObserver>();
    return *m_eventObserver;
}

// Without an app delegate this counts as an ordinary start.
bool Y4SharingViewController::isSignOnStart() {
    auto delegate = MurrelAppDelegate::getDelegate();
    return delegate && delegate->isSingleSignOnStart();
}

// Entries may be null, as a creator need not set every page; the loops in loadView skip those.
std::vector<Y4SharingView*> Y4SharingViewController::pages() const {
    return {m_mainView.get(),        m_convertingView.get(), m_editMessageView.get(),
            m_authorizingView.get(), m_publishingView.get(), m_afterPublishView.get()};
}

void Y4SharingViewController::loadView() {
    const pf::Rect screen{0, 0, Y4CatUtils::realScreenWidth(), Y4CatUtils::realScreenHeight()};
    setView(makeRootView(screen));
    eventObserver();
    // The manager and the play button's visibility are set before loadViewWithFrame, so the pages
    // have them while they build their views.
    for (Y4SharingView* page : pages())
        if (page)
            page->setStateManager(m_stateManager.get());
    if (m_mainView)
        m_mainView->setPlayButtonVisible(m_playback != nullptr);
    for (Y4SharingView* page : pages())
        if (page)
            page->loadViewWithFrame(screen);

    // A flow that left the app to sign in resumes where it stopped.
    if (m_facebookSsoManager && m_facebookSsoManager->lastFlowClass() && m_mainView) {
        // A resumed video share marks the recording as processed before its flow continues.
        // close() also relies on this flag to delete the export files.
        if (m_shareType == Y4ShareTypeVideo)
            AnimRecording::sharedRecording()->setIsVideoProcessed(true);
        restoreFlowsData();
        const std::string wanted = *m_facebookSsoManager->lastFlowClass();
        for (const auto& flow : m_mainView->flows()) {
            if (flow->isKindOfClass(wanted)) {
                // Forgotten before the action fires, so the same sign-in is not resumed twice. If
                // no flow matches, the name stays stored and the main state is entered below.
                m_facebookSsoManager->clearLastFlowClass();
                m_stateManager->fireActionInStateWithObject(Y4SharingActionSignOnResume, m_authorizingState, flow);
                return;
            }
        }
    }
    m_stateManager->fireActionInState(Y4SharingActionForward, m_mainState);
}

void Y4SharingViewController::viewDidAppear(bool animated) {
    Y4ViewController::viewDidAppear(animated);
    if (!isSignOnStart() || !m_facebookSsoManager || !m_mainView)
        return;
    // Reopens link sharing after a sign-on start. Both names must still be remembered, and
    // loadView clears the last flow class when it resumes a flow. The link flow is matched by its
    // exact class name, while loadView asks isKindOfClass.
    const auto& linkClass = m_facebookSsoManager->lastLinkFlowClass();
    if (!linkClass || !m_facebookSsoManager->lastFlowClass())
        return;
    for (const auto& flow : m_mainView->flows())
        if (flow->className() == *linkClass)
            openLinkSharingForFlowCompletion(flow, {});
}

// Calling view() can load the screen and put a page in it, so the picture goes in at index 0,
// behind whatever is there. The shade is a child of the picture, which is why its frame starts at
// 0,0; its alpha of 127/255 darkens the picture by about half.
void Y4SharingViewController::addBackgroundImageWithContentMode(const std::shared_ptr<pf::Image>& image,
                                                                pf::ContentMode mode) {
    auto root = view();
    m_backgroundView = pf::View::make<pf::ImageView>(root->frame());
    m_backgroundView->setImage(image);
    m_backgroundView->setContentMode(mode);
    m_backgroundView->setClipsToBounds(true);
    auto shade = pf::View::make<pf::View>(pf::Rect{0, 0, root->frame().width(), root->frame().height()});
    shade->setBackgroundColor(pf::Color::black(127.0 / 255.0));
    m_backgroundView->addSubview(shade);
    root->insertSubviewAtIndex(m_backgroundView, 0);
}

// ---- Showing pages ---------------------------------------------------------------------------------

void Y4SharingViewController::showNextViewForwardCompletion(Y4SharingView* next, bool forward,
                                                            std::function<void()> completion) {
    // With no page to show, the completion is not run either.
    if (!next)
        return;
    auto root = view();
    auto nextView = next->sharingViewAsView();
    // The first page appears in place, with no slide, and the completion runs before this method
    // returns.
    if (!m_currentView) {
        next->viewWillAppear();
        root->addSubview(nextView);
        next->viewDidAppear();
        m_currentView = next;
        if (completion)
            completion();
        return;
    }
    Y4SharingView* old = m_currentView;
    // Asking for the page already shown moves nothing and sends no appear calls, but the caller
    // still gets its completion.
    if (old == next) {
        if (completion)
            completion();
        return;
    }
    auto oldView = old->sharingViewAsView();
    const double width = Y4CatUtils::realScreenWidth();
    // At a width of 320, going forward places the new page at x 320 and moves both pages by -320:
    // the new one ends at 0 and the old one at -320. Going back uses -320, so both move right.
    const double offset = forward ? width : -width;
    pf::View::performWithoutAnimation([&] { nextView->setFrame(nextView->frame().offsetBy(offset, 0)); });
    root->addSubview(nextView);
    old->viewWillDisappear();
    next->viewWillAppear();
    // The completion holds the screen itself, because old and next are plain pointers to pages the
    // screen owns.
    auto self = std::static_pointer_cast<Y4SharingViewController>(shared_from_this());
    pf::View::animate(
        kSlideDuration,
        [&] {
            oldView->setFrame(oldView->frame().offsetBy(-offset, 0));
            nextView->setFrame(nextView->frame().offsetBy(-offset, 0));
        },
        [self, old, next, oldView, offset, completion = std::move(completion)](bool) {
            oldView->removeFromSuperview();
            // The old page was left one width off the screen. Adding the offset again returns it
            // to its starting place, so its next showing can be positioned from there.
            pf::View::performWithoutAnimation([&] { oldView->setFrame(oldView->frame().offsetBy(offset, 0)); });
            old->viewDidDisappear();
            next->viewDidAppear();
            // The current page changes when the slide ends, so until then currentView() still
            // gives the old one. It is updated before the completion, which may ask for another
            // page.
            self->m_currentView = next;
            if (completion)
                completion();
        });
}

// Replaces the page at once. The old page finishes disappearing before the new one starts to
// appear, whereas a slide announces both before moving. If next is already current, no calls are
// sent. next must not be null.
void Y4SharingViewController::swapWithoutAnimation(Y4SharingView* next) {
    if (m_currentView && m_currentView != next) {
        m_currentView->viewWillDisappear();
        m_currentView->sharingViewAsView()->removeFromSuperview();
        m_currentView->viewDidDisappear();
    }
    if (m_currentView != next) {
        next->viewWillAppear();
        view()->addSubview(next->sharingViewAsView());
        next->viewDidAppear();
    }
    m_currentView = next;
}

void Y4SharingViewController::showMainView(std::function<void()> completion) {
    showNextViewForwardCompletion(m_mainView.get(), false, std::move(completion));
}

void Y4SharingViewController::showConvertingView(std::function<void()> completion) {
    showNextViewForwardCompletion(m_convertingView.get(), true, std::move(completion));
}

void Y4SharingViewController::showEditMessageView(std::function<void()> completion) {
    // The direction depends on where the user comes from: the main and converting pages precede
    // this one, so it slides in forward. From a later page, such as authorizing, it slides back.
    const bool forward = m_currentView == m_mainView.get() || m_currentView == m_convertingView.get();
    showNextViewForwardCompletion(m_editMessageView.get(), forward, std::move(completion));
}

// A hidden page still becomes the current one, so later moves start from it although nothing of it
// is seen. The page must have been set.
void Y4SharingViewController::showAuthorizingViewCompletion(bool hidden, std::function<void()> completion) {
    m_authorizingView->setHidden(hidden);
    showNextViewForwardCompletion(m_authorizingView.get(), true, std::move(completion));
}

void Y4SharingViewController::showPublishingViewCompletion(bool hidden, std::function<void()> completion) {
    m_publishingView->setHidden(hidden);
    // Between a visible authorizing page and this one there is no slide, just a swap, and the
    // completion runs before returning. If the authorizing page was hidden, the publishing page
    // slides in as usual.
    if (m_currentView == m_authorizingView.get() && !m_authorizingView->isHidden()) {
        swapWithoutAnimation(m_publishingView.get());
        if (completion)
            completion();
        return;
    }
    showNextViewForwardCompletion(m_publishingView.get(), true, std::move(completion));
}

void Y4SharingViewController::showAfterPublishView(bool hidden) {
    m_afterPublishView->setHidden(hidden);
    swapWithoutAnimation(m_afterPublishView.get());
}

// Without a playback screen nothing is presented and the completion is not run.
void Y4SharingViewController::showPlaybackViewWithCcompletion(std::function<void()> completion) {
    if (!m_playback)
        return;
    m_playback->setModalTransitionStyle(pf::ModalTransitionStyle::CrossDissolve);
    presentCompatibleViewControllerAnimatedCompletion(m_playback, true, std::move(completion));
}

// ---- Closing, flows data, link sharing ---------------------------------------------------------------

void Y4SharingViewController::close() {
    if (m_shareType == Y4ShareTypeVideo && AnimRecording::sharedRecording()->isVideoProcessed())
        AnimRecording::sharedRecording()->deleteFilesForVideoEncoding();
    // The close block may release the presenter's last reference to this screen, so one is held
    // until the method ends.
    auto keepAlive = shared_from_this();
    // The block is moved out and the member emptied before the call, so a second close(), even
    // from inside the block, finds nothing to run.
    auto block = std::move(m_closeBlock);
    m_closeBlock = nullptr;
    if (block)
        block();
}

std::string Y4SharingViewController::flowsDataPath() {
    return pf::joinPath(pf::Sandbox::documentsPath(), kFlowsDataFileName);
}

// Starts from the stored dictionary and lets the flows write into it, so entries they do not touch
// survive. A file that cannot be read is replaced by an empty dictionary. Reading and writing
// share the same limit of 65536 bytes.
void Y4SharingViewController::saveFlowsData() {
    // Built in place: GCC 12 takes a temporary fallback Plist for uninitialised (a false alarm).
    std::optional<pf::Plist> stored = pf::PropertyList::readFile(flowsDataPath(), kMaxFlowsDataFileBytes);
    if (!stored)
        stored.emplace(pf::PlistDict{});
    pf::Plist& data = *stored;
    pf::PlistDict& dictionary = data.dict();
    if (m_mainView)
        for (const auto& flow : m_mainView->flows())
            flow->saveDataToDictionary(dictionary);
    pf::PropertyList::writeFile(flowsDataPath(), data, pf::Durability::Synced, kMaxFlowsDataFileBytes);
}

void Y4SharingViewController::restoreFlowsData() {
    const auto data = pf::PropertyList::readFile(flowsDataPath(), kMaxFlowsDataFileBytes);
    if (!data || !data->isDict() || !m_mainView)
        return;
    const pf::PlistDict& dictionary = data->asDict();
    for (const auto& flow : m_mainView->flows()) {
        const std::string prefix = flow->className() + ".";
        // Keys are sorted, so the first key not below the prefix shows whether this flow has a
        // record. For a class "A" the prefix is "A."; if the search lands on "AB.id", its first
        // two characters differ from "A." and the flow is skipped. The dot keeps apart classes
        // whose names begin alike.
        const auto saved = dictionary.lower_bound(prefix);
        if (saved == dictionary.end() || saved->first.compare(0, prefix.size(), prefix) != 0)
            continue; // never saved: the flow stays as it was made
        // A record missing a key (an older or damaged file) would leave the flow without its id or
        // link, and so without its button; it stays as it was made, the others are restored.
        std::string missing;
        // The first missing key is enough to reject the record, and it is the one named in the
        // log.
        for (const std::string& key : flow->requiredDataKeys())
            if (missing.empty() && !dictionary.count(prefix + key))
                missing = key;
        if (!missing.empty()) {
            pf::Log::warning("sharing data of " + flow->className() + " lacks \"" + missing + "\": not restored");
            continue;
        }
        flow->restoreDataFromDictionary(dictionary);
    }
}

bool Y4SharingViewController::openLinkSharingForFlowCompletion(const std::shared_ptr<Y4SharingFlow>& flow,
                                                               std::function<void()> completion) {
    // On an ordinary start the flows and the link flow's name are stored before the link screen
    // opens, so viewDidAppear can find them after a sign-on restart. On a sign-on start the stored
    // data is left alone.
    if (!isSignOnStart()) {
        saveFlowsData();
        if (m_facebookSsoManager)
            m_facebookSsoManager->saveLastLinkFlowClass(flow->className());
    }
    // If the delegate has gone, the result is false and the completion is not run.
    auto delegate = m_delegate.lock();
    return delegate && delegate->openLinkSharingForFlowBySharingCompletion(flow, *this, std::move(completion));
}
