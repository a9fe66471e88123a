#pragma once
// Where a click on a server-to-server MRAID ad goes. Without a store URL, the click-through opens in
// the in-app browser (with the ad's fingerprint bar); with one, the click URL is followed silently
// (its redirects one by one, at most 9, with a time-out) while the caller waits, and then the store
// URL is opened by the system. Telephone links open nothing. Owned by its controller; main thread.
#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Core/Lifetime.h"
#include "Platform/Net/HttpClient.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXBrowser.h"

class Y4AdDestinationDisplayAgent : public Y4QXBrowserDelegate {
public:
    static constexpr int kMaxRedirects = 9;
    // The longest the silent click may go without progress.
    static constexpr double kClickTimeout = 20;

    static std::shared_ptr<Y4AdDestinationDisplayAgent> agentWithDelegate(void* delegate);
    ~Y4AdDestinationDisplayAgent() override;

    // The ad opens a URL.
    void displayDestinationForURL(const std::string& url);
    // A telephone link: no call prompt.
    void interceptTelephoneURL(const std::string&) {}

    bool stop() const { return m_stop; }
    void setStop(bool v) { m_stop = v; }
    std::int32_t fingerprintIndex() const { return m_fingerprintIndex; }
    void setFingerprintIndex(std::int32_t v) { m_fingerprintIndex = v; }
    std::int32_t fingerprintType() const { return m_fingerprintType; }
    void setFingerprintType(std::int32_t v) { m_fingerprintType = v; }
    const std::string& appStoreUrl() const { return m_appStoreUrl; }
    void setAppStoreUrl(const std::string& v) { m_appStoreUrl = v; }
    // The silent click's first request: every hop copies it (headers kept) towards the new location.
    const pf::HttpRequest& req() const { return m_req; }
    void setReq(const pf::HttpRequest& v) { m_req = v; }
    std::int32_t nRecirect() const { return m_nRecirect; }
    void setNRecirect(std::int32_t v) { m_nRecirect = v; }
    // The browser the last click opened (while it shows).
    const std::shared_ptr<Y4QXBrowser>& browser() const { return m_browser; }
    // Covers the key window while a click resolves: a dimmed box with a spinner that takes the touches.
    const std::shared_ptr<pf::View>& progressOverlay() const { return m_progressOverlay; }
    void vandrelBrowserClosed(Y4QXBrowser&) override;
    void vandrelBrowserWillExitApp(Y4QXBrowser&) override;

private:
    void follow(const std::string& url);
    void showBrowser(const std::string& url);
    void showProgressOverlay();
    void hideProgressOverlay();

    bool m_stop = false;
    std::int32_t m_fingerprintIndex = 0;
    std::int32_t m_fingerprintType = 0;
    std::string m_appStoreUrl;
    pf::HttpRequest m_req;
    std::int32_t m_nRecirect = 0;
    void* m_delegate = nullptr;
    std::shared_ptr<pf::HttpTask> m_task;
    std::shared_ptr<pf::View> m_progressOverlay;
    std::shared_ptr<Y4QXBrowser> m_browser;
    pf::Lifetime m_lifetime;
};
