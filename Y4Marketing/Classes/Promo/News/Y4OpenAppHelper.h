#pragma once
// Opens another of the maker's apps, or its download link when it is not installed. A screen-less
// host of the news screens' link machinery: a backend download link is followed in the background
// to where it leads, a store link opens in the store sheet only when asked to, and the owner shows
// the busy overlay and presents the sheet. Owned by whoever opens the app; the owner is its
// delegate, not retained. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "Y4Marketing/Classes/Promo/News/Y4NewsLinkOpener.h"

namespace pf {
class ViewController;
}

// The owner's side; each operation it does not answer does nothing.
class Y4OpenAppHelperDelegate {
public:
    virtual ~Y4OpenAppHelperDelegate() = default;
    virtual void addActivityView() {}
    virtual void removeActivityView() {}
    // The screen that presents the store sheet; none: the sheet is not shown.
    virtual std::shared_ptr<pf::ViewController> willShowAppStoreView() { return nullptr; }
    virtual void didCloseAppStoreView() {}
    // A link was handed to the system and the redirect is over.
    virtual void openAppHelperRedirectingDone() {}
};

class Y4OpenAppHelper : public Y4NewsLinkHost, public std::enable_shared_from_this<Y4OpenAppHelper> {
public:
    static std::shared_ptr<Y4OpenAppHelper> make();

    void setDelegate(std::weak_ptr<Y4OpenAppHelperDelegate> delegate) { m_delegate = std::move(delegate); }
    // The installed app through "<app id>://y4srcapp/<own scheme>"; else the download link, followed
    // when it is the maker's redirect link. Whether the app or the link opened (a redirect being
    // followed answers NO).
    bool openAppWithIdWithDownloadUrl(const std::string& appId, const std::optional<std::string>& downloadUrl);
    bool isRedirecting() const { return m_links->iTunesURL().has_value(); }
    bool isActive() const { return isRedirecting() || m_links->hasAppStoreViewActive(); }
    bool tryToOpenAppStoreView() const { return m_tryToOpenAppStoreView; }
    void setTryToOpenAppStoreView(bool v) { m_tryToOpenAppStoreView = v; }
    Y4NewsLinkOpener& links() { return *m_links; }

    // Y4NewsLinkHost
    bool linkHostDidCloseView() const override { return false; }
    void addActivityView() override;
    void removeActivityView() override;
    void linkHostCloseForLink() override {}
    std::shared_ptr<pf::ViewController> willShowAppStoreView() override;
    bool linkHostTriesStoreSheet() const override { return m_tryToOpenAppStoreView; }
    bool linkHostTriesOwnScheme() const override { return false; }
    void linkHostStoreSheetClosed() override;
    void linkHostOpenedWithSystem() override;

private:
    Y4OpenAppHelper();

    std::weak_ptr<Y4OpenAppHelperDelegate> m_delegate;
    bool m_tryToOpenAppStoreView = false;
    std::shared_ptr<Y4NewsLinkOpener> m_links;
};
