#pragma once
// The modal sharing screen: one button per destination, then the chosen flow's steps (convert,
// edit a message, sign in, publish, done) as pages that slide in and out. It owns the state
// manager, the six states and the six pages, keeps the flows' data across a sign-on restart in
// "y4SharingViewControllerData.plist", reports to an analytics observer and calls back into the
// parrot scene when it closes and when a link is to be shared. Shared object, owned by its
// presenter; main thread.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/ImageView.h"
#include "Y4Marketing/Classes/UI/Y4ViewController.h"

class Y4FacebookSsoManager;
class Y4SharingAfterPublishState;
class Y4SharingAfterPublishView;
class Y4SharingAuthorizingState;
class Y4SharingAuthorizingView;
class Y4SharingConvertingState;
class Y4SharingConvertingView;
class Y4SharingEditMessageState;
class Y4SharingEditMessageView;
class Y4SharingEventObserver;
class Y4SharingFlow;
class Y4SharingMainState;
class Y4SharingMainView;
class Y4SharingPlaybackViewController;
class Y4SharingPublishingState;
class Y4SharingPublishingView;
class Y4SharingView;
class Y4SharingViewController;
class Y4UiStateManager;

class Y4SharingViewControllerDelegate {
public:
    virtual ~Y4SharingViewControllerDelegate() = default;
    // True when a link-sharing screen was presented over the sharing screen (the completion runs
    // once it is shown); false when there is no link to offer.
    virtual bool openLinkSharingForFlowBySharingCompletion(const std::shared_ptr<Y4SharingFlow>& /*flow*/,
                                                           Y4SharingViewController& /*sharing*/,
                                                           std::function<void()> /*completion*/) {
        return false;
    }
};

class Y4SharingViewController : public Y4ViewController {
public:
    static constexpr const char* kFlowsDataFileName = "y4SharingViewControllerData.plist";
    // A few remembered choices of each sharing flow.
    static constexpr std::size_t kMaxFlowsDataFileBytes = 64 * 1024;
    static constexpr double kSlideDuration = 0.5;

    ~Y4SharingViewController() override;

    // ---- Set by the creator before the view loads ------------------------------------------------
    void setDelegate(std::weak_ptr<Y4SharingViewControllerDelegate> d) { m_delegate = std::move(d); }
    void setCloseBlock(std::function<void()> block) { m_closeBlock = std::move(block); }
    void setFacebookSsoManager(std::shared_ptr<Y4FacebookSsoManager> m) { m_facebookSsoManager = std::move(m); }
    const std::shared_ptr<Y4FacebookSsoManager>& facebookSsoManager() const { return m_facebookSsoManager; }
    void setEventObserver(std::shared_ptr<Y4SharingEventObserver> o) { m_eventObserver = std::move(o); }
    Y4SharingEventObserver& eventObserver();
    void setPlaybackViewController(std::shared_ptr<Y4SharingPlaybackViewController> p) { m_playback = std::move(p); }
    const std::shared_ptr<Y4SharingPlaybackViewController>& playbackViewController() const { return m_playback; }
    unsigned shareType() const { return m_shareType; }
    void setShareType(unsigned t) { m_shareType = t; }
    void setMainView(std::shared_ptr<Y4SharingMainView> v) { m_mainView = std::move(v); }
    void setConvertingView(std::shared_ptr<Y4SharingConvertingView> v) { m_convertingView = std::move(v); }
    void setEditMessageView(std::shared_ptr<Y4SharingEditMessageView> v) { m_editMessageView = std::move(v); }
    void setAuthorizingView(std::shared_ptr<Y4SharingAuthorizingView> v) { m_authorizingView = std::move(v); }
    void setPublishingView(std::shared_ptr<Y4SharingPublishingView> v) { m_publishingView = std::move(v); }
    void setAfterPublishView(std::shared_ptr<Y4SharingAfterPublishView> v) { m_afterPublishView = std::move(v); }
    // The first use of the root view: everything above must be set before.
    void addBackgroundImageWithContentMode(const std::shared_ptr<pf::Image>& image, pf::ContentMode mode);

    // ---- Pages ----------------------------------------------------------------------------------
    void showMainView(std::function<void()> completion = {});
    void showConvertingView(std::function<void()> completion = {});
    void showEditMessageView(std::function<void()> completion = {});
    void showAuthorizingViewCompletion(bool hidden, std::function<void()> completion = {});
    void showPublishingViewCompletion(bool hidden, std::function<void()> completion = {});
    void showAfterPublishView(bool hidden);
    void showPlaybackViewWithCcompletion(std::function<void()> completion = {});

    // Deletes a processed recording's export files (video share), then runs the close block once.
    void close();
    void saveFlowsData();
    void restoreFlowsData();
    static std::string flowsDataPath();
    bool openLinkSharingForFlowCompletion(const std::shared_ptr<Y4SharingFlow>& flow, std::function<void()> completion);

    void loadView() override;
    void viewDidAppear(bool animated) override;

    // ---- Parts ----------------------------------------------------------------------------------
    Y4UiStateManager& stateManager() { return *m_stateManager; }
    const std::shared_ptr<Y4SharingMainState>& mainState() const { return m_mainState; }
    const std::shared_ptr<Y4SharingConvertingState>& convertingState() const { return m_convertingState; }
    const std::shared_ptr<Y4SharingEditMessageState>& editMessageState() const { return m_editMessageState; }
    const std::shared_ptr<Y4SharingAuthorizingState>& authorizingState() const { return m_authorizingState; }
    const std::shared_ptr<Y4SharingPublishingState>& publishingState() const { return m_publishingState; }
    const std::shared_ptr<Y4SharingAfterPublishState>& afterPublishState() const { return m_afterPublishState; }
    const std::shared_ptr<Y4SharingMainView>& mainView() const { return m_mainView; }
    const std::shared_ptr<Y4SharingConvertingView>& convertingView() const { return m_convertingView; }
    const std::shared_ptr<Y4SharingEditMessageView>& editMessageView() const { return m_editMessageView; }
    const std::shared_ptr<Y4SharingAuthorizingView>& authorizingView() const { return m_authorizingView; }
    const std::shared_ptr<Y4SharingPublishingView>& publishingView() const { return m_publishingView; }
    const std::shared_ptr<Y4SharingAfterPublishView>& afterPublishView() const { return m_afterPublishView; }
    const std::shared_ptr<pf::ImageView>& backgroundView() const { return m_backgroundView; }
    Y4SharingView* currentView() const { return m_currentView; }

private:
    std::vector<Y4SharingView*> pages() const;
    void bindStates(Y4SharingViewController* controller);
    void showNextViewForwardCompletion(Y4SharingView* next, bool forward, std::function<void()> completion);
    void swapWithoutAnimation(Y4SharingView* next);
    static bool isSignOnStart();

    std::weak_ptr<Y4SharingViewControllerDelegate> m_delegate;
    std::function<void()> m_closeBlock;
    std::shared_ptr<Y4FacebookSsoManager> m_facebookSsoManager;
    std::shared_ptr<Y4SharingEventObserver> m_eventObserver;
    std::shared_ptr<Y4SharingPlaybackViewController> m_playback;
    unsigned m_shareType = 0;
    std::unique_ptr<Y4UiStateManager> m_stateManager;
    std::shared_ptr<Y4SharingMainState> m_mainState;
    std::shared_ptr<Y4SharingConvertingState> m_convertingState;
    std::shared_ptr<Y4SharingEditMessageState> m_editMessageState;
    std::shared_ptr<Y4SharingAuthorizingState> m_authorizingState;
    std::shared_ptr<Y4SharingPublishingState> m_publishingState;
    std::shared_ptr<Y4SharingAfterPublishState> m_afterPublishState;
    std::shared_ptr<pf::ImageView> m_backgroundView;
    std::shared_ptr<Y4SharingMainView> m_mainView;
    std::shared_ptr<Y4SharingConvertingView> m_convertingView;
    std::shared_ptr<Y4SharingEditMessageView> m_editMessageView;
    std::shared_ptr<Y4SharingAuthorizingView> m_authorizingView;
    std::shared_ptr<Y4SharingPublishingView> m_publishingView;
    std::shared_ptr<Y4SharingAfterPublishView> m_afterPublishView;
    Y4SharingView* m_currentView = nullptr;

protected:
    friend class pf::ViewController;
    Y4SharingViewController();
};
