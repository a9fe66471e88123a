/*
 * Serves the wall's views with images, fonts, texts and a few sizes. Images are looked up under
 * the host's bundle folder, and three button paths get a picture drawn with cairo when the lookup
 * finds none. Texts go through one process-wide bundle object, made at the first need and shared
 * under a mutex; without it a key is its own text. The two font getters read the host's font name
 * again at each call and differ in the system font they fall back to.
 */
#include "PlumoSdk/Common/gamewall/PlumoGameWallResources.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <optional>

#include <cairo.h>

#include "Platform/Core/Device.h"
#include "Platform/Core/Localizations.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Screen.h"
#include "PlumoSdk/Common/Images/UIImage_PlumoUniversalResources.h"
#include "PlumoSdk/Common/Utils/PlumoResourceBundle.h"

// The path is joined to the bundle name as it stands, so it has to bring its leading slash.
std::shared_ptr<pf::Image> PlumoGameWallResources::image(const std::string& path, bool skipRetinaCheck) {
    return UIImage_PlumoUniversalResources::plumoUniversalImageNamedSkipRetinaCheck(std::string(kBundle) + path,
                                                                                    skipRetinaCheck);
}

namespace {

// The painters work in points while the canvas gets twice the size in pixels at scale 2: a 48 by
// 32 button is drawn on 96 by 64 pixels.
std::shared_ptr<pf::Image> plumoGameWallDrawn(double w, double h, const std::function<void(cairo_t*)>& paint) {
    const double scale = 2;
    pf::Canvas canvas(static_cast<int>(w * scale), static_cast<int>(h * scale), scale);
    canvas.clear();
    paint(canvas.native());
    return canvas.makeImage();
}

// A round button with a circling arrow.
std::shared_ptr<pf::Image> plumoGameWallDrawnReload(double side) {
    return plumoGameWallDrawn(side, side, [side](cairo_t* cr) {
        const double c = side / 2;
        cairo_arc(cr, c, c, side * 0.46, 0, 2 * M_PI);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
        cairo_set_line_width(cr, side * 0.08);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        // Sweeps clockwise from -60 to 270 degrees, which leaves a gap of 30 degrees just right of
        // the top; the triangle below is the arrow's head at that gap.
        cairo_arc(cr, c, c, side * 0.22, -M_PI / 3, 1.5 * M_PI);
        cairo_stroke(cr);
        cairo_move_to(cr, c + side * 0.06, side * 0.18);
        cairo_line_to(cr, c + side * 0.20, side * 0.30);
        cairo_line_to(cr, c + side * 0.02, side * 0.36);
        cairo_close_path(cr);
        cairo_fill(cr);
    });
}

// A rounded bar with a downward arrow in its left cap; the text is the button's title.
std::shared_ptr<pf::Image> plumoGameWallDrawnDownload(double w, double h, bool free) {
    return plumoGameWallDrawn(w, h, [w, h, free](cairo_t* cr) {
        const double r = h / 2;
        // Two half circles of radius h/2 make the bar: cairo joins the right cap's end to the left
        // cap's start along the bottom, and closing the path draws the top edge.
        cairo_new_sub_path(cr);
        cairo_arc(cr, w - r, r, r, -M_PI / 2, M_PI / 2);
        cairo_arc(cr, r, r, r, M_PI / 2, 1.5 * M_PI);
        cairo_close_path(cr);
        if (free)
            cairo_set_source_rgb(cr, 0.96, 0.55, 0.1);
        else
            cairo_set_source_rgb(cr, 0.25, 0.68, 0.25);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_set_line_width(cr, h * 0.1);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_move_to(cr, r, h * 0.22);
        cairo_line_to(cr, r, h * 0.62);
        cairo_stroke(cr);
        cairo_move_to(cr, r - h * 0.18, h * 0.5);
        cairo_line_to(cr, r, h * 0.76);
        cairo_line_to(cr, r + h * 0.18, h * 0.5);
        cairo_close_path(cr);
        cairo_fill(cr);
    });
}

} // namespace

// The host's image wins. Otherwise the exact path picks the drawing: a 40-point reload button or a
// 48 by 32 download button, both doubled on the iPad; other paths give null, so callers still have
// to check.
std::shared_ptr<pf::Image> PlumoGameWallResources::buttonImage(const std::string& path, bool skipRetinaCheck) {
    if (auto img = image(path, skipRetinaCheck))
        return img;
    const bool pad = pf::Device::isPad();
    if (path == "/gamewall/plumo_btn_reload.png")
        return plumoGameWallDrawnReload(pad ? 80 : 40);
    if (path == "/gamewall/plumo_btn_download.png" || path == "/gamewall/plumo_btn_download_free.png")
        return plumoGameWallDrawnDownload(pad ? 96 : 48, pad ? 64 : 32,
                                          path == "/gamewall/plumo_btn_download_free.png");
    return nullptr;
}

namespace {
std::optional<std::string> plumoGameWallResourcesFontName() {
    const auto info = pf::Sandbox::infoDictionary();
    if (info && info->isDict()) {
        // A name that is missing, empty or not a string counts as none, so the caller's system
        // font is used.
        const auto& name = (*info)["PlumoGameWallFont"];
        if (name.isString() && !name.asString().empty())
            return name.asString();
    }
    return std::nullopt;
}
} // namespace

pf::Font PlumoGameWallResources::font(double size) {
    const auto name = plumoGameWallResourcesFontName();
    return name ? pf::Font::named(*name, size) : pf::Font::boldSystemFont(size);
}

pf::Font PlumoGameWallResources::fontOrDefault(double size) {
    const auto name = plumoGameWallResourcesFontName();
    return name ? pf::Font::named(*name, size) : pf::Font::systemFont(size);
}

namespace {
// Guards the pointer below while it is made, copied and reset.
std::mutex g_plumoGameWallBundleMutex;
std::shared_ptr<const PlumoResourceBundle>& plumoGameWallBundle() {
    // Allocated and not deleted, so no static destructor can take the pointer away from a reader
    // that still runs at process exit.
    static auto& bundle = *new std::shared_ptr<const PlumoResourceBundle>; // read until the process ends
    return bundle;
}
} // namespace

// The first name that yields a bundle wins, and later calls with another name change nothing.
// While the pointer is still empty, the next call tries again.
void PlumoGameWallResources::createBundleIfNeeded(const std::string& name) {
    std::lock_guard lock(g_plumoGameWallBundleMutex);
    if (!plumoGameWallBundle())
        plumoGameWallBundle() = PlumoResourceBundle::named(name);
}

std::shared_ptr<const PlumoResourceBundle> PlumoGameWallResources::bundle() {
    // Has to come before the lock: it takes the same mutex, which is not recursive. The returned
    // copy keeps the bundle alive for its holder even after a reset.
    createBundleIfNeeded(kBundle);
    std::lock_guard lock(g_plumoGameWallBundleMutex);
    return plumoGameWallBundle();
}

void PlumoGameWallResources::resetBundleForTests() {
    std::lock_guard lock(g_plumoGameWallBundleMutex);
    plumoGameWallBundle().reset();
}

std::string PlumoGameWallResources::text(const std::string& key) {
    const auto wallBundle = bundle();
    return wallBundle ? wallBundle->text(key) : key;
}

std::string PlumoGameWallResources::currentLocalization() {
    return pf::Localizations::mainBundlePreferredLocalizations().front();
}

bool PlumoGameWallResources::languageBeginsWith(const std::string& prefix) {
    // Searching backwards from position 0 can match at the start alone: "en" fits "en-GB" but not
    // "zh-en". An empty prefix fits every language.
    return currentLocalization().rfind(prefix, 0) == 0;
}

pf::Rect PlumoGameWallResources::popupCoverFrame() {
    const pf::Rect s = pf::Screen::main().bounds();
    // Sorting the sides makes the cover independent of rotation: bounds of 1024 by 768 give 768 by
    // 1024.
    return {0, 0, std::trunc(std::min(s.size.width, s.size.height)), std::trunc(std::max(s.size.width, s.size.height))};
}

pf::EdgeInsets PlumoGameWallResources::halfCaps(const std::shared_ptr<pf::Image>& image) {
    if (!image)
        return {};
    // An image 20 wide and 10 high gets caps of 9 at the sides and 4 above and below, which leaves
    // a middle of 2 by 2 points to stretch.
    const double v = image->size().height / 2 - 1, h = image->size().width / 2 - 1;
    return {v, h, v, h};
}

pf::Size PlumoGameWallResources::okButtonSize(const std::string& text, const pf::Font& font,
                                              const std::shared_ptr<pf::Image>& blank) {
    auto measure = pf::View::make<pf::Label>();
    measure->setFont(font);
    measure->setText(text);
    // The huge limits let the label report the size its text wants without being wrapped or cut.
    const pf::Size t = measure->sizeThatFits({1e6, 1e6});
    const pf::Size b = blank ? blank->size() : pf::Size{0, 0};
    const double p = pf::Device::isPad() ? 24 : 12;
    // On a phone a text of 30 by 20 needs 78 by 32; with a blank image of 100 by 30 the button
    // becomes 100 by 32, since width and height are compared separately.
    return {std::trunc(std::max(t.width + 4 * p, b.width)), std::trunc(std::max(t.height + p, b.height))};
}
