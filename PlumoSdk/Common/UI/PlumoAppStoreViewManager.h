#pragma once
// Shows another app's store page inside the host app: takes the numeric store id from a store URL,
// loads the product sheet with a load time-out, presents it over the host's screen and reports the
// end through a task feedback (re-posted to the caller's queue). A page that does not load in time
// is opened outside the app instead. Every request ends in exactly one onCancel (no store id) or
// onFinish without result. One shared manager, one sheet at a time; main thread (requests may come
// from any thread).
#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/RunLoop.h"
#include "PlumoSdk/Common/Task/PlumoQueueTaskFeedbackWrapper.h"
#include "PlumoSdk/Common/UI/PlumoStoreProductSheet.h"
#include "PlumoSdk/Common/UI/PlumoiOS7AppStoreViewController.h"

class PlumoAppStoreViewManager : public PlumoiOS7AppStoreViewControllerDelegate {
public:
    static PlumoAppStoreViewManager& sharedManager();
    static bool hasAppStoreViewSupport();
    // The plain sheet before system 7.0, the non-rotating one that reports its disappearance after;
    // none without store support.
    static std::shared_ptr<PlumoStoreProductSheet> buildController();
    static std::optional<std::string> appStoreIdentifierFromUrl(const std::optional<std::string>& url);
    static bool canOpenUrl(const std::string& url);
    static void presentAppStoreViewForUrlWithTimeout(const std::string& url, int timeoutSeconds,
                                                     std::shared_ptr<PlumoTaskFeedback> feedback,
                                                     std::weak_ptr<pf::ViewController> parent);
    static int loadTimeout();

    void presentAppStoreViewForUrl(const std::string& url, std::shared_ptr<PlumoTaskFeedback> feedback,
                                   std::weak_ptr<pf::ViewController> parent);
    void presentAppStoreViewForUrl(const std::string& url);
    void scheduleAppStoreViewLoadTimeout();
    void cancelAppStoreViewLoadTimeout();
    void appStoreViewLoadTimeout();
    void productViewControllerDidFinish();
    void onViewControllerDidDisappear() override;
    void cleanUp();

    std::shared_ptr<PlumoStoreProductSheet> appStoreView() const { return m_appStoreView; }
    bool appStoreViewFinished() const { return m_appStoreViewFinished; }

private:
    PlumoAppStoreViewManager() = default;
    std::shared_ptr<PlumoQueueTaskFeedbackWrapper> m_taskFeedback;
    std::shared_ptr<PlumoStoreProductSheet> m_appStoreView;
    std::optional<std::string> m_appStoreViewUrl;
    std::weak_ptr<pf::ViewController> m_parentController;
    bool m_appStoreViewFinished = true;
    pf::RunLoop::TimerId m_timeout = 0;
};
