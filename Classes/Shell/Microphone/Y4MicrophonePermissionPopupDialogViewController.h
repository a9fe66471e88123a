#pragma once
// The first screen of a launch, over the launch image: it makes sure the app may use the
// microphone before the scene is built. On the very first start it shows the asking popup and
// then the platform's permission request (storing "recPermPrompt" once answered); on later starts
// it asks the platform again and, when access is denied, shows the warning popup whose "FIX IT"
// opens the picture guide. When the flow is over it tells its delegate micPopupDialogDone. The
// flow runs at most once per process. For Simplified Chinese a health advisory is shown over the
// background and the popups wait 2 s. Shared object; main thread only (permission answers are
// moved to the main loop).
#include <memory>

#include "Classes/Shell/Microphone/Y4MicFixItPopup.h"
#include "Classes/Shell/Microphone/Y4MicWarningPopup.h"
#include "Platform/Core/Subscription.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/TextView.h"
#include "Y4Marketing/Classes/UI/Y4KeyOverlayView.h"
#include "Y4Marketing/Classes/UI/Y4ViewController.h"

class Y4MicrophonePermissionPopupDialogDelegate {
public:
    virtual ~Y4MicrophonePermissionPopupDialogDelegate() = default;
    virtual void micPopupDialogDone() {}
};

class Y4MicrophonePermissionPopupDialogViewController : public Y4ViewController,
                                                        public Y4MicWarningPopupDelegate,
                                                        public Y4MicFixItPopupDelegate {
public:
    static constexpr const char* kRecPermPromptKey = "recPermPrompt";
    static constexpr double kChineseDelay = 2.0;
    static constexpr const char* kHealthAdvisory =
        "健康游戏忠告\n抵制不良游戏，拒绝盗版游戏。\n注意自我保护，谨防受骗上当。\n适度游戏益脑，沉迷游戏伤身。\n"
        "合理安排时间，享受健康生活。";

    ~Y4MicrophonePermissionPopupDialogViewController() override;

    void viewDidLoad() override;

    // Shows what is due, or reports done at once.
    void handleMicPopupDialog();
    bool showMicPopupDialogIfNeeded();
    void showMicPopupDialogFirstStart();
    void showMicPopupDialogWarning();
    void showMicPopupDialogDelayed();
    void showMicPopupDialog(bool ask);
    void requestRecordPermissionFirstStartDone(bool granted);
    void requestRecordPermissionNotFirstStartDone(bool granted);
    bool getIsShowingMicPopup() const { return m_isShowingMicPopup; }

    // From the popups.
    void micPopupButtonPressed() override;
    void closeMicPopup() override;
    void closeMicFixView() override;

    unsigned supportedInterfaceOrientations() const override;

    // The delegate is not owned.
    const std::weak_ptr<Y4MicrophonePermissionPopupDialogDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<Y4MicrophonePermissionPopupDialogDelegate> d) { m_delegate = std::move(d); }
    int micPopupState() const { return m_micPopupState; }
    std::shared_ptr<Y4KeyOverlayView> micPopup() const { return m_micPopup; }
    void setMicPopup(std::shared_ptr<Y4KeyOverlayView> popup) { m_micPopup = std::move(popup); }
    std::shared_ptr<pf::ImageView> backgroundView() const { return m_backgroundView; }
    void setBackgroundView(std::shared_ptr<pf::ImageView> view) { m_backgroundView = std::move(view); }
    std::shared_ptr<pf::TextView> chineseInfo() const { return m_chineseInfo; }
    void setChineseInfo(std::shared_ptr<pf::TextView> view) { m_chineseInfo = std::move(view); }
    // Two further text views the screen only carries: nothing makes them or puts them on screen.
    std::shared_ptr<pf::TextView> chineseAppName() const { return m_chineseAppName; }
    void setChineseAppName(std::shared_ptr<pf::TextView> view) { m_chineseAppName = std::move(view); }
    std::shared_ptr<pf::TextView> chineseGPIDInfo() const { return m_chineseGPIDInfo; }
    void setChineseGPIDInfo(std::shared_ptr<pf::TextView> view) { m_chineseGPIDInfo = std::move(view); }
    std::shared_ptr<Y4MicWarningPopup> warningPopup() const { return m_warningPopup.lock(); }
    std::shared_ptr<Y4MicFixItPopup> fixItPopup() const { return m_fixItPopup.lock(); }

    // Whether the once-per-process flow has run (tests start it afresh).
    static bool hasRunThisProcess();
    static void resetForTests();

private:
    void putBackgroundOnScreen();
    void removeMicPopup();
    // Runs fn on the main loop after delay seconds (at the next turn for 0), unless the screen has gone.
    void later(double delay, void (Y4MicrophonePermissionPopupDialogViewController::*fn)());

    int m_micPopupState = 0;
    bool m_isShowingMicPopup = false;
    std::weak_ptr<Y4MicrophonePermissionPopupDialogDelegate> m_delegate;
    std::shared_ptr<Y4KeyOverlayView> m_micPopup;
    std::shared_ptr<pf::ImageView> m_backgroundView;
    std::shared_ptr<pf::TextView> m_chineseInfo;
    std::shared_ptr<pf::TextView> m_chineseAppName;
    std::shared_ptr<pf::TextView> m_chineseGPIDInfo;
    std::weak_ptr<Y4MicWarningPopup> m_warningPopup;
    std::weak_ptr<Y4MicFixItPopup> m_fixItPopup;
    pf::Subscriptions m_flowTimers;

protected:
    friend class pf::ViewController;
    // initWithBackgroundImage:
    explicit Y4MicrophonePermissionPopupDialogViewController(std::shared_ptr<pf::Image> background);
};
