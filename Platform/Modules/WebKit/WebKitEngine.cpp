// The web engine module over WebKitGTK: one thread runs GTK's main loop and owns every GTK and
// WebKit object; callers' commands reach it as idle sources attached to its context (never
// g_main_context_invoke, which may run the closure on the caller's thread). The thread never
// exits: WebKit's clean-up at thread exit can hang, so at process exit it only stops its loop.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "Platform/Modules/WebKit/WebKitDisplay.h"
#include "Platform/UI/WebEngine.h"

namespace {

using namespace pf::webengine;
using namespace pf::webkit;

// The toolkit's own start (gtk_init_check: its opening of the display, loading the GL driver) on a
// display that has answered us has this long of wall time, counted from that answer; a loaded machine
// can take seconds for it. Past it the start is given up on.
constexpr auto kWebKitEngineToolkitStartWait = std::chrono::seconds(15);
// A process whose engine start was given up on waits this long at exit for the engine's thread to
// leave the toolkit's start: exit must not free what that thread is using.
constexpr auto kWebKitEngineGivenUpExitWait = std::chrono::seconds(5);

// What a test may put in place of the toolkit's start and of the two waits above, before the engine
// starts (corvo_web_engine_set_start_stand_in).
bool (*s_webKitEngineToolkitStandIn)() = nullptr;
std::chrono::milliseconds s_webKitEngineToolkitStartWait = kWebKitEngineToolkitStartWait;
std::chrono::milliseconds s_webKitEngineGivenUpExitWait = kWebKitEngineGivenUpExitWait;

bool webKitEngineStartToolkit() {
    if (s_webKitEngineToolkitStandIn)
        return s_webKitEngineToolkitStandIn();
    return gtk_init_check(nullptr, nullptr) != FALSE;
}

// Runs fn on the engine's thread at its next iteration.
void postToEngine(std::function<void()> fn) {
    auto* boxed = new std::function<void()>(std::move(fn));
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    g_source_attach(source, g_main_context_default());
    g_source_unref(source);
}

struct PageState;

class WebKitEngine final : public Engine {
public:
    bool start(std::string& error);
    std::unique_ptr<Page> createPage(const PageOptions& options, PageEvents events) override;
    std::string display() const override { return m_display; }
    bool ownsDisplay() const override { return m_ownsDisplay; }
    void clearCaches() override;

    // Engine thread.
    WebKitWebContext* context(const std::string& dataDirectory);

private:
    std::string m_display;
    bool m_ownsDisplay = false;
    std::map<std::string, WebKitWebContext*> m_contexts; // "" is the ephemeral one
};

WebKitEngine* s_engine = nullptr;
// Never destroyed: the parked engine thread waits on them for good, and destroying a condition
// variable that still has a waiter blocks the process's exit.
std::mutex& s_parkMutex = *new std::mutex;
std::condition_variable& s_parkCv = *new std::condition_variable;
bool s_parked = false;

// Lives on the engine thread; the Page object only posts to it.
struct PageState : std::enable_shared_from_this<PageState> {
    PageEvents events;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* content = nullptr;
    bool closed = false;
    bool failedThisLoad = false;
    bool loadStarted = false; // the engine reported a start and not yet its end
    unsigned loadGeneration = 0;
    bool restoring = false; // the shown page is being loaded again after a load the engine dropped
    bool picturesOn = false;
    bool pictureInFlight = false;
    bool scrollEnabled = true;
    bool drawsBackground = true;
    int width = 0, height = 0;
    // The URL of the app's last load or HTML base, as the engine spells it: the one file: URL a
    // navigation may go to other than history and reloads.
    std::string appUrl;
    std::string contentHost, contentFolder;
    std::vector<std::uint8_t> lastPicture;
    int lastWidth = 0, lastHeight = 0;
    // Served by the next picture that starts: it is sent even unchanged, then these are called.
    std::vector<std::function<void()>> refreshWaiting;

    void build(const PageOptions& options);
    void close();
    void reportHistory() {
        if (events.history)
            events.history(webkit_web_view_can_go_back(view), webkit_web_view_can_go_forward(view));
    }
    void requestPicture();
    void refreshPicture(std::function<void()> done);
    void serveRefreshes(std::vector<std::function<void()>>& served) {
        for (auto& done : served)
            done();
        served.clear();
    }
    void pointer(PointerPhase phase, double x, double y);
};

NavigationKind kindOf(WebKitNavigationType type) {
    switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
        return NavigationKind::LinkClicked;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
        return NavigationKind::FormSubmitted;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
        return NavigationKind::BackForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
        return NavigationKind::Reload;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
        return NavigationKind::FormResubmitted;
    default:
        return NavigationKind::Other;
    }
}

enum class SchemeClass { Web, Content, Inert, File, Other };

SchemeClass classify(const std::string& url) {
    char* raw = g_uri_parse_scheme(url.c_str());
    std::string scheme = raw ? raw : "";
    g_free(raw);
    for (auto& c : scheme)
        c = static_cast<char>(g_ascii_tolower(c));
    if (scheme == "http" || scheme == "https")
        return SchemeClass::Web;
    if (scheme == kContentScheme)
        return SchemeClass::Content;
    if (scheme == "about" || scheme == "data" || scheme == "blob")
        return SchemeClass::Inert;
    if (scheme == "file")
        return SchemeClass::File;
    return SchemeClass::Other;
}

// The URL as the engine parses it, so the app's own load can be told from a page's.
std::string engineSpelling(const std::string& url) {
    if (url.empty())
        return url;
    WebKitURIRequest* request = webkit_uri_request_new(url.c_str());
    const char* uri = webkit_uri_request_get_uri(request);
    std::string out = uri ? uri : url;
    g_object_unref(request);
    return out;
}

gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
    auto* state = static_cast<PageState*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE || state->closed || !state->events.navigation)
        return FALSE;
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    Navigation nav;
    nav.url = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    nav.kind = kindOf(webkit_navigation_action_get_navigation_type(action));
    const char* frame = webkit_navigation_action_get_frame_name(action);
    nav.mainFrame = !frame || !*frame;
    nav.newWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    const SchemeClass scheme = classify(nav.url);
    if (scheme == SchemeClass::File) {
        // Local files are for the app's own loads only: a page that reached one could read and
        // send it. History and reloads only return to what was let in before.
        const bool appOwn = !nav.newWindow && (nav.kind == NavigationKind::BackForward ||
                                               nav.kind == NavigationKind::Reload || nav.url == state->appUrl);
        if (!appOwn) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        state->appUrl.clear();
    }
    // The app still hears of its own schemes, but the engine loads none of them.
    const bool loadable = scheme != SchemeClass::Other;
    g_object_ref(decision);
    std::weak_ptr<PageState> weak = state->weak_from_this();
    const bool newWindow = nav.newWindow;
    const std::string url = nav.url;
    state->events.navigation(nav, [decision, weak, newWindow, url, loadable](bool asked) {
        const bool allow = asked && loadable;
        postToEngine([decision, weak, newWindow, url, allow] {
            // A page opens no second window here: an allowed one loads in place.
            if (allow && !newWindow)
                webkit_policy_decision_use(decision);
            else
                webkit_policy_decision_ignore(decision);
            g_object_unref(decision);
            if (allow && newWindow)
                if (auto s = weak.lock(); s && !s->closed)
                    webkit_web_view_load_uri(s->view, url.c_str());
        });
    });
    return TRUE;
}

// window.open from a script comes here, not to the policy decision; it loads in place, so the
// policy decision then sees it as the page's own navigation. A local file is refused here already.
GtkWidget* onCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = webkit_uri_request_get_uri(request);
    if (!uri || classify(uri) == SchemeClass::File)
        return nullptr;
    webkit_web_view_load_request(view, request);
    return nullptr;
}

// Serves a page's content folder: only regular files inside it, whatever the path says.
void onContentRequest(WebKitURISchemeRequest* request, gpointer) {
    auto fail = [request](const char* why) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, why);
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
    };
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    auto* state = view ? static_cast<PageState*>(g_object_get_data(G_OBJECT(view), "corvo-page")) : nullptr;
    if (!state || state->closed || state->contentFolder.empty())
        return fail("no content here");
    GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr);
    if (!uri)
        return fail("not a content URL");
    const std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
    // An escaped slash or NUL would let a path name something else than it shows.
    char* decoded = g_uri_unescape_string(g_uri_get_path(uri), "/");
    g_uri_unref(uri);
    if (!decoded)
        return fail("not a content path");
    const std::string path = decoded;
    g_free(decoded);
    if (g_ascii_strcasecmp(host.c_str(), state->contentHost.c_str()) != 0)
        return fail("not this page's content");
    namespace fs = std::filesystem;
    fs::path relative;
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "..")
            return fail("outside the content");
        if (!part.empty() && part != ".")
            relative /= part;
        start = end + 1;
    }
    std::error_code ec;
    const fs::path root = fs::canonical(state->contentFolder, ec);
    if (ec)
        return fail("no content folder");
    // Links inside the folder may not lead out of it either.
    const fs::path file = fs::canonical(root / relative, ec);
    if (ec || !fs::is_regular_file(file, ec))
        return fail("no such file");
    const std::string rootText = root.string() + "/", fileText = file.string();
    if (fileText.compare(0, rootText.size(), rootText) != 0)
        return fail("outside the content");
    gchar* contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(fileText.c_str(), &contents, &length, nullptr))
        return fail("unreadable");
    char* type = g_content_type_guess(fileText.c_str(), reinterpret_cast<const guchar*>(contents),
                                      std::min<gsize>(length, 4096), nullptr);
    char* mime = type ? g_content_type_get_mime_type(type) : nullptr;
    GInputStream* stream = g_memory_input_stream_new_from_data(contents, gssize(length), g_free);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gint64(length));
    webkit_uri_scheme_response_set_content_type(response, mime ? mime : "application/octet-stream");
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_free(mime);
    g_free(type);
}

void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* state = static_cast<PageState*>(data);
    if (state->closed)
        return;
    if (state->restoring) {
        if (event == WEBKIT_LOAD_FINISHED)
            state->restoring = false;
        return;
    }
    switch (event) {
    case WEBKIT_LOAD_STARTED:
        state->failedThisLoad = false;
        state->loadStarted = true;
        ++state->loadGeneration;
        if (state->events.started)
            state->events.started();
        break;
    case WEBKIT_LOAD_COMMITTED:
        if (state->events.committed) {
            const char* uri = webkit_web_view_get_uri(view);
            state->events.committed(uri ? uri : "");
        }
        state->reportHistory();
        break;
    case WEBKIT_LOAD_FINISHED:
        state->loadStarted = false;
        // A failed load also ends here; its failure was the report.
        if (!state->failedThisLoad && state->events.finished)
            state->events.finished();
        state->reportHistory();
        break;
    default:
        break;
    }
}

gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
    auto* state = static_cast<PageState*>(data);
    if (state->restoring)
        return TRUE; // its end follows
    // Refused navigations and loads replaced by newer ones are no failures of the page.
    const bool refused = error->domain == WEBKIT_POLICY_ERROR &&
                         error->code == WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE;
    const bool cancelled = error->domain == WEBKIT_NETWORK_ERROR && error->code == WEBKIT_NETWORK_ERROR_CANCELLED;
    // A navigation the app took over (refused, and handled by the app itself) still ends the load it
    // interrupted: its end is reported as the load's finish, or the app would wait on it for ever.
    if (!refused)
        state->failedThisLoad = true;
    if (!state->closed && !refused && !cancelled && state->events.failed)
        state->events.failed(error->code, g_quark_to_string(error->domain), error->message ? error->message : "",
                             uri ? uri : "");
    return TRUE; // no error page of the engine's own
}

// The engine drops a main page whose load it refuses itself (a server's redirect to a local file)
// with no load failure and no end: the page would count as loading for ever, and scripts sent to it
// would meet no page. When its main resource fails and the load has not ended shortly after, the
// load is stopped and ends as a failure here.
struct MainResourceWatch {
    std::weak_ptr<PageState> state;
    unsigned generation;
    int code;
    std::string domain, message, uri;
};

void onMainResourceFailed(WebKitWebResource* resource, GError* error, gpointer data) {
    auto* state = static_cast<PageState*>(data);
    if (state->closed || !state->loadStarted)
        return;
    const char* uri = webkit_web_resource_get_uri(resource);
    auto* watch = new MainResourceWatch{state->weak_from_this(),
                                        state->loadGeneration,
                                        error->code,
                                        g_quark_to_string(error->domain),
                                        error->message ? error->message : "",
                                        uri ? uri : ""};
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, 250,
        [](gpointer p) -> gboolean {
            auto* w = static_cast<MainResourceWatch*>(p);
            auto s = w->state.lock();
            if (s && !s->closed && s->loadStarted && s->loadGeneration == w->generation && !s->failedThisLoad) {
                s->failedThisLoad = true;
                s->loadStarted = false;
                webkit_web_view_stop_loading(s->view);
                // The engine has let go of the page it showed, and scripts sent to the view meet
                // nothing; the page is loaded again from where it came, unheard by the app, which
                // has the failure.
                s->restoring = true;
                webkit_web_view_reload(s->view);
                if (s->events.failed)
                    s->events.failed(w->code, w->domain, w->message, w->uri);
            }
            return G_SOURCE_REMOVE;
        },
        watch, [](gpointer p) { delete static_cast<MainResourceWatch*>(p); });
}

void onResourceLoadStarted(WebKitWebView* view, WebKitWebResource* resource, WebKitURIRequest*, gpointer data) {
    if (webkit_web_view_get_main_resource(view) == resource)
        g_signal_connect(resource, "failed", G_CALLBACK(onMainResourceFailed), data);
}

void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* pair = static_cast<std::pair<PageState*, std::string>*>(data);
    if (pair->first->closed || !pair->first->events.message)
        return;
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    char* json = jsc_value_to_json(value, 0);
    pair->first->events.message(pair->second, json ? json : "null");
    g_free(json);
}

void PageState::build(const PageOptions& options) {
    width = options.width;
    height = options.height;
    content = webkit_user_content_manager_new();
    for (const auto& name : options.messageHandlers) {
        auto* pair = new std::pair<PageState*, std::string>(this, name);
        g_signal_connect_data(
            content, ("script-message-received::" + name).c_str(), G_CALLBACK(onScriptMessage), pair,
            [](gpointer p, GClosure*) { delete static_cast<std::pair<PageState*, std::string>*>(p); },
            GConnectFlags(0));
        webkit_user_content_manager_register_script_message_handler(content, name.c_str());
    }
    view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                        s_engine->context(options.ephemeral ? "" : options.dataDirectory),
                                        "user-content-manager", content, nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    // Pages come from the network or from downloaded containers: none reads local files.
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    g_object_set_data(G_OBJECT(view), "corvo-page", this);
    if (!options.userAgent.empty())
        webkit_settings_set_user_agent(settings, options.userAgent.c_str());
    g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), this);
    g_signal_connect(view, "create", G_CALLBACK(onCreate), this);
    g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), this);
    g_signal_connect(view, "load-failed", G_CALLBACK(onLoadFailed), this);
    g_signal_connect(view, "resource-load-started", G_CALLBACK(onResourceLoadStarted), this);
    // An off-screen popup rather than an offscreen window: only a mapped window plays media.
    window = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    gtk_widget_set_size_request(GTK_WIDGET(view), width, height);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_window_move(GTK_WINDOW(window), -5000, -5000);
    gtk_widget_show_all(window);
}

void PageState::close() {
    closed = true;
    picturesOn = false;
    if (window) {
        webkit_web_view_stop_loading(view);
        gtk_widget_destroy(window);
        window = nullptr;
    }
    if (content) {
        g_object_unref(content);
        content = nullptr;
    }
}

void PageState::refreshPicture(std::function<void()> done) {
    refreshWaiting.push_back(std::move(done));
    if (closed || !picturesOn)
        serveRefreshes(refreshWaiting);
    else
        requestPicture(); // while one is under way, the next one serves it
}

void PageState::requestPicture() {
    if (closed || !picturesOn || pictureInFlight)
        return;
    pictureInFlight = true;
    struct Snapshot {
        std::shared_ptr<PageState> state;
        std::vector<std::function<void()>> refreshes;
    };
    auto* keep = new Snapshot{shared_from_this(), std::move(refreshWaiting)};
    refreshWaiting.clear();
    webkit_web_view_get_snapshot(
        view, WEBKIT_SNAPSHOT_REGION_VISIBLE,
        drawsBackground ? WEBKIT_SNAPSHOT_OPTIONS_NONE : WEBKIT_SNAPSHOT_OPTIONS_TRANSPARENT_BACKGROUND, nullptr,
        [](GObject* source, GAsyncResult* res, gpointer data) {
            std::unique_ptr<Snapshot> snapshot(static_cast<Snapshot*>(data));
            std::shared_ptr<PageState> state = snapshot->state;
            GError* error = nullptr;
            cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), res, &error);
            state->pictureInFlight = false;
            if (error)
                g_error_free(error);
            if (surface && !state->closed) {
                const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
                cairo_surface_t* image = surface;
                if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
                    cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
                    image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
                    cairo_t* cr = cairo_create(image);
                    cairo_set_source_surface(cr, surface, 0, 0);
                    cairo_paint(cr);
                    cairo_destroy(cr);
                }
                cairo_surface_flush(image);
                std::vector<std::uint8_t> pixels(std::size_t(w) * h * 4);
                const unsigned char* data = cairo_image_surface_get_data(image);
                const int stride = cairo_image_surface_get_stride(image);
                for (int y = 0; y < h; ++y)
                    std::memcpy(pixels.data() + std::size_t(y) * w * 4, data + std::size_t(y) * stride,
                                std::size_t(w) * 4);
                if (image != surface)
                    cairo_surface_destroy(image);
                // An unchanged page sends nothing, so a still page costs the app no redraws, unless
                // someone waits for this picture.
                if (w != state->lastWidth || h != state->lastHeight || pixels != state->lastPicture ||
                    !snapshot->refreshes.empty()) {
                    state->lastWidth = w;
                    state->lastHeight = h;
                    state->lastPicture = pixels;
                    if (state->events.picture)
                        state->events.picture(w, h, std::move(pixels));
                }
            }
            if (surface)
                cairo_surface_destroy(surface);
            state->serveRefreshes(snapshot->refreshes);
            if (state->picturesOn && !state->closed) {
                auto* again = new std::weak_ptr<PageState>(state);
                g_timeout_add_full(
                    G_PRIORITY_DEFAULT_IDLE, 20,
                    [](gpointer d) -> gboolean {
                        if (auto s = static_cast<std::weak_ptr<PageState>*>(d)->lock())
                            s->requestPicture();
                        return G_SOURCE_REMOVE;
                    },
                    again, [](gpointer d) { delete static_cast<std::weak_ptr<PageState>*>(d); });
            }
        },
        keep);
}

void PageState::pointer(PointerPhase phase, double x, double y) {
    if (closed)
        return;
    GtkWidget* widget = GTK_WIDGET(view);
    GdkWindow* gdkWindow = gtk_widget_get_window(widget);
    if (!gdkWindow)
        return;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gdkWindow));
    GdkDevice* device = gdk_seat_get_pointer(seat);
    auto send = [&](GdkEventType type) {
        GdkEvent* event = gdk_event_new(type);
        if (type == GDK_MOTION_NOTIFY) {
            event->motion.window = GDK_WINDOW(g_object_ref(gdkWindow));
            event->motion.time = GDK_CURRENT_TIME;
            event->motion.x = x;
            event->motion.y = y;
            event->motion.x_root = x;
            event->motion.y_root = y;
            event->motion.state = phase == PointerPhase::Move ? GDK_BUTTON1_MASK : 0;
        } else {
            event->button.window = GDK_WINDOW(g_object_ref(gdkWindow));
            event->button.time = GDK_CURRENT_TIME;
            event->button.x = x;
            event->button.y = y;
            event->button.x_root = x;
            event->button.y_root = y;
            event->button.button = 1;
            event->button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
        }
        gdk_event_set_device(event, device);
        gtk_main_do_event(event);
        gdk_event_free(event);
    };
    send(GDK_MOTION_NOTIFY);
    if (phase == PointerPhase::Down)
        send(GDK_BUTTON_PRESS);
    else if (phase == PointerPhase::Up)
        send(GDK_BUTTON_RELEASE);
}

class WebKitPage final : public Page {
public:
    explicit WebKitPage(std::shared_ptr<PageState> state) : m_state(std::move(state)) {}
    ~WebKitPage() override {
        on([](PageState& s) { s.close(); });
    }
    void loadHtml(const std::string& html, const std::string& baseUrl) override {
        on([html, baseUrl](PageState& s) {
            s.appUrl = engineSpelling(baseUrl);
            webkit_web_view_load_html(s.view, html.c_str(), baseUrl.empty() ? nullptr : baseUrl.c_str());
        });
    }
    void loadUrl(const std::string& url) override {
        on([url](PageState& s) {
            s.appUrl = engineSpelling(url);
            webkit_web_view_load_uri(s.view, url.c_str());
        });
    }
    void stopLoading() override {
        on([](PageState& s) { webkit_web_view_stop_loading(s.view); });
    }
    void reload() override {
        on([](PageState& s) { webkit_web_view_reload(s.view); });
    }
    void goBack() override {
        on([](PageState& s) { webkit_web_view_go_back(s.view); });
    }
    void goForward() override {
        on([](PageState& s) { webkit_web_view_go_forward(s.view); });
    }
    void evaluate(const std::string& script, ScriptCompletion completion) override {
        auto pending = std::make_shared<ScriptCompletion>(std::move(completion));
        postToEngine([state = m_state, script, pending] {
            if (state->closed) {
                if (*pending)
                    (*pending)(false, "the page was closed");
                return;
            }
            webkit_web_view_evaluate_javascript(
                state->view, script.c_str(), -1, nullptr, nullptr, nullptr,
                [](GObject* source, GAsyncResult* res, gpointer data) {
                    std::unique_ptr<std::shared_ptr<ScriptCompletion>> done(
                        static_cast<std::shared_ptr<ScriptCompletion>*>(data));
                    GError* error = nullptr;
                    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), res, &error);
                    std::string text;
                    bool ok = value != nullptr;
                    if (value) {
                        char* json = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
                        text = json ? json : "null";
                        g_free(json);
                        g_object_unref(value);
                    } else {
                        text = error && error->message ? error->message : "script failed";
                    }
                    if (error)
                        g_error_free(error);
                    if (**done)
                        (**done)(ok, text);
                },
                new std::shared_ptr<ScriptCompletion>(pending));
        });
    }
    void addUserScript(const std::string& source) override {
        on([source](PageState& s) {
            WebKitUserScript* script =
                webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
            webkit_user_content_manager_add_script(s.content, script);
            webkit_user_script_unref(script);
        });
    }
    void setSize(int width, int height) override {
        on([width, height](PageState& s) {
            if (width == s.width && height == s.height)
                return;
            s.width = width;
            s.height = height;
            gtk_widget_set_size_request(GTK_WIDGET(s.view), width, height);
            gtk_window_resize(GTK_WINDOW(s.window), width, height);
            // The window takes its size when the X server answers; the page is given it now, so a
            // script sent after this command already sees the new viewport.
            GtkRequisition minimum, natural;
            gtk_widget_get_preferred_size(GTK_WIDGET(s.view), &minimum, &natural);
            GtkAllocation allocation{0, 0, width, height};
            gtk_widget_size_allocate(GTK_WIDGET(s.view), &allocation);
        });
    }
    void setUserAgent(const std::string& userAgent) override {
        on([userAgent](PageState& s) {
            webkit_settings_set_user_agent(webkit_web_view_get_settings(s.view),
                                           userAgent.empty() ? nullptr : userAgent.c_str());
        });
    }
    void setZoom(double zoom) override {
        on([zoom](PageState& s) { webkit_web_view_set_zoom_level(s.view, zoom); });
    }
    void setMediaPlaybackInline(bool allowsInline, bool requiresUserGesture) override {
        on([allowsInline, requiresUserGesture](PageState& s) {
            WebKitSettings* settings = webkit_web_view_get_settings(s.view);
            webkit_settings_set_media_playback_allows_inline(settings, allowsInline);
            webkit_settings_set_media_playback_requires_user_gesture(settings, requiresUserGesture);
        });
    }
    void setDrawsBackground(bool draws) override {
        on([draws](PageState& s) {
            if (draws == s.drawsBackground)
                return;
            s.drawsBackground = draws;
            GdkRGBA color = draws ? GdkRGBA{1, 1, 1, 1} : GdkRGBA{0, 0, 0, 0};
            webkit_web_view_set_background_color(s.view, &color);
        });
    }
    void setScrollEnabled(bool enabled) override {
        on([enabled](PageState& s) {
            if (enabled == s.scrollEnabled)
                return;
            s.scrollEnabled = enabled;
            webkit_user_content_manager_remove_all_style_sheets(s.content);
            if (!enabled) {
                WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(
                    "html,body{overflow:hidden !important}", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                    WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
                webkit_user_content_manager_add_style_sheet(s.content, sheet);
                webkit_user_style_sheet_unref(sheet);
            }
        });
    }
    void pointer(PointerPhase phase, double x, double y) override {
        on([phase, x, y](PageState& s) { s.pointer(phase, x, y); });
    }
    void setPicturesEnabled(bool enabled) override {
        on([enabled](PageState& s) {
            s.picturesOn = enabled;
            if (!enabled)
                s.serveRefreshes(s.refreshWaiting);
            s.requestPicture();
        });
    }
    void refreshPicture(std::function<void()> done) override {
        on([done = std::move(done)](PageState& s) mutable { s.refreshPicture(std::move(done)); });
    }
    void setContentFolder(const std::string& host, const std::string& folder) override {
        on([host, folder](PageState& s) {
            s.contentHost = host;
            s.contentFolder = folder;
        });
    }

private:
    void on(std::function<void(PageState&)> fn) {
        postToEngine([state = m_state, fn = std::move(fn)] {
            if (!state->closed)
                fn(*state);
        });
    }
    std::shared_ptr<PageState> m_state;
};

void WebKitEngine::clearCaches() {
    postToEngine([this] {
        for (auto& [directory, context] : m_contexts)
            webkit_web_context_clear_cache(context);
    });
}

WebKitWebContext* WebKitEngine::context(const std::string& dataDirectory) {
    auto it = m_contexts.find(dataDirectory);
    if (it != m_contexts.end())
        return it->second;
    WebKitWebContext* context = nullptr;
    if (dataDirectory.empty()) {
        context = webkit_web_context_new_ephemeral();
    } else {
        // Our own folders, not the engine's default ones named after the program.
        WebKitWebsiteDataManager* data =
            webkit_website_data_manager_new("base-data-directory", (dataDirectory + "/data").c_str(),
                                            "base-cache-directory", (dataDirectory + "/cache").c_str(), nullptr);
        context = webkit_web_context_new_with_website_data_manager(data);
        g_object_unref(data);
    }
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
    webkit_web_context_register_uri_scheme(context, kContentScheme, onContentRequest, nullptr, nullptr);
    m_contexts[dataDirectory] = context;
    return context;
}

// The exit of a process whose engine start was given up on: the engine's thread may still be inside
// the toolkit's start, whose libraries exit would tear down under it. Waits for the thread to reach
// its park; past the bound the process ends at once, its own output flushed and its status kept,
// and the private X server is ended once it has.
void webKitEngineExitAfterGivenUpStart(int status, void*) {
    bool parked;
    {
        std::unique_lock<std::mutex> lock(s_parkMutex);
        parked = s_parkCv.wait_for(lock, s_webKitEngineGivenUpExitWait, [] { return s_parked; });
    }
    if (parked) {
        endEngineHelpers();
        endPrivateXvfb();
        return;
    }
    endPrivateXvfbAfterThisProcess();
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
}

bool WebKitEngine::start(std::string& error) {
    const DisplayDeadline deadline = std::chrono::steady_clock::now() + kDisplayWait;
    const char* display = getenv("DISPLAY");
    const bool ownsDisplay = !display || !*display;
    if (!ownsDisplay)
        m_display = display;
    // GTK must not pick another backend (a Wayland session would bring no off-screen windows).
    setenv("GDK_BACKEND", "x11", 1);
    // Shared with the engine thread, which the caller gives up on only should it overrun its bounds,
    // say the toolkit's own opening of a display that answered us hangs: a thread in Xlib's connection
    // cannot be stopped or joined.
    struct Start {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
        bool abandoned = false;
        std::optional<std::chrono::steady_clock::time_point> answeredAt;
        std::string display;
        std::string error;
    };
    auto start = std::make_shared<Start>();
    std::thread([start, ownsDisplay, display = m_display, deadline]() mutable {
        // The terminal's interrupt is the main thread's to answer. What the toolkit starts from here
        // (its threads, and the web engine's processes, which share the app's process group) keeps
        // these signals blocked, so a Ctrl-C does not end a helper the engine is still starting,
        // which it would take for a crash of its own; they end with the app's connection.
        sigset_t keyboard;
        sigemptyset(&keyboard);
        sigaddset(&keyboard, SIGINT);
        sigaddset(&keyboard, SIGQUIT);
        pthread_sigmask(SIG_BLOCK, &keyboard, nullptr);
        std::string error;
        int held = -1;
        bool opened = false;
        if (ownsDisplay)
            startPrivateXvfb(display, error, deadline);
        if (error.empty()) {
            {
                std::lock_guard<std::mutex> lock(start->mutex);
                start->display = display;
            }
            switch (askXServer(display, deadline, &held)) {
            case XAnswer::Answered: {
                std::lock_guard<std::mutex> lock(start->mutex);
                start->answeredAt = std::chrono::steady_clock::now();
                start->cv.notify_all();
                break;
            }
            case XAnswer::NoServer:
                error = "the display " + display + " could not be opened";
                break;
            case XAnswer::Silent:
                error =
                    "the display " + display + " did not answer within " + std::to_string(kDisplayWait.count()) + " s";
                break;
            }
        }
        if (error.empty()) {
            if (ownsDisplay)
                setenv("DISPLAY", display.c_str(), 1);
            // A busy X server can refuse one connection; a second try a moment later usually gets in.
            opened = webKitEngineStartToolkit();
            for (int retry = 0; !opened && retry < 3; ++retry) {
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
                {
                    std::lock_guard<std::mutex> lock(start->mutex);
                    if (start->abandoned)
                        break;
                }
                opened = webKitEngineStartToolkit();
            }
            close(held);
            if (!opened)
                error = "the display " + display + " could not be opened";
        }
        bool abandoned;
        {
            std::lock_guard<std::mutex> lock(start->mutex);
            abandoned = start->abandoned;
            // A private server with no toolkit on it goes at once; one whose toolkit's opening was given
            // up on goes at exit, once this thread is parked.
            if (ownsDisplay && !error.empty() && !abandoned)
                endPrivateXvfb();
            start->done = true;
            start->error = error;
            start->cv.notify_all();
        }
        if (opened && !abandoned)
            gtk_main();
        // Stopped at process exit, or given up on: park here for good.
        std::unique_lock<std::mutex> lock(s_parkMutex);
        s_parked = true;
        s_parkCv.notify_all();
        s_parkCv.wait(lock, [] { return false; });
    }).detach();
    {
        // Every step of the thread's start before the toolkit's keeps to the deadline, so a moment more
        // covers the thread's report; the toolkit's own start has its bound from the display's answer.
        std::unique_lock<std::mutex> lock(start->mutex);
        for (;;) {
            if (start->done)
                break;
            const auto bound = start->answeredAt ? *start->answeredAt + s_webKitEngineToolkitStartWait
                                                 : deadline + std::chrono::seconds(2);
            if (std::chrono::steady_clock::now() < bound) {
                start->cv.wait_until(lock, bound);
                continue;
            }
            // The thread stays where it is, detached: it touches nothing but its shared state and the
            // park, which are never destroyed. Should the toolkit's start end after all, it parks
            // without running the toolkit; exit waits for that (bounded), and then ends the private
            // server.
            start->abandoned = true;
            if (start->answeredAt) {
                const auto waited = s_webKitEngineToolkitStartWait.count();
                char within[32];
                if (waited % 1000 == 0)
                    std::snprintf(within, sizeof within, "%lld s", static_cast<long long>(waited / 1000));
                else
                    std::snprintf(within, sizeof within, "%.1f s", waited / 1000.0);
                error = "the display " + start->display +
                        " answered, but the toolkit's start on it did not end within " + within;
            } else {
                error = "the display " + start->display + " did not answer within " +
                        std::to_string(kDisplayWait.count()) + " s";
            }
            on_exit(webKitEngineExitAfterGivenUpStart, nullptr);
            return false;
        }
        error = start->error;
        m_display = start->display;
    }
    if (!error.empty())
        return false;
    m_ownsDisplay = ownsDisplay;
    // The loop quits once its current step is done, which on a loaded machine (or under a sanitizer)
    // can take seconds, say a page's first GL context; exit must not tear down the libraries under that
    // step. The bound is only for an engine that hangs. The private display goes last, once nothing
    // of the engine uses it: its helpers first, so none still starting finds its display gone.
    on_exit(
        [](int status, void*) {
            postToEngine([] { gtk_main_quit(); });
            bool parked;
            {
                std::unique_lock<std::mutex> lock(s_parkMutex);
                parked = s_parkCv.wait_for(lock, std::chrono::seconds(15), [] { return s_parked; });
            }
            if (!parked) {
                // The toolkit still runs a step: the libraries' teardown must not run under it (Xlib frees
                // its lock at exit), so the process ends here, its own output flushed and its status kept.
                if (s_engine && s_engine->ownsDisplay())
                    endPrivateXvfbAfterThisProcess();
                std::fflush(stdout);
                std::fflush(stderr);
                _exit(status);
            }
            if (s_engine && s_engine->ownsDisplay())
                endEngineHelpers();
            endPrivateXvfb();
        },
        nullptr);
    return true;
}

std::unique_ptr<Page> WebKitEngine::createPage(const PageOptions& options, PageEvents events) {
    auto state = std::make_shared<PageState>();
    state->events = std::move(events);
    postToEngine([state, options] { state->build(options); });
    return std::make_unique<WebKitPage>(state);
}

} // namespace

// For tests, before the engine starts: the toolkit's start replaced by `toolkitStart` (null: the
// toolkit's own), and the bounds on it and on the exit after a given-up start, in milliseconds.
extern "C" __attribute__((visibility("default"))) void
corvo_web_engine_set_start_stand_in(bool (*toolkitStart)(), int toolkitWaitMilliseconds, int exitWaitMilliseconds) {
    s_webKitEngineToolkitStandIn = toolkitStart;
    s_webKitEngineToolkitStartWait = std::chrono::milliseconds(toolkitWaitMilliseconds);
    s_webKitEngineGivenUpExitWait = std::chrono::milliseconds(exitWaitMilliseconds);
}

extern "C" __attribute__((visibility("default"))) pf::webengine::Engine* corvo_web_engine(std::string* error) {
    static std::once_flag once;
    static std::string startError;
    std::call_once(once, [] {
        auto* engine = new WebKitEngine;
        s_engine = engine;
        if (!engine->start(startError))
            s_engine = nullptr; // kept allocated: its thread may still hold it
    });
    if (!s_engine && error)
        *error = startError;
    return s_engine;
}
