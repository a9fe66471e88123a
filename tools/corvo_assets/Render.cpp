/*
 * Turns each layout's catalogue of animation folders into archive entries, and draws contact
 * sheets from the same catalogues. Rendering first lists one job per distinct full-screen frame
 * and one per prop, each with an empty byte buffer that the file lists already share. Worker
 * threads then fill the buffers, and the entries are put together only after all of them have
 * finished. The kitchen background is costly enough to keep, so each worker holds its own copy per
 * layout and no drawing surface is shared between threads.
 */
#include "Render.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "Catalogue.h"
#include "Draw.h"

namespace assets {

namespace {

constexpr int kJpegQuality = 82;

// Either frame or prop is set, and renderJob chooses by frame. The raw pointers lead into the
// catalogues of renderArchives, which must stay alive and unchanged until the jobs are done.
struct Job {
    const Layout* layout = nullptr;
    const Frame* frame = nullptr;
    const PropFrame* prop = nullptr;
    std::shared_ptr<Bytes> out;
};

// Per-thread drawing state: the kitchen drawn once per device, and a frame surface to draw on.
struct Worker {
    std::map<const Layout*, cairo_surface_t*> kitchens;
    std::map<const Layout*, cairo_surface_t*> canvases;
    ~Worker() {
        for (auto& [l, s] : kitchens)
            cairo_surface_destroy(s);
        for (auto& [l, s] : canvases)
            cairo_surface_destroy(s);
    }
    // Drawn on first use and then handed out as a background for the worker's lifetime. The worker
    // owns the surface, so callers must neither destroy it nor draw on it.
    cairo_surface_t* kitchen(const Layout* l) {
        auto& s = kitchens[l];
        if (!s) {
            s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, l->width, l->height);
            cairo_t* cr = cairo_create(s);
            drawKitchen(cr, *l);
            cairo_destroy(cr);
        }
        return s;
    }
    // Reused without clearing: each frame starts on the pixels of the one before and has to paint
    // over them all.
    cairo_surface_t* canvas(const Layout* l) {
        auto& s = canvases[l];
        if (!s)
            s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, l->width, l->height);
        return s;
    }
};

// w and h are pixels. The context's matrix is left moved, so the caller must restore it or discard
// the context. A tomato in a 100 by 100 box gets radius 50 / 1.12 = 44.6, which leaves a margin; a
// splat in a box 200 wide gets size 44, centred 12.5 above the middle.
void drawProp(cairo_t* cr, const PropFrame& p, double w, double h) {
    switch (p.kind) {
    case PropFrame::Kind::Tomato:
        cairo_translate(cr, w / 2, h / 2);
        drawTomato(cr, std::min(w, h) / 2 / 1.12);
        break;
    case PropFrame::Kind::Splat: {
        const double r = w / 4;
        cairo_translate(cr, w / 2, h / 2 - 0.25 * r);
        drawSplat(cr, r * 0.88, p.seed, p.alpha);
        break;
    }
    case PropFrame::Kind::Swirl:
        drawBlenderSwirl(cr, w, h, p.index, p.count);
        break;
    }
}

Bytes renderJob(Worker& worker, const Job& job) {
    const Layout* l = job.layout;
    if (job.frame) {
        cairo_surface_t* surface = worker.canvas(l);
        cairo_t* cr = cairo_create(surface);
        drawFrame(cr, *l, *job.frame, worker.kitchen(l));
        cairo_destroy(cr);
        return encodeJpeg(surface, kJpegQuality);
    }
    // Props lie over other pictures, so they need an alpha channel: a new ARGB32 surface,
    // transparent at first, saved as PNG. Sizes are rounded to whole pixels, 10.3 points at 2
    // pixels per point becoming 21, and kept at 1 or more so that a tiny rectangle still gives an
    // image.
    const PropFrame& p = *job.prop;
    const int w = std::max(1, int(std::lround(p.rect.w * l->pixelsPerPoint)));
    const int h = std::max(1, int(std::lround(p.rect.h * l->pixelsPerPoint)));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    drawProp(cr, p, w, h);
    cairo_destroy(cr);
    Bytes png = encodePng(surface);
    cairo_surface_destroy(surface);
    return png;
}

// Counts from 0 with four digits, such as "0007.jpg", so the order by name is the order of play up
// to 9999.
std::string frameName(const std::string& prefix, std::size_t i, const char* ext) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04zu.%s", i, ext);
    return prefix + buf;
}

// One line per frame ("x,y,w,h" in points, y before the reader's shift), the last rectangle repeated
// `margin` more times, no line feed after the last line (it would read as one more, all-zero frame).
std::string coordinates(const Folder& f, const Layout& l) {
    std::string text;
    auto line = [&](const Box& r) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%.0f,%.0f,%.0f,%.0f", r.x, r.y - l.coordsYShift, r.w, r.h);
        if (!text.empty())
            text += '\n';
        text += buf;
    };
    for (const PropFrame& p : f.props)
        line(p.rect);
    // Needs at least one prop when the margin is above 0, since it repeats the last one. Three
    // props with a margin of 2 give five lines.
    for (int i = 0; i < f.coordsMargin; ++i)
        line(f.props.back().rect);
    return text;
}

} // namespace

void parallelFor(std::size_t n, int threads, const std::function<void(std::size_t)>& fn) {
    std::atomic<std::size_t> next{0};
    std::exception_ptr error;
    std::mutex errorLock;
    auto run = [&]() {
        // Threads take the next index from the shared counter as they become free, so slow items
        // do not hold up a fixed share of the work. The order in which items finish is not
        // defined.
        for (std::size_t i = next++; i < n; i = next++) {
            try {
                fn(i);
            } catch (...) {
                std::lock_guard<std::mutex> lock(errorLock);
                if (!error)
                    error = std::current_exception();
                // Moves the counter to the end so that no thread starts another item; items
                // already running are completed.
                next = n;
            }
        }
    };
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread works too: 4 threads means 3 new ones, and 1 or less
    // runs everything in the caller.
    for (int t = 1; t < std::max(1, threads); ++t)
        pool.emplace_back(run);
    run();
    for (auto& t : pool)
        t.join();
    // Read without the lock, which is fine only because all the threads have been joined.
    if (error)
        std::rethrow_exception(error);
}

std::vector<std::vector<ArchiveEntry>> renderArchives(const std::vector<const Layout*>& layouts, int threads,
                                                      RenderStats& stats) {
    std::vector<std::vector<Folder>> catalogues;
    for (const Layout* l : layouts)
        catalogues.push_back(buildCatalogue(*l));

    // One job per distinct picture; every frame file points at its job's bytes.
    std::vector<Job> jobs;
    // Indexed by layout, folder and file, in catalogue order.
    std::vector<std::vector<std::vector<std::shared_ptr<Bytes>>>> bytes(layouts.size());
    for (std::size_t d = 0; d < layouts.size(); ++d) {
        // One map per layout, because the key describes the scene but not the device it is drawn
        // for.
        std::unordered_map<std::string, std::shared_ptr<Bytes>> seen;
        for (const Folder& f : catalogues[d]) {
            auto& files = bytes[d].emplace_back();
            for (const Frame& frame : f.frames) {
                // A new key yields a null slot, which gets a buffer and a job; a repeated key just
                // reuses the buffer. A folder of 100 frames with 40 distinct keys adds 100 files
                // but at most 40 jobs.
                auto& slot = seen[frame.key()];
                if (!slot) {
                    slot = std::make_shared<Bytes>();
                    jobs.push_back({layouts[d], &frame, nullptr, slot});
                }
                files.push_back(slot);
            }
            for (const PropFrame& p : f.props) {
                // Props are not compared with each other, so each one counts as unique in the
                // statistics.
                files.push_back(std::make_shared<Bytes>());
                jobs.push_back({layouts[d], nullptr, &p, files.back()});
            }
            stats.frames += int(files.size());
        }
    }
    stats.uniqueFrames = int(jobs.size());

    std::vector<std::unique_ptr<Worker>> workers;
    std::mutex workersLock;
    thread_local Worker* t_worker = nullptr;
    parallelFor(jobs.size(), threads, [&](std::size_t i) {
        if (!t_worker) {
            // The lock guards the list, not the drawing. Holding the workers by unique_ptr keeps
            // their addresses valid when the list grows.
            std::lock_guard<std::mutex> lock(workersLock);
            workers.push_back(std::make_unique<Worker>());
            t_worker = workers.back().get();
        }
        *jobs[i].out = renderJob(*t_worker, jobs[i]);
    });
    // The calling thread drew as well and lives on, while the workers are freed on return; with
    // the pointer left set, its next call would draw with a destroyed worker.
    t_worker = nullptr;

    std::vector<std::vector<ArchiveEntry>> archives(layouts.size());
    for (std::size_t d = 0; d < layouts.size(); ++d) {
        const Layout& l = *layouts[d];
        // Sorts indices instead of folders, so that bytes[d][fi] still belongs to
        // catalogues[d][fi].
        std::vector<std::size_t> order(catalogues[d].size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(),
                  [&](std::size_t a, std::size_t b) { return catalogues[d][a].name < catalogues[d][b].name; });
        for (std::size_t fi : order) {
            const Folder& f = catalogues[d][fi];
            auto& out = archives[d];
            out.push_back({f.name + "/", nullptr});
            const auto& files = bytes[d][fi];
            for (std::size_t i = 0; i < files.size(); ++i)
                out.push_back({f.name + "/" + frameName(f.filePrefix, i, f.isProp() ? "png" : "jpg"), files[i]});
            if (f.isProp()) {
                const std::string text = coordinates(f, l);
                out.push_back({f.name + "/" + (l.pixelsPerPoint == 1 ? "coordsIpad.csv" : "coords.csv"),
                               std::make_shared<Bytes>(text.begin(), text.end())});
            }
        }
    }
    return archives;
}

void writeContactSheet(const std::string& path, const Layout& l, const std::vector<std::string>& picks, double scale) {
    const std::vector<Folder> catalogue = buildCatalogue(l);
    const int cols = scale >= 0.5 ? 2 : 6, cellW = int(l.width * scale), cellH = int(l.height * scale) + 14;
    // Rounds up: 7 picks in 6 columns take 2 rows. The extra 14 pixels of cell height hold the
    // label. Without picks the sheet is still one empty row high.
    const int rows = int((picks.size() + cols - 1) / cols);
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, cols * cellW, std::max(1, rows) * cellH);
    cairo_t* cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    cairo_paint(cr);
    cairo_surface_t* kitchen = cairo_image_surface_create(CAIRO_FORMAT_RGB24, l.width, l.height);
    cairo_t* kc = cairo_create(kitchen);
    drawKitchen(kc, l);
    cairo_destroy(kc);
    for (std::size_t i = 0; i < picks.size(); ++i) {
        // "name:12" picks index 12, and a name without a colon picks index 0. Text after the colon
        // that does not begin with a number makes std::stoul throw.
        const auto colon = picks[i].find(':');
        const std::string name = picks[i].substr(0, colon);
        const std::size_t index = colon == std::string::npos ? 0 : std::stoul(picks[i].substr(colon + 1));
        const auto it =
            std::find_if(catalogue.begin(), catalogue.end(), [&](const Folder& f) { return f.name == name; });
        if (it == catalogue.end() || (index >= it->frames.size() && index >= it->props.size()))
            throw std::runtime_error("no frame " + picks[i]);
        const double x = double(i % cols) * cellW, y = double(i / cols) * cellH;
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_scale(cr, scale, scale);
        if (index < it->frames.size()) {
            drawFrame(cr, l, it->frames[index], kitchen);
        } else {
            const PropFrame& p = it->props[index];
            // A prop is shown in its place on the kitchen, so its rectangle can be judged against
            // the background.
            cairo_set_source_surface(cr, kitchen, 0, 0);
            cairo_paint(cr);
            cairo_translate(cr, p.rect.x * l.pixelsPerPoint, p.rect.y * l.pixelsPerPoint);
            drawProp(cr, p, p.rect.w * l.pixelsPerPoint, p.rect.h * l.pixelsPerPoint);
        }
        cairo_restore(cr);
        // The label comes after the restore, in sheet pixels, so its size does not depend on
        // scale.
        cairo_move_to(cr, x + 4, y + cellH - 3);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_set_font_size(cr, 11);
        cairo_show_text(cr, picks[i].c_str());
    }
    cairo_destroy(cr);
    cairo_surface_destroy(kitchen);
    cairo_surface_flush(sheet);
    writeFileAtomically(path, encodePng(sheet));
    cairo_surface_destroy(sheet);
}

} // namespace assets
