// The reference for web_snapshot: the same load and picture done straight on WebKitGTK, as a plain
// program would (one thread, GTK's own loop, an off-screen popup window of the same size, an
// ephemeral context, one snapshot once the load has finished). What web_snapshot takes beyond it is
// the cost of the app's web view: its thread, its messages and its picture pipeline.
//
// usage: web_reference URL OUT.png WIDTH HEIGHT; prints the same line web_snapshot prints.
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Platform/Core/NumberText.h"

namespace {

double seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct Run {
    double loaded = 0;
    double pictured = 0;
    std::string out;
    std::string error;
    int width = 0;
    int height = 0;
};

void snapshotDone(GObject* view, GAsyncResult* result, gpointer data) {
    auto* run = static_cast<Run*>(data);
    GError* error = nullptr;
    cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, &error);
    run->pictured = seconds();
    if (!surface) {
        run->error = error ? error->message : "no snapshot";
        g_clear_error(&error);
    } else {
        run->width = cairo_image_surface_get_width(surface);
        run->height = cairo_image_surface_get_height(surface);
        if (cairo_surface_write_to_png(surface, run->out.c_str()) != CAIRO_STATUS_SUCCESS)
            run->error = "cannot write " + run->out;
        cairo_surface_destroy(surface);
    }
    gtk_main_quit();
}

void loadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_FINISHED)
        return;
    auto* run = static_cast<Run*>(data);
    run->loaded = seconds();
    webkit_web_view_get_snapshot(view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
                                 snapshotDone, run);
}

gboolean loadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
    auto* run = static_cast<Run*>(data);
    run->error = std::string("load of ") + uri + " failed: " + error->message;
    gtk_main_quit();
    return TRUE; // no error page, no second "finished"
}

} // namespace

int main(int argc, char** argv) {
    const char* usage = "usage: web_reference URL OUT.png WIDTH HEIGHT\n"
                        "Loads URL straight in WebKitGTK and writes its picture: web_snapshot's reference.\n"
                        "  -h, --help   this text\n";
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    const int width = argc == 5 ? pf::integerFromText<int>(argv[3]).value_or(0) : 0,
              height = argc == 5 ? pf::integerFromText<int>(argv[4]).value_or(0) : 0;
    if (argc != 5 || width <= 0 || height <= 0) {
        std::fprintf(stderr, "web_reference: wants URL OUT.png WIDTH HEIGHT, sizes above 0 (try --help)\n");
        return 2;
    }
    Run run;
    run.out = argv[2];
    const double t0 = seconds();
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "web_reference: no display\n");
        return 1;
    }
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    GtkWidget* view = webkit_web_view_new_with_context(context);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    gtk_window_move(GTK_WINDOW(window), -5000, -5000);
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show_all(window);
    g_signal_connect(view, "load-changed", G_CALLBACK(loadChanged), &run);
    g_signal_connect(view, "load-failed", G_CALLBACK(loadFailed), &run);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    const double t1 = seconds();
    gtk_main();
    if (!run.error.empty()) {
        std::fprintf(stderr, "web_reference: %s\n", run.error.c_str());
        return 1;
    }
    std::printf("engine start %.0f ms, load %.0f ms, picture %.0f ms, %dx%d -> %s\n", (t1 - t0) * 1000,
                (run.loaded - t1) * 1000, (run.pictured - run.loaded) * 1000, run.width, run.height, run.out.c_str());
    std::fflush(stdout);
    // A WebKit clean-up at exit can hang: leave without it, as the app's engine does.
    std::_Exit(0);
}
