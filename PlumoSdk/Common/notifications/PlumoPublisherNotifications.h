#pragma once
// The publisher's in-app banner scheduler: it turns rewards and the watch-and-earn and low-currency
// reminders into banners, queues them, asks the host for a chance to show one, shows the chosen banner
// over the screen the host hands in, reports every banner event to the publisher, and keeps rewards not
// shown yet in the user-defaults store (signed) so that they survive a restart. Owned by the publisher
// for its whole life; checks run when the publisher's worker tasks finish, showing and the banner
// callbacks on the main thread; one re-entrant lock guards every operation.
// Lock order: the publisher's lock before this one. The publisher calls in holding its own lock; this
// object calls the publisher only once it has let go of its lock (calls made meanwhile wait for the
// outermost holder to release it), so no thread ever holds this lock while it waits for the publisher's.
// A host's createCustomNotificationWithDel runs under this lock and must not call the publisher.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "PlumoSdk/Common/Publisher/UI/PlumoGameWallNotification.h"

namespace pf {
class ViewController;
}
class PlumoPublisherBannerNotificationConfig;
class PlumoReward;
class PlumoPublisherNotifications;

// The host's listener. Every operation is optional (does nothing by default).
class PlumoPublisherNotificationsDelegate {
public:
    virtual ~PlumoPublisherNotificationsDelegate() = default;
    // A banner is ready: answer with showNotificationWithPosition when a screen can take it.
    virtual void onNotificationShowRequest() {}
    virtual void onNotificationVisibleChange(bool) {}
    virtual void onNotificationClick() {}
    // A banner shown outside the game wall was tapped: the host opens the wall.
    virtual void onGameWallShowRequest() {}
    // A banner of the host's own making, with the scheduler as its banner delegate; nullptr for the SDK's.
    virtual std::shared_ptr<PlumoGameWallNotification> createCustomNotificationWithDel(PlumoPublisherNotifications*) {
        return nullptr;
    }
};

// The game wall's screen carries this mark so that a banner shown over it counts as shown inside the wall.
class PlumoGameWallScreenMark {
public:
    virtual ~PlumoGameWallScreenMark() = default;
};

class PlumoPublisherNotifications : public PlumoGameWallNotificationDelegate {
public:
    static constexpr const char* kAppSessionEndTsKey = "plumoAppSessionEndTs";
    static constexpr const char* kAppSessionCntKey = "plumoAppSessionCnt";
    static constexpr const char* kGwLastSessionKey = "plumoGwLastSession";
    static constexpr const char* kLastNotificationTsKey = "plumoLastNotificationTs";
    static constexpr const char* kLastVideoReminderKey = "plumoLastVideoReminder";
    static constexpr const char* kLowCurrencyKey = "plumoLowCurrency";
    static constexpr const char* kPendingRNBKey = "plumoPendingRNB";
    static constexpr const char* kNotifiedRNBKey = "plumoNotifiedRNB";

    using Banner = std::shared_ptr<PlumoGameWallNotification>;

    void setNotificationsDelegate(std::weak_ptr<PlumoPublisherNotificationsDelegate> delegate);
    void setConfiguration(std::shared_ptr<PlumoPublisherBannerNotificationConfig> configuration);
    void toggleNotificationShowing(bool on);
    // Position 0 puts the banner at the top of the parent's view, any other value at the bottom. Answers
    // the shown banner's reward (nullptr for reminders and when nothing could be shown).
    std::shared_ptr<PlumoReward> showNotificationWithPosition(const std::shared_ptr<pf::ViewController>& parent,
                                                              unsigned position);
    void reportLowCurrencyChange(bool low);
    bool isLowCurrency();
    bool isReminderNeeded();
    void closeNotification();
    bool isNotificationShown();
    bool showReward(const std::shared_ptr<PlumoReward>& reward);
    bool showRewards(const std::optional<std::vector<std::shared_ptr<PlumoReward>>>& rewards);

    void checkForNotifications();
    void processNotifications();
    void prepareRewardNotifications();
    void prepareReminderNotification();

    void appSessionStarted();
    void appSessionEnded(std::int64_t ignored);
    void gwSessionStarted();
    void gwSessionStopped();

    // Banner callbacks.
    void onNotificationShow() override;
    void onNotificationClick() override;
    void onNotificationCloseClick() override;
    void onNotificationCloseTimeout() override;
    void onNotificationCloseDismiss() override;

    // The signed store of rewards waiting for their banner.
    void storePendingRewards();
    void loadPendingRewards();
    void removePendingReward(const std::string& pendingKey);
    // Signs the reward (sets its signature) and answers the signature.
    std::string encodePending(PlumoReward& reward);
    std::shared_ptr<PlumoReward> decodePending(const std::string& stored);

    bool displayEnabled() const { return m_displayEnabled; }
    bool gameWallOpen() const { return m_gwOpened; }
    bool shownInSession() const { return m_shownInSession; }
    bool pendingRequest() const { return m_pendingRequest; }
    // The queue of prepared banners, front first.
    std::vector<Banner>& pendingNotifications() { return m_pendingNotifications; }
    const std::vector<std::shared_ptr<PlumoReward>>& pendingRewards() const { return m_pendingRewards; }
    Banner shownBanner() const { return m_shownBanner; }

private:
    // Holds m_lock; the publisher calls queued meanwhile run once the outermost holder has let go.
    class Locked {
    public:
        explicit Locked(PlumoPublisherNotifications& owner);
        ~Locked();
        Locked(const Locked&) = delete;
        Locked& operator=(const Locked&) = delete;

    private:
        PlumoPublisherNotifications& m_owner;
    };
    // Under the lock: runs call (a call into the publisher) after the lock is released.
    void afterUnlock(std::function<void()> call);
    void bannerEvent(int bannerType, int layoutType, int action);
    bool configEnabled() const;
    Banner makeBanner();
    std::shared_ptr<PlumoPublisherNotificationsDelegate> delegate() const { return m_delegate.lock(); }
    void bannerGone(int action);

    mutable std::recursive_mutex m_lock;
    int m_lockDepth = 0;
    std::vector<std::function<void()>> m_afterUnlock;
    bool m_displayEnabled = true;
    bool m_shown = false;
    Banner m_shownBanner;
    bool m_shownBannerInGW = false;
    bool m_shownInSession = false;
    std::vector<Banner> m_pendingNotifications;
    std::vector<std::shared_ptr<PlumoReward>> m_pendingRewards;
    bool m_pendingRequest = false;
    bool m_gwOpened = false;
    bool m_pendingLoaded = false;
    std::weak_ptr<PlumoPublisherNotificationsDelegate> m_delegate;
    std::shared_ptr<PlumoPublisherBannerNotificationConfig> m_configuration;
};
