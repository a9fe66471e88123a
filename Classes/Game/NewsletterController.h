#pragma once
// Asks whether the user wants the maker's newsletter (from the game screen at most twice, two days
// apart) and subscribes them by mail with a code made from the grid's token, so the backend can match
// the mail to the device. Every ask is recorded in "letter.txt" in the documents folder; children
// (the stored age, or the age screen when no age is known) are kept away. One shared instance; main
// thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Classes/Sharing/Y4AgeScreeningView.h"
#include "Platform/Core/Subscription.h"
#include "Platform/Services/MailComposer.h"
#include "Platform/UI/AlertView.h"
#include "Y4Marketing/Classes/UI/Dialogs/Y4PopupDialog.h"

namespace pf {
class ViewController;
}
class Y4AsyncHttpRequest;

// What the presenting screen may answer; every operation is optional.
class NewsletterPresenter {
public:
    virtual ~NewsletterPresenter() = default;
    virtual void didCloseNewsletterSubscription() {}
    virtual void newsletterSubscriptionBlockedByAgeScreen() {}
};

class NewsletterControllerDelegate {
public:
    virtual ~NewsletterControllerDelegate() = default;
    virtual void newsletterSubscriptionMailSent() {}
};

class NewsletterController : public std::enable_shared_from_this<NewsletterController>,
                             public Y4PopupDialogDelegate,
                             public Y4AgeScreeningViewDelegate,
                             public pf::MailComposeDelegate,
                             public pf::AlertViewDelegate {
public:
    static constexpr const char* kLetterFileName = "letter.txt";
    static constexpr int kDialogTag = 766;
    static constexpr int kResultAlertTag = 888;
    static constexpr double kAskInterval = 172800; // two days

    static std::shared_ptr<NewsletterController> sharedNewsletter();
    static std::string letterFilePath();
    // The ask file: a few answers and dates.
    static constexpr std::size_t kMaxLetterFileBytes = 64 * 1024;

    // YES: nothing was shown (the question is not due); NO: the dialog is up over the screen.
    bool checkIfUserHasSubscribedToNewsletter(const std::shared_ptr<pf::ViewController>& screen);
    // YES when the question is not due; sets lastAskCount.
    bool hasUserSubscribedToNewsletter();
    void showNewsletterSubscribeDialogWithAskCount(const std::shared_ptr<pf::ViewController>& screen, int count);
    static bool canUserSubscribeToNewsletter();

    bool didShowNewsletterAlert() const { return m_didShowNewsletterAlert; }
    bool didSendNewsletterMail() const { return m_didSendNewsletterMail; }
    const std::string& pendingCode() const { return m_pendingCode; }
    int lastAskCount() const { return m_lastAskCount; }
    void setDelegate(std::weak_ptr<NewsletterControllerDelegate> d) { m_delegate = std::move(d); }
    const std::shared_ptr<pf::ViewController>& viewCont() const { return m_viewCont; }
    const std::optional<std::string>& eventAppendAskCount() const { return m_eventAppendAskCount; }
    std::int64_t newsletterCheckInterval() const { return m_newsletterCheckInterval; }

    // Answers of the dialog, the age screen, the composer and the result alert.
    void dialogButtonWithIndexSelected(Y4PopupDialog& dialog, std::int32_t index) override;
    void okButtonPressed(Y4AgeScreeningView& screen) override;
    void removeAgeScreenView(Y4AgeScreeningView& screen) override;
    void mailComposeControllerDidFinishWithResultError(pf::MailComposeViewController& controller,
                                                       pf::MailComposeResult result,
                                                       const std::optional<pf::Error>& error) override;
    void alertViewDidDismissWithButtonIndex(pf::AlertView& alert, int buttonIndex) override;

    // Status polling against the backend: 2 s, then 4, 8, 16 s... until subscribed.
    void startCheckingForNewsletterSubscription();
    void stopCheckingForNewsletterSubscriptionStatus();
    // The answer goes to callback while target lives.
    static void checkOnServerIfSubscribedToNewsletterWithCallbackTargetCallbackSelector(
        std::weak_ptr<const void> target, std::function<void(Y4AsyncHttpRequest&)> callback);
    // Nothing for a failed request or a body that is not a JSON object.
    static std::optional<bool> parseNewsletterSubscriptionResponse(Y4AsyncHttpRequest& request);

    void userWasAskedToSubscribeToNewsletterWithCode(bool final, const std::optional<std::string>& code);
    void forceGridUpdateWithCode(const std::string& code);
    void showNewsleterRegisterEmailView();
    std::string getNewCode();
    void sendMailDismissMailDialog();
    void closeNewsletterSubscription();
    void newsletterCheckLoop();
    void gotNewsletterSubscriptionStatus(Y4AsyncHttpRequest& request);

    // Tests: a fresh shared instance.
    static void resetForTests();

private:
    void log(const std::string& what);
    std::shared_ptr<NewsletterPresenter> presenter() const;

    std::shared_ptr<pf::ViewController> m_viewCont;
    std::string m_pendingCode;
    std::shared_ptr<pf::MailComposeViewController> m_mailController;
    int m_lastAskCount = 0;
    std::optional<std::string> m_eventAppendAskCount;
    bool m_didShowNewsletterAlert = false;
    bool m_didSendNewsletterMail = false;
    std::weak_ptr<NewsletterControllerDelegate> m_delegate;
    std::int64_t m_newsletterCheckInterval = 0;
    pf::Subscriptions m_dismissTimers;
    pf::Subscriptions m_checkLoopTimers;
};
