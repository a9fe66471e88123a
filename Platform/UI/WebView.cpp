#include "Platform/UI/WebView.h"
#include "Platform/Core/StringUtils.h"

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "Platform/Core/BackgroundWork.h"
#include "Platform/Core/BoundedJson.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Module.h"
#include "Platform/Core/NumberText.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Touch.h"
#include "Platform/UI/WebEngine.h"

// A sanitizer build's leak check cannot run at exit once the engine's threads run (they crash the
// checker), so it runs when the engine is first opened, over everything done until then.
extern "C" void __lsan_do_leak_check() __attribute__((weak));

namespace pf {

namespace {

WebView::Factory& factory() {
    static WebView::Factory f;
    return f;
}
std::atomic<bool> s_ephemeral{false};
std::atomic<bool> s_engineLoaded{false};

// Opens the engine module once; null (with the reason) where it cannot run.
webengine::Engine* engine(std::string& error) {
    static std::mutex mutex;
    static webengine::Engine* loaded = nullptr;
    static std::string loadError;
    static bool tried = false;
    std::lock_guard<std::mutex> lock(mutex);
    if (!tried) {
        tried = true;
        if (__lsan_do_leak_check)
            __lsan_do_leak_check();
        std::optional<Error> why;
        if (auto module = Module::load("corvo_webkit", &why)) {
            if (auto entry = reinterpret_cast<decltype(&corvo_web_engine)>(module->symbol("corvo_web_engine"))) {
                loaded = entry(&loadError);
                s_engineLoaded = true;
            } else {
                loadError = "the web engine module has no entry point";
            }
        } else {
            loadError = "the web engine module is missing: " + why->message;
        }
        if (!loaded)
            Log::error("WebView: " + loadError);
    }
    error = loadError;
    return loaded;
}

// A scheme and a colon, then no line break.
bool looksLikeUrl(const std::string& s) {
    const std::size_t colon = urlSchemeColon(s);
    return colon != std::string::npos && s.find_first_of("\r\n", colon) == std::string::npos;
}

WebNavigationType navigationType(webengine::NavigationKind k) {
    switch (k) {
    case webengine::NavigationKind::LinkClicked:
        return WebNavigationType::LinkClicked;
    case webengine::NavigationKind::FormSubmitted:
        return WebNavigationType::FormSubmitted;
    case webengine::NavigationKind::BackForward:
        return WebNavigationType::BackForward;
    case webengine::NavigationKind::Reload:
        return WebNavigationType::Reload;
    case webengine::NavigationKind::FormResubmitted:
        return WebNavigationType::FormResubmitted;
    default:
        return WebNavigationType::Other;
    }
}

// The real web view: a page of the engine, created at the first thing asked of it.
class EngineWebView final : public WebView {
public:
    explicit EngineWebView(const Rect& frame) : WebView(frame), m_link(std::make_shared<Link>(this)) {}
    ~EngineWebView() override {
        m_link->view = nullptr;
        releaseAppTime();
    }

    void loadHTMLStringBaseURL(const std::string& html, const std::string& baseUrl) override {
        setRequestedUrl(baseUrl.empty() ? "about:blank" : baseUrl);
        if (auto* p = page()) {
            holdAppTime();
            p->loadHtml(html, baseUrl);
        }
    }
    void loadRequest(const std::string& url) override {
        setRequestedUrl(url);
        if (!looksLikeUrl(url)) {
            failSoon({kWebViewErrorDomain, WebViewErrorBadUrl, "not a URL: " + url});
            return;
        }
        if (auto* p = page()) {
            holdAppTime();
            p->loadUrl(url);
        }
    }
    void stopLoading() override {
        if (m_page)
            m_page->stopLoading();
    }
    void reload() override {
        if (auto* p = page())
            p->reload();
    }
    void goBack() override {
        if (m_page)
            m_page->goBack();
    }
    void goForward() override {
        if (m_page)
            m_page->goForward();
    }
    void evaluateJavaScript(const std::string& script, ScriptCompletion completion) override {
        auto* p = page();
        if (!p) {
            if (completion)
                RunLoop::main().post([completion, error = m_engineError] {
                    completion(std::nullopt, Error{kWebViewErrorDomain, WebViewErrorEngineUnavailable, error});
                });
            return;
        }
        // A script may change what a shown page looks like (the app styles its pages so): a run on
        // app time waits for the picture taken after it, as it waits for a page being loaded.
        auto hold = m_picturesOn ? std::make_shared<BackgroundWork::Scope>() : nullptr;
        p->evaluate(script, [completion, hold, link = m_link](bool ok, const std::string& text) {
            RunLoop::main().post([completion, ok, text, hold, link] {
                if (completion) {
                    if (ok)
                        completion(text, std::nullopt);
                    else
                        completion(std::nullopt, Error{"WebKitJavascriptError", 699, text});
                }
                if (hold && link->view)
                    link->view->holdUntilFreshPicture(hold);
            });
        });
    }
    void addUserScript(const std::string& source) override {
        if (auto* p = page())
            p->addUserScript(source);
    }
    void addScriptMessageHandler(const std::string& name) override {
        if (m_page)
            Log::error("WebView: message handler " + name + " added after the page was made; it is not heard");
        else
            m_handlers.push_back(name);
    }

    void draw(Canvas& canvas, const Rect& rect) override {
        syncSize();
        WebView::draw(canvas, rect);
    }
    void layoutSubviews() override { syncSize(); }
    // The page's own viewport (its window's inner size) is the view's size at once, not at the next
    // drawing: a page asked about its size right after a change must answer the new one.
    void frameDidChange(const Rect&) override { syncSize(); }
    void didMoveToWindow() override { syncPictures(); }

protected:
    void settingsChanged() override {
        if (!m_page)
            return;
        m_page->setUserAgent(customUserAgent());
        m_page->setMediaPlaybackInline(allowsInlineMediaPlayback(), mediaPlaybackRequiresUserAction());
        m_page->setScrollEnabled(isScrollEnabled());
        m_page->setDrawsBackground(drawsBackground());
        m_page->setContentFolder(contentHost(contentFolder()), contentFolder());
    }
    void deliverPointer(PointerPhase phase, Point p) override {
        if (!m_page)
            return;
        const auto phaseOut = phase == PointerPhase::Down ? webengine::PointerPhase::Down
                              : phase == PointerPhase::Up ? webengine::PointerPhase::Up
                                                          : webengine::PointerPhase::Move;
        m_page->pointer(phaseOut, p.x - bounds().origin.x, p.y - bounds().origin.y);
        if (phase == PointerPhase::Up)
            holdAppTimeThroughTap();
    }
    void hiddenDidChange() override { syncPictures(); }

private:
    struct Link {
        explicit Link(EngineWebView* v) : view(v) {}
        EngineWebView* view; // main thread: null once the view is gone
    };

    // Runs fn with the view on the main thread, unless the view is gone by then.
    template <class Fn> static void onMain(const std::shared_ptr<Link>& link, Fn fn) {
        RunLoop::main().post([link, fn = std::move(fn)]() mutable {
            if (link->view)
                fn(*link->view);
        });
    }
    template <class Fn> void onMain(Fn fn) { onMain(m_link, std::move(fn)); }
    // A run on app time waits for what a tap starts (a link followed, a message to the app), until
    // the page asks about a navigation or, when the tap starts none, a moment after the page has
    // surely had the tap: the engine may hold the release behind the press and weigh a navigation
    // before it asks, so the page is asked twice, one reply after the other, then given a second.
    void holdAppTimeThroughTap() {
        auto hold = std::make_shared<BackgroundWork::Scope>();
        m_tapHold = hold;
        m_page->evaluate("0", [link = m_link, hold](bool, const std::string&) {
            onMain(link, [hold](EngineWebView& view) {
                if (view.m_page && view.m_tapHold == hold)
                    view.m_page->evaluate("0", [link = view.m_link, hold](bool, const std::string&) {
                        std::thread([link, hold] {
                            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
                            onMain(link, [hold](EngineWebView& view) { view.releaseTapHold(hold); });
                        }).detach();
                    });
            });
        });
    }
    void releaseTapHold(const std::shared_ptr<BackgroundWork::Scope>& hold) {
        if (m_tapHold == hold)
            m_tapHold.reset();
    }
    // A run on app time waits for a page being loaded, and for its first picture where the view
    // is shown, so a screenshot taken afterwards shows the page (the headless run gives up on
    // background work that stalls).
    void holdAppTime() { m_loadHold = std::make_shared<BackgroundWork::Scope>(); }
    void releaseAppTime() { m_loadHold.reset(); }
    void loadEnded(bool finished) {
        if (finished && m_loadHold)
            holdUntilFreshPicture(std::move(m_loadHold));
        releaseAppTime();
    }
    // Keeps hold until a picture taken from now on has reached the view (the release is posted
    // after the picture's delivery); at once where the page is not shown.
    void holdUntilFreshPicture(std::shared_ptr<BackgroundWork::Scope> hold) {
        if (!m_page || !m_picturesOn)
            return;
        m_page->refreshPicture([hold = std::move(hold)] { RunLoop::main().post([hold] {}); });
    }
    void failSoon(const Error& error) {
        onMain([error](EngineWebView& v) {
            v.reportStarted();
            v.reportFailed(error);
        });
    }
    std::pair<int, int> pixelSize() const {
        return {std::max(1, int(std::lround(bounds().size.width))),
                std::max(1, int(std::lround(bounds().size.height)))};
    }
    void syncSize() {
        if (!m_page)
            return;
        const auto size = pixelSize();
        if (size != m_sentSize) {
            m_sentSize = size;
            m_page->setSize(size.first, size.second);
        }
    }
    void syncPictures() {
        if (!m_page)
            return;
        const bool on = window() && !isHidden();
        if (on != m_picturesOn) {
            m_picturesOn = on;
            m_page->setPicturesEnabled(on);
            // A page loaded out of sight (an ad made ready before its moment) comes onto the screen:
            // a run on app time waits for its first picture, as it does after a load where shown.
            if (on)
                holdUntilFreshPicture(std::make_shared<BackgroundWork::Scope>());
        }
    }

    webengine::Page* page() {
        if (m_page || m_engineFailed)
            return m_page.get();
        webengine::Engine* e = engine(m_engineError);
        if (!e) {
            m_engineFailed = true;
            failSoon({kWebViewErrorDomain, WebViewErrorEngineUnavailable, m_engineError});
            return nullptr;
        }
        webengine::PageOptions options;
        m_sentSize = pixelSize();
        options.width = m_sentSize.first;
        options.height = m_sentSize.second;
        options.ephemeral = WebView::usesEphemeralStorage();
        if (!options.ephemeral)
            options.dataDirectory = Sandbox::cachesPath() + "/WebKit";
        options.userAgent = customUserAgent();
        options.messageHandlers = m_handlers;

        webengine::PageEvents events;
        std::weak_ptr<Link> weak = m_link;
        events.navigation = [weak](const webengine::Navigation& nav, std::function<void(bool)> decide) {
            RunLoop::main().post([weak, nav, decide] {
                auto link = weak.lock();
                if (!link || !link->view) {
                    decide(false);
                    return;
                }
                decide(link->view->reportShouldStart(nav.url, navigationType(nav.kind)));
                // What the delegate started is under way and counted by now.
                if (link->view)
                    link->view->m_tapHold.reset();
            });
        };
        auto link = m_link;
        events.started = [link] { onMain(link, [](EngineWebView& v) { v.reportStarted(); }); };
        events.committed = [link](const std::string& url) {
            onMain(link, [url](EngineWebView& v) { v.reportCommitted(url); });
        };
        events.finished = [link] {
            onMain(link, [](EngineWebView& v) {
                v.fitPageIfAsked();
                v.reportFinished();
                v.loadEnded(true);
            });
        };
        events.failed = [link](int code, const std::string& domain, const std::string& message, const std::string&) {
            onMain(link, [=](EngineWebView& v) {
                v.reportFailed({domain, code, message});
                v.loadEnded(false);
            });
        };
        events.message = [link](const std::string& name, const std::string& json) {
            onMain(link, [=](EngineWebView& v) { v.reportMessage(name, json); });
        };
        events.history = [link](bool back, bool forward) {
            onMain(link, [=](EngineWebView& v) { v.reportHistory(back, forward); });
        };
        events.picture = [link](int w, int h, std::vector<std::uint8_t> argb) {
            auto image = Image::fromPixels(w, h, std::move(argb));
            onMain(link, [image](EngineWebView& v) { v.reportPicture(image); });
        };
        m_page = e->createPage(options, std::move(events));
        settingsChanged();
        syncPictures();
        return m_page.get();
    }

    // Scale-to-fit: a page wider than the view is zoomed out to the view's width.
    void fitPageIfAsked() {
        if (!scalesPageToFit() || !m_page)
            return;
        const double width = bounds().size.width;
        m_page->evaluate("document.documentElement.scrollWidth",
                         [link = m_link, width](bool ok, const std::string& text) {
                             if (!ok)
                                 return;
                             const double pageWidth = doubleFromText(text).value_or(0);
                             if (pageWidth > width + 1)
                                 onMain(link, [zoom = width / pageWidth](EngineWebView& v) {
                                     if (v.m_page)
                                         v.m_page->setZoom(zoom);
                                 });
                         });
    }

    std::shared_ptr<Link> m_link;
    std::shared_ptr<BackgroundWork::Scope> m_tapHold; // while a tap's outcome is awaited
    std::unique_ptr<webengine::Page> m_page;
    bool m_engineFailed = false;
    std::string m_engineError;
    std::vector<std::string> m_handlers;
    std::pair<int, int> m_sentSize{0, 0};
    bool m_picturesOn = false;
    std::shared_ptr<BackgroundWork::Scope> m_loadHold; // while a page loads
};

} // namespace

std::shared_ptr<WebView> WebView::make(const Rect& frame) {
    if (factory())
        return factory()(frame);
    return View::make<EngineWebView>(frame);
}

void WebView::setFactory(Factory f) {
    factory() = std::move(f);
}

void WebView::setUsesEphemeralStorage(bool ephemeral) {
    s_ephemeral = ephemeral;
}

bool WebView::usesEphemeralStorage() {
    return s_ephemeral;
}

bool WebView::isEngineLoaded() {
    return s_engineLoaded;
}

void WebView::clearCaches() {
    if (!s_engineLoaded)
        return;
    std::string error;
    if (webengine::Engine* e = engine(error))
        e->clearCaches();
}

namespace {

// The one reading of the engine's own User-Agent: a page of zero size, out of any window, that
// loads an empty document and is asked for navigator.userAgent once it has.
struct WebViewUserAgentReading : WebViewDelegate {
    std::optional<std::string> standIn;
    std::optional<std::string> answer;
    bool asked = false;
    bool settled = false;
    std::shared_ptr<WebView> page;
    std::shared_ptr<BackgroundWork::Scope> hold;
    std::vector<WebView::UserAgentCompletion> waiters;
    std::uint64_t round = 0; // an answer of an earlier round (before a test's reset) is not taken

    void webViewDidFinishLoad(WebView& view) override {
        view.evaluateJavaScript(
            "navigator.userAgent", [this, r = round](std::optional<std::string> json, std::optional<Error>) {
                if (r != round)
                    return;
                std::optional<std::string> agent;
                if (json)
                    if (auto value = parseBoundedJson(*json, 64 * 1024); value && value->is_string())
                        agent = value->get<std::string>();
                settle(agent);
            });
    }
    void webViewDidFailLoadWithError(WebView&, const Error& error) override {
        // An engine that cannot run has said so already.
        if (error.domain != kWebViewErrorDomain || error.code != WebViewErrorEngineUnavailable)
            Log::error("WebView: the engine's User-Agent cannot be read: " + error.message);
        settle(std::nullopt);
    }
    void settle(std::optional<std::string> agent) {
        if (settled)
            return;
        settled = true;
        answer = std::move(agent);
        // The page goes on a later turn: this may run inside one of its own calls.
        if (page)
            page->setDelegate(nullptr);
        RunLoop::main().post([gone = std::move(page), held = std::move(hold)] {});
        auto told = std::move(waiters);
        waiters.clear();
        for (auto& done : told)
            if (done)
                done(answer);
    }
    void reset(std::optional<std::string> agent) {
        ++round;
        if (page)
            page->setDelegate(nullptr);
        page.reset();
        hold.reset();
        auto told = std::move(waiters);
        waiters.clear();
        standIn = std::move(agent);
        answer.reset();
        asked = settled = false;
        for (auto& done : told)
            if (done)
                done(std::nullopt);
    }
};

WebViewUserAgentReading& webViewUserAgentReading() {
    static auto* reading = new WebViewUserAgentReading(); // lives for the process
    return *reading;
}

} // namespace

void WebView::readDefaultUserAgent(UserAgentCompletion done) {
    auto& r = webViewUserAgentReading();
    if (r.standIn || r.settled) {
        if (done)
            done(r.standIn ? r.standIn : r.answer);
        return;
    }
    r.waiters.push_back(std::move(done));
    if (r.asked)
        return;
    r.asked = true;
    r.hold = std::make_shared<BackgroundWork::Scope>();
    r.page = WebView::make(Rect{0, 0, 0, 0});
    r.page->setDelegate(&r);
    r.page->loadHTMLStringBaseURL("<!DOCTYPE html><title></title>", "about:blank");
}

std::optional<std::string> WebView::defaultUserAgent() {
    auto& r = webViewUserAgentReading();
    return r.standIn ? r.standIn : r.answer;
}

void WebView::setDefaultUserAgentStandIn(std::optional<std::string> agent) {
    webViewUserAgentReading().reset(std::move(agent));
}

WebView::WebView(const Rect& frame) : View(frame) {
    setClipsToBounds(true);
}

WebView::~WebView() = default;

void WebView::setScalesPageToFit(bool s) {
    m_scalesPageToFit = s;
}

void WebView::setAllowsInlineMediaPlayback(bool a) {
    m_inlineMedia = a;
    settingsChanged();
}

void WebView::setMediaPlaybackRequiresUserAction(bool r) {
    m_mediaNeedsGesture = r;
    settingsChanged();
}

void WebView::setDrawsBackground(bool d) {
    m_drawsBackground = d;
    settingsChanged();
}

void WebView::setScrollEnabled(bool e) {
    m_scrollEnabled = e;
    settingsChanged();
}

void WebView::setContentFolder(const std::string& folder) {
    m_contentFolder = folder;
    settingsChanged();
}

std::string WebView::contentHost(const std::string& folder) {
    // Each folder its own origin: containers share no storage.
    std::string name = folder;
    while (!name.empty() && name.back() == '/')
        name.pop_back();
    name = name.substr(name.find_last_of('/') + 1);
    std::string host;
    for (unsigned char c : name)
        if (std::isalnum(c) || c == '-')
            host += static_cast<char>(std::tolower(c));
    return host.empty() ? "content" : host;
}

std::string WebView::contentUrlIn(const std::string& folder, const std::string& relativePath) {
    std::string path = relativePath;
    while (!path.empty() && path.front() == '/')
        path.erase(path.begin());
    return std::string(webengine::kContentScheme) + "://" + contentHost(folder) + "/" + path;
}

void WebView::setCustomUserAgent(const std::string& ua) {
    m_userAgent = ua;
    settingsChanged();
}

void WebView::draw(Canvas& canvas, const Rect& rect) {
    View::draw(canvas, rect);
    if (m_picture)
        canvas.drawImage(*m_picture, Rect{bounds().origin, m_picture->size()}, drawingAlpha());
}

namespace {
Point firstLocation(const TouchSet& touches, const View* view) {
    return touches.empty() ? Point{} : touches.front()->locationInView(view);
}
} // namespace

void WebView::touchesBegan(const TouchSet& touches, const Event*) {
    deliverPointer(PointerPhase::Down, firstLocation(touches, this));
}

void WebView::touchesMoved(const TouchSet& touches, const Event*) {
    deliverPointer(PointerPhase::Move, firstLocation(touches, this));
}

void WebView::touchesEnded(const TouchSet& touches, const Event*) {
    deliverPointer(PointerPhase::Up, firstLocation(touches, this));
}

void WebView::touchesCancelled(const TouchSet& touches, const Event*) {
    deliverPointer(PointerPhase::Up, firstLocation(touches, this));
}

Subscription WebView::attachDelegate(WebViewDelegate* d) {
    setDelegate(d);
    auto lifetime = m_lifetime.state();
    return Subscription(
        [this, lifetime, d] {
            if (lifetime->alive && m_delegate == d)
                m_delegate = nullptr;
        },
        [this, lifetime, d] { return lifetime->alive && m_delegate == d; });
}

bool WebView::reportShouldStart(const std::string& url, WebNavigationType type) {
    return !m_delegate || m_delegate->webViewShouldStartLoadWithRequestNavigationType(*this, url, type);
}

void WebView::reportStarted() {
    m_loading = true;
    if (m_delegate)
        m_delegate->webViewDidStartLoad(*this);
}

void WebView::reportCommitted(const std::string& url) {
    m_url = url;
}

void WebView::reportFinished() {
    m_loading = false;
    if (m_delegate)
        m_delegate->webViewDidFinishLoad(*this);
}

void WebView::reportFailed(const Error& error) {
    m_loading = false;
    if (m_delegate)
        m_delegate->webViewDidFailLoadWithError(*this, error);
}

void WebView::reportMessage(const std::string& name, const std::string& json) {
    if (m_delegate)
        m_delegate->webViewDidReceiveScriptMessage(*this, name, json);
}

void WebView::reportHistory(bool canGoBack, bool canGoForward) {
    m_canGoBack = canGoBack;
    m_canGoForward = canGoForward;
}

void WebView::reportPicture(std::shared_ptr<Image> picture) {
    m_picture = std::move(picture);
    ++m_pictureCount;
    setNeedsDisplay();
}

} // namespace pf
