#pragma once
// The boundary between pf::WebView and the web engine module (loaded with dlopen on first use, so a
// run that shows no page loads none of the engine's libraries). It names no Platform type and no
// engine type: the module links neither. The engine owns one thread of its own; every Page
// operation may be called from any thread and is carried out there, in call order. Every
// PageEvents callback runs on the engine's thread: receivers hop to their own thread themselves.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pf::webengine {

// Kinds of navigation, as the engine tells them apart.
enum class NavigationKind {
    LinkClicked = 0,
    FormSubmitted = 1,
    BackForward = 2,
    Reload = 3,
    FormResubmitted = 4,
    Other = 5
};

struct Navigation {
    std::string url;
    NavigationKind kind = NavigationKind::Other;
    bool mainFrame = true;
    bool newWindow = false; // window.open or a target="_blank" link
};

// The scheme of the app's own that serves a page's content folder (see Page::setContentFolder):
// "<scheme>://<host>/<path inside the folder>".
inline constexpr const char* kContentScheme = "corvo-local";

struct PageOptions {
    int width = 320, height = 480;            // the page's size in pixels
    bool ephemeral = false;                   // no disk cache or cookies (tests run in parallel)
    std::string dataDirectory;                // else: where the cache and cookies live
    std::string userAgent;                    // empty: the engine's own
    std::vector<std::string> messageHandlers; // window.webkit.messageHandlers.<name>.postMessage(...)
};

struct PageEvents {
    // Before every navigation; call decide(true) to let it go ahead, decide(false) to refuse it
    // (exactly once, from any thread). A page's own navigations and new windows to file: URLs are
    // refused before this is asked; other schemes than http(s), the content scheme and inert
    // documents (about:, data:, blob:) are asked, so the app can act on its own schemes, and then
    // never loaded.
    std::function<void(const Navigation&, std::function<void(bool)> decide)> navigation;
    std::function<void()> started;
    std::function<void(const std::string& url)> committed;
    std::function<void()> finished;
    std::function<void(int code, const std::string& domain, const std::string& message, const std::string& url)> failed;
    std::function<void(const std::string& handler, const std::string& json)> message;
    // The page's picture: premultiplied ARGB32 rows of width*4 bytes.
    std::function<void(int width, int height, std::vector<std::uint8_t> argb)> picture;
    // History after each change.
    std::function<void(bool canGoBack, bool canGoForward)> history;
};

// The result of a script: its value as JSON text (ok), or the error's message.
using ScriptCompletion = std::function<void(bool ok, const std::string& jsonOrError)>;

enum class PointerPhase { Down, Move, Up };

class Page {
public:
    virtual ~Page() = default; // the page is closed on the engine's thread; no event follows
    virtual void loadHtml(const std::string& html, const std::string& baseUrl) = 0;
    virtual void loadUrl(const std::string& url) = 0;
    virtual void stopLoading() = 0;
    virtual void reload() = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    virtual void evaluate(const std::string& script, ScriptCompletion completion) = 0;
    virtual void addUserScript(const std::string& source) = 0; // every document, at its start
    virtual void setSize(int width, int height) = 0;
    virtual void setUserAgent(const std::string& userAgent) = 0;
    virtual void setZoom(double zoom) = 0;
    virtual void setMediaPlaybackInline(bool allowsInline, bool requiresUserGesture) = 0;
    virtual void setScrollEnabled(bool enabled) = 0;
    // Off: where the page paints no background its pictures are transparent (alpha 0).
    virtual void setDrawsBackground(bool draws) = 0;
    // A trusted pointer event at a point in page pixels.
    virtual void pointer(PointerPhase phase, double x, double y) = 0;
    // Pictures are taken one after another while on (the next is asked for when the last arrived).
    virtual void setPicturesEnabled(bool enabled) = 0;
    // Calls done (on the engine's thread) once a picture taken after this call has been sent, even
    // one that shows no change; at once while pictures are off. A page closed first drops it.
    virtual void refreshPicture(std::function<void()> done) = 0;
    // The folder that kContentScheme URLs with this host reach for this page ("" reaches none).
    // Nothing outside it is served, however the path is spelled.
    virtual void setContentFolder(const std::string& host, const std::string& folder) = 0;
};

class Engine {
public:
    virtual ~Engine() = default;
    virtual std::unique_ptr<Page> createPage(const PageOptions& options, PageEvents events) = 0;
    // The display the engine uses ("" before start), and whether it started it itself.
    virtual std::string display() const = 0;
    virtual bool ownsDisplay() const = 0;
    // Drops what the pages' loads keep in memory and on disk for later loads.
    virtual void clearCaches() = 0;
};

} // namespace pf::webengine

// The module's one entry point: the process's engine (created on the first call, then the same),
// or null with the reason in *error.
extern "C" pf::webengine::Engine* corvo_web_engine(std::string* error);
