#pragma once
// The native side of a server-to-server template page: loads the page into a hidden web view and
// publishes the global object "y4s2s" to its script. The script asks device and configuration
// questions, sends its requests to the demand side one at a time through the bridge and hands back
// the ad (HTML or VAST) or its failure, which the bridge tells its delegate, the owner.
//
// How the page reaches it: "y4s2s" is a script object injected at the start of the page. Operations
// that act (loadAd, requests, trackers, clip controls) are posted to the message handler "y4s2s"
// and run here in call order; questions are answered in the page from what the bridge put there at
// load (the device and configuration facts) or by the same pure functions written in script
// (urlEncode, SHA1, decodeBase64, processHtml); the results of a request are put into the page
// before its next function is called. The native operations below are the same operations.
//
// One bridge per ad request, owned by its adapter; the delegate is not owned and is kept alive while
// it is told. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Core/Subscription.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/UI/WebView.h"
#include "Y4Ads/Classes/S2S/Y4Stack.h"

class Y4AsyncHttpRequest;

// Every operation is optional: one the owner does not answer is skipped.
class Y4S2SInterfaceDelegate {
public:
    virtual ~Y4S2SInterfaceDelegate() = default;
    virtual void adDataReceived(const std::optional<std::string>& /*data*/) {}
    virtual void adDataReceivedForStoring(const std::optional<std::string>& /*html*/) {}
    virtual void adFailed() {}
    virtual void finished() {}
    virtual void displayEndCardWidthHeight(const std::string& /*html*/, int /*width*/, int /*height*/) {}
    virtual void setClickUrl(const std::string& /*url*/) {}
    virtual void close() {}
    virtual void setCloseUponCompletion() {}
    virtual void issueReward() {}
    virtual void enableCloseButton() {}
    virtual void enableClick() {}
    virtual void enableReplayButton() {}
    virtual void disableReplayButton() {}
    virtual void enableMuteButton() {}
    virtual void disableMuteButton() {}
};

class Y4S2SInterface : public pf::WebViewDelegate, public std::enable_shared_from_this<Y4S2SInterface> {
public:
    static constexpr const char* kVersion = "16";
    static constexpr const char* kHandlerName = "y4s2s";

    Y4S2SInterface() = default;
    ~Y4S2SInterface() override;
    Y4S2SInterface(const Y4S2SInterface&) = delete;
    Y4S2SInterface& operator=(const Y4S2SInterface&) = delete;

    static std::string getS2SVersion() { return kVersion; }

    // Configuration, before the page loads.
    std::shared_ptr<Y4S2SInterfaceDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<Y4S2SInterfaceDelegate> d) { m_delegate = std::move(d); }
    const pf::Rect& adRect() const { return m_adRect; }
    void setAdRect(const pf::Rect& r) { m_adRect = r; }
    const std::optional<std::string>& s2sParams() const { return m_s2sParams; }
    void setS2sParams(const std::optional<std::string>& v) { m_s2sParams = v; }
    bool overrideUserAgent() const { return m_overrideUserAgent; }
    void setOverrideUserAgent(bool v) { m_overrideUserAgent = v; }
    bool jsExecuteTimerDisabled() const { return m_jsExecuteTimerDisabled; }
    void setJsExecuteTimerDisabled(bool v) { m_jsExecuteTimerDisabled = v; }
    bool isRewardedClip() const { return m_isRewardedClip; }
    void setIsRewardedClip(bool v) { m_isRewardedClip = v; }

    // The page and native-to-script calls.
    void loadHTMLContent(const std::optional<std::string>& html);
    void callJSFunction(const std::string& script);
    void setupURL() { callJSFunction("setupURL()"); }
    void setupAd() { callJSFunction("setupAd()"); }
    void cancelLoading();
    // Drops the web view on the next turn of the main run loop.
    void releaseScriptWebView();
    void cleanUp();

    // What the script set, read by owners.
    const std::optional<std::string>& fingerprintIndex() const { return m_fingerprintIndex; }
    int fingerprintIndexValue() const;
    bool isNonVideoClip() const { return m_isNonVideoClip; }
    int playableInterstitialCloseDelaySeconds() const { return m_playableInterstitialCloseDelaySeconds; }
    const std::optional<std::vector<std::string>>& impressionTrackersArray() const { return m_impressionTrackers; }
    const std::optional<std::vector<std::string>>& clickTrackersArray() const { return m_clickTrackers; }
    const std::optional<std::vector<std::string>>& endcardImpressionTrackersArray() const {
        return m_endcardImpressionTrackers;
    }
    const std::optional<std::vector<std::string>>& endcardClickTrackersArray() const { return m_endcardClickTrackers; }
    const std::optional<std::string>& beacon() const { return m_beacon; }
    const std::optional<std::string>& result() const { return m_result; }
    const Y4Stack& responseStack() const { return m_responseStack; }
    const std::shared_ptr<Y4AsyncHttpRequest>& request() const { return m_request; }
    const std::shared_ptr<pf::WebView>& jsWebView() const { return m_jsWebView; }
    int jsExecuteTimeout() const { return m_jsExecuteTimeout; }
    bool isJsExecuteTimerRunning() const;

    // Native-side trackers.
    void fireBeacons();
    void fireImpressionTrackers();
    void fireClickTrackers();
    void fireEndcardImpressionTrackers();
    void fireEndcardClickTrackers();
    static void fireURL(const std::string& url);

    // --- The script's operations ---
    // Ad outcome.
    void loadAd(const std::optional<std::string>& html);
    void storeAd(const std::optional<std::string>& html);
    void setupVast(const std::optional<std::string>& xml);
    void fail();
    void finish();
    // Requests; webViewUserAgent is what the page reads as navigator.userAgent.
    void getWithNextFunction(const std::string& url, const std::optional<std::string>& nextFunction,
                             const std::optional<std::string>& webViewUserAgent = std::nullopt);
    void postHeadersBodyNextFunction(const std::string& url, const std::optional<std::string>& headers,
                                     const std::optional<std::string>& body,
                                     const std::optional<std::string>& nextFunction);
    std::optional<std::string> getResult();
    // Header name and value pairs of "n1,v1,n2,v2"; a last odd piece is dropped.
    static std::map<std::string, std::string> constructHeaders(const std::optional<std::string>& headers);
    // Trackers and fingerprint.
    void setImpressionTrackers(const std::optional<std::string>& urls);
    void setClickTrackers(const std::optional<std::string>& urls);
    void setEndCardImpressionTrackers(const std::optional<std::string>& urls);
    void setEndCardClickTrackers(const std::optional<std::string>& urls);
    void setBeacon(const std::optional<std::string>& url);
    void setFingerPrint(const std::optional<std::string>& index);
    // Clip, playable and end-card control.
    void showEndCardWidthHeight(const std::string& html, const std::optional<std::string>& width,
                                const std::optional<std::string>& height);
    void setClickUrl(const std::string& url);
    void close();
    void setCloseUponCompletion(const std::optional<std::string>& flag);
    void issueReward();
    void enableCloseButton();
    void enableClick();
    void enableReplayButton();
    void disableReplayButton();
    void enableMuteButton();
    void disableMuteButton();
    void markAsNonVideo() { m_isNonVideoClip = true; }
    void setShowInterstitialCloseDelayedSeconds(const std::optional<std::string>& seconds);
    std::string isRewarded() const { return m_isRewardedClip ? "true" : ""; }
    // Environment and utilities.
    std::optional<std::string> getParams() const { return m_s2sParams; }
    static std::string getVersion() { return kVersion; }
    static std::string isTestMode();
    static std::string isCoppaCompliant();
    static std::string canTrackUser();
    static std::string getDeviceID();
    static std::optional<std::string> getAndroidID() { return std::nullopt; }
    std::string getUserAgent() const;
    std::string getUserAgentUnencoded() const { return m_webViewUserAgent; }
    static std::string urlEncode(const std::string& text);
    // For native callers: the percent-encoding of the text in a text encoding by its platform
    // number, 4 (UTF-8) or 1 (ASCII); none for another encoding or a text it cannot hold.
    static constexpr unsigned long kUTF8Encoding = 4;
    static constexpr unsigned long kASCIIEncoding = 1;
    static std::optional<std::string> urlEncodeUsingEncoding(const std::string& text, unsigned long encoding);
    static std::optional<std::string> getPref(const std::string& key);
    static std::optional<std::string> getJSONData(const std::string& fileName);
    // The JSON files of the documents folder a page may read: none of the app's own configuration.
    static bool isPageReadableJSONFile(const std::string& fileName);
    static std::string getMaxDuration();
    static std::string getLocale();
    static std::optional<std::string> getCountryCode();
    static std::optional<std::string> getIPAddress();
    static std::optional<std::string> getLatestIP() { return getIPAddress(); }
    static std::string getSIMOperator();
    static std::optional<std::string> getNetworkOperator() { return std::nullopt; }
    static std::string getPackageName();
    static std::string getConnTypeName();
    static std::string getConnSubtypeName() { return ""; }
    static std::string getLocation() { return ""; }
    static std::string getTelephonyInfo(const std::optional<std::string>&) { return ""; }
    static std::string getBuildInfoWithParam(const std::optional<std::string>& ignored, const std::string& name);
    static std::string screenWidth();
    static std::string screenHeight();
    std::string adWidth() const;
    std::string adHeight() const;
    static std::string SHA1(const std::string& text);
    static std::optional<std::string> processHtml(const std::string& html);
    static std::optional<std::string> decodeBase64(const std::string& text);
    static std::string getY4Url();
    static std::string loadFromResource(const std::optional<std::string>& = {}, const std::optional<std::string>& = {});
    static void jsLog(const std::optional<std::string>&) {}

    // The app's own user agent; none without an app name.
    static std::optional<std::string> getDefaultUserAgentString();
    // The user-defaults keys getPref answers (the consent texts templates pass on).
    static const std::vector<std::string>& readablePrefKeys();
    // What the page's "y4s2s" answers without asking (see the contract above), as JSON.
    nlohmann::json pageFacts() const;
    // What may change while the page runs: the maximum duration, the readable preferences and JSON files.
    static nlohmann::json freshFacts();
    // The page's bridge script with these facts.
    std::string bridgeScript() const;

    // pf::WebViewDelegate
    bool webViewShouldStartLoadWithRequestNavigationType(pf::WebView&, const std::string&,
                                                         pf::WebNavigationType) override {
        return true;
    }
    void webViewDidReceiveScriptMessage(pf::WebView& view, const std::string& name, const std::string& json) override;
    // The time-out counts from the page's load: one still running starts again when the page has
    // loaded (or failed to), and one that fires before that waits on, up to kPageLoadLimit seconds
    // after the load was asked for. The engine's own start-up (seconds for a run's first page) is
    // not the page's time.
    void webViewDidFinishLoad(pf::WebView& view) override;
    void webViewDidFailLoadWithError(pf::WebView& view, const pf::Error&) override;
    static constexpr double kPageLoadLimit = 30;

private:
    void startJsExecuteTimer();
    void stopJsExecuteTimer();
    void jsExecuteTimerFired();
    void asyncRequestCompleted(Y4AsyncHttpRequest& request);
    void sendScriptRequest(const std::shared_ptr<Y4AsyncHttpRequest>& request,
                           const std::optional<std::string>& nextFunction, const std::optional<std::string>& body);
    void dispatch(const std::string& op, const std::vector<std::optional<std::string>>& args,
                  const std::optional<std::string>& userAgent);
    static void fireList(const std::optional<std::vector<std::string>>& list);
    // A tracker's answer is not looked at.
    static void fireURLCompleted(Y4AsyncHttpRequest& request);
    static void releaseScriptWebViewDelayed(const std::shared_ptr<pf::WebView>& view);
    static std::vector<std::string> splitList(const std::optional<std::string>& urls);

    bool m_overrideUserAgent = false;
    bool m_jsExecuteTimerDisabled = false;
    bool m_isRewardedClip = false;
    bool m_isNonVideoClip = false;
    std::weak_ptr<Y4S2SInterfaceDelegate> m_delegate;
    std::optional<std::string> m_result;
    std::optional<std::string> m_s2sParams;
    std::optional<std::string> m_fingerprintIndex;
    int m_playableInterstitialCloseDelaySeconds = 0;
    std::optional<std::vector<std::string>> m_impressionTrackers, m_clickTrackers, m_endcardClickTrackers,
        m_endcardImpressionTrackers;
    std::optional<std::string> m_beacon;
    std::shared_ptr<Y4AsyncHttpRequest> m_request;
    pf::Subscription m_jsExecuteTimer;
    int m_jsExecuteTimeout = 1;
    std::shared_ptr<pf::WebView> m_jsWebView;
    // The changing facts as the page last got them (with the page, or through its refresh).
    mutable std::string m_pageFreshFacts;
    Y4Stack m_responseStack;
    pf::Rect m_adRect;
    std::string m_webViewUserAgent;
    bool m_pageLoaded = false;
    double m_loadAskedAt = 0;
};
