#pragma once
// The link machinery the news screens share: a link to the maker's backend is a redirect link that
// is followed hop by hop in the background (at most 5 requests) behind the screen's busy overlay to
// learn where it leads; a store link opens the in-app store sheet when the platform has one (30 s
// load timeout); a link of the app's own scheme goes to the news delegate; anything else closes the
// screen and opens with the system. The screen (its host) answers the few steps where the HTML news
// screen, the video news screen and the app opener differ. Owned by its screen; the host outlives
// it. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/Lifetime.h"
#include "Platform/Core/Subscription.h"

namespace pf {
class StoreProductSheet;
class ViewController;
} // namespace pf
class Y4RedirectFollower;

class Y4NewsLinkHost {
public:
    virtual ~Y4NewsLinkHost() = default;
    virtual bool linkHostDidCloseView() const = 0;
    virtual void addActivityView() = 0;
    virtual void removeActivityView() = 0;
    // Closes the screen before a link leaves it (nothing for a screen-less opener).
    virtual void linkHostCloseForLink() = 0;
    // The view controller that presents the store sheet; none: no sheet.
    virtual std::shared_ptr<pf::ViewController> willShowAppStoreView() = 0;
    virtual bool linkHostTriesStoreSheet() const { return true; }
    virtual bool linkHostTriesOwnScheme() const { return true; }
    // The store sheet is on screen; the user closed it (after its dismissal).
    virtual void linkHostStoreSheetShown() {}
    virtual void linkHostStoreSheetClosed() {}
    // A link was handed to the system.
    virtual void linkHostOpenedWithSystem() {}
    // The address a link opens as (a screen may rewrite links of its pages).
    virtual std::string linkHostUrlToOpen(const std::string& url) const { return url; }
};

class Y4NewsLinkOpener : public std::enable_shared_from_this<Y4NewsLinkOpener> {
public:
    static constexpr double kAppStoreViewLoadTimeout = 30;

    explicit Y4NewsLinkOpener(Y4NewsLinkHost& host) : m_host(host) {}
    ~Y4NewsLinkOpener();

    // A backend link without the no-redirect marker.
    static bool isRedirectUrl(const std::optional<std::string>& url);
    // False while a redirect is followed; else whether the link was handled.
    bool openUrlWithY4InAppRedirect(const std::string& url);
    bool openUrlAndCloseView(const std::string& url);
    bool openUrlInTheAppStoreView(const std::string& url);
    static bool openNewsLinkInApp(const std::string& url);
    bool hasAppStoreViewActive() const { return m_appStoreView != nullptr; }
    void scheduleAppStoreViewLoadTimeout();
    void cancelAppStoreViewLoadTimeout();
    void appStoreViewLoadTimeout();
    void releaseAppStoreView();
    void closeViewAndReleaseAppStoreView();
    void productViewControllerDidFinish();
    // Stops a redirect being followed (the screen goes away).
    void cancel();

    const std::optional<std::string>& iTunesURL() const { return m_iTunesURL; }
    void setITunesURL(const std::optional<std::string>& v) { m_iTunesURL = v; }
    void clearITunesURL() { m_iTunesURL.reset(); }
    int redirectCount() const { return m_redirectCount; }
    void setRedirectCount(int v) { m_redirectCount = v; }
    const std::shared_ptr<pf::StoreProductSheet>& appStoreView() const { return m_appStoreView; }
    // The sheet held is the one whose leaving the screen ends the store step; a replaced sheet no longer
    // reaches this opener.
    void setAppStoreView(std::shared_ptr<pf::StoreProductSheet> sheet);
    const std::optional<std::string>& appStoreViewUrl() const { return m_appStoreViewUrl; }
    void setAppStoreViewUrl(const std::optional<std::string>& v) { m_appStoreViewUrl = v; }

private:
    void connectionDidFinish();

    Y4NewsLinkHost& m_host;
    std::optional<std::string> m_iTunesURL;
    int m_redirectCount = 0;
    std::shared_ptr<pf::StoreProductSheet> m_appStoreView;
    std::optional<std::string> m_appStoreViewUrl;
    std::shared_ptr<Y4RedirectFollower> m_follower;
    pf::Subscription m_appStoreViewLoadTimer;
    pf::Subscriptions m_delayedCalls;
    pf::Lifetime m_lifetime;
};
