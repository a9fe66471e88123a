#pragma once
// A view that shows a web page. WebView::make() gives the real one: its page runs in the web engine
// (a module loaded on first use, with a thread of its own), is rendered at the view's size and its
// picture is drawn into our tree, so screenshots show the page; touches reach the page as trusted
// pointer events. Tests of screens that only need to see what a page asks may install a factory
// that makes a double instead. Main thread only; every delegate call arrives on the main run loop.
// The delegate is not owned: its owner clears it before it goes.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Error.h"
#include "Platform/Core/Lifetime.h"
#include "Platform/Core/Subscription.h"
#include "Platform/UI/View.h"

namespace pf {

class Image;
class WebView;

enum class WebNavigationType { LinkClicked, FormSubmitted, BackForward, Reload, FormResubmitted, Other };

// Error domain of failed loads; the codes the views themselves give.
inline constexpr const char* kWebViewErrorDomain = "WebViewErrorDomain";
enum WebViewErrorCode { WebViewErrorEngineUnavailable = 1, WebViewErrorBadUrl = 2, WebViewErrorRefused = 3 };

// Every operation is optional.
class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    // Before every navigation of the main frame (links, forms, scripts, our own loads, any scheme);
    // false refuses it. A refused navigation is told to no other operation.
    virtual bool webViewShouldStartLoadWithRequestNavigationType(WebView&, const std::string& /*url*/,
                                                                 WebNavigationType) {
        return true;
    }
    virtual void webViewDidStartLoad(WebView&) {}
    virtual void webViewDidFinishLoad(WebView&) {}
    virtual void webViewDidFailLoadWithError(WebView&, const Error&) {}
    // window.webkit.messageHandlers.<name>.postMessage(value): the value as JSON text.
    virtual void webViewDidReceiveScriptMessage(WebView&, const std::string& /*name*/, const std::string& /*json*/) {}
};

class WebView : public View {
public:
    using Factory = std::function<std::shared_ptr<WebView>(const Rect& frame)>;
    // The real web view, or what the installed factory makes.
    static std::shared_ptr<WebView> make(const Rect& frame);
    // Tests: makes doubles from now on; an empty function restores the real view.
    static void setFactory(Factory factory);
    // Tests: pages keep no cache, cookies or storage on disk, so several runs may go at once.
    static void setUsesEphemeralStorage(bool ephemeral);
    static bool usesEphemeralStorage();
    // Whether the engine module has been loaded in this process (nothing loads it but a page).
    static bool isEngineLoaded();
    // Empties the engine's caches of loaded resources (nothing to do while no page has loaded it).
    static void clearCaches();
    // The User-Agent the engine's pages send unless told otherwise: navigator.userAgent of an
    // off-screen page of zero size, read once per process on the first ask (a run on app time waits
    // for it). `done` gets the answer on the main run loop, at once when it is known already, or
    // none when the engine cannot run or the page does not answer. Main thread.
    using UserAgentCompletion = std::function<void(const std::optional<std::string>& agent)>;
    static void readDefaultUserAgent(UserAgentCompletion done);
    // The answer, once read.
    static std::optional<std::string> defaultUserAgent();
    // Tests: the answer given at once, without starting the engine; none reads the engine's own
    // again. Either way what was read or asked before is forgotten (waiters get none).
    static void setDefaultUserAgentStandIn(std::optional<std::string> agent);

protected:
    friend class View;
    explicit WebView(const Rect& frame);

public:
    ~WebView() override;

    WebViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(WebViewDelegate* d) { m_delegate = d; }
    // Sets the delegate until the handle goes (it is cleared then, unless another took its place).
    [[nodiscard]] Subscription attachDelegate(WebViewDelegate* d);

    // Loading. Relative links of an HTML string resolve against baseUrl (file:// for bundle pages).
    virtual void loadHTMLStringBaseURL(const std::string& html, const std::string& baseUrl) = 0;
    // http(s), file:// or about: URLs; a string that is no URL fails the load (WebViewErrorBadUrl).
    // Only the app loads local files: a page's own navigations and windows to file: are refused,
    // and no page reads local files by script.
    virtual void loadRequest(const std::string& url) = 0;
    // A downloaded container is shown from a scheme of the app's own that serves only its folder:
    // its pages reach their own files (pages, scripts, pictures) and the network, nothing else on
    // disk. contentUrl() names a file in the folder; both are the view's own.
    void setContentFolder(const std::string& folder);
    const std::string& contentFolder() const { return m_contentFolder; }
    std::string contentUrl(const std::string& relativePath) const {
        return contentUrlIn(m_contentFolder, relativePath);
    }
    static std::string contentUrlIn(const std::string& folder, const std::string& relativePath);
    virtual void stopLoading() = 0;
    virtual void reload() = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    bool canGoBack() const { return m_canGoBack; }
    bool canGoForward() const { return m_canGoForward; }
    bool isLoading() const { return m_loading; }
    // The page's address as last committed (or asked for, until then).
    const std::string& url() const { return m_url; }

    // Runs a script in the page; the completion gets its value as JSON text ("undefined" results
    // give "null"), or the error. The result of the last expression counts.
    using ScriptCompletion = std::function<void(std::optional<std::string> json, std::optional<Error> error)>;
    virtual void evaluateJavaScript(const std::string& script, ScriptCompletion completion = {}) = 0;
    // Injected at the start of every document loaded from now on.
    virtual void addUserScript(const std::string& source) = 0;
    // Names under window.webkit.messageHandlers; set before the first load.
    virtual void addScriptMessageHandler(const std::string& name) = 0;

    // Settings.
    bool scalesPageToFit() const { return m_scalesPageToFit; }
    void setScalesPageToFit(bool s);
    bool allowsInlineMediaPlayback() const { return m_inlineMedia; }
    void setAllowsInlineMediaPlayback(bool a);
    bool mediaPlaybackRequiresUserAction() const { return m_mediaNeedsGesture; }
    void setMediaPlaybackRequiresUserAction(bool r);
    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool e);
    // Off: the page's own background is transparent, so the views below show where it paints
    // nothing (its pictures then carry alpha 0 there).
    bool drawsBackground() const { return m_drawsBackground; }
    void setDrawsBackground(bool d);
    bool bounces() const { return m_bounces; }
    void setBounces(bool b) { m_bounces = b; }
    const std::string& customUserAgent() const { return m_userAgent; }
    void setCustomUserAgent(const std::string& ua);

    // The last picture of the page (null before the first) and a counter of pictures received.
    std::shared_ptr<Image> pagePicture() const { return m_picture; }
    std::uint64_t pictureCount() const { return m_pictureCount; }

    void draw(Canvas& canvas, const Rect& rect) override;
    void touchesBegan(const TouchSet& touches, const Event* event) override;
    void touchesMoved(const TouchSet& touches, const Event* event) override;
    void touchesEnded(const TouchSet& touches, const Event* event) override;
    void touchesCancelled(const TouchSet& touches, const Event* event) override;

protected:
    // Subclasses: settings changed, a touch to deliver (view coordinates).
    virtual void settingsChanged() {}
    // The host of content URLs, named after the folder.
    static std::string contentHost(const std::string& folder);
    enum class PointerPhase { Down, Move, Up };
    virtual void deliverPointer(PointerPhase, Point) {}

    // Subclasses report what the page did; these tell the delegate.
    bool reportShouldStart(const std::string& url, WebNavigationType type);
    void reportStarted();
    void reportCommitted(const std::string& url);
    void reportFinished();
    void reportFailed(const Error& error);
    void reportMessage(const std::string& name, const std::string& json);
    void reportHistory(bool canGoBack, bool canGoForward);
    void reportPicture(std::shared_ptr<Image> picture);
    void setRequestedUrl(const std::string& url) { m_url = url; }

private:
    WebViewDelegate* m_delegate = nullptr;
    std::string m_url;
    bool m_loading = false;
    bool m_canGoBack = false, m_canGoForward = false;
    bool m_scalesPageToFit = false, m_inlineMedia = false, m_mediaNeedsGesture = true, m_scrollEnabled = true,
         m_bounces = true, m_drawsBackground = true;
    std::string m_userAgent;
    std::string m_contentFolder;
    std::shared_ptr<Image> m_picture;
    std::uint64_t m_pictureCount = 0;
    // Last: the delegate handles ask it whether the view still exists.
    Lifetime m_lifetime;
};

} // namespace pf
