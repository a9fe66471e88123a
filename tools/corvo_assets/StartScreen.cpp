// The first start's progress screen: the dimmed kitchen behind it, the parrot as an empty figure
// and as the filled one revealed from the bottom, and the panel under the progress text. Sizes are
// tablet points; phones show the same files at half size.
#include <algorithm>

#include "Buttons.h"
#include "Draw.h"

namespace assets {

namespace {

struct Crop {
    int x = 0, y = 0, w = 0, h = 0;
};

// The smallest box holding every visible pixel, with a margin.
Crop opaqueBounds(cairo_surface_t* s, int margin) {
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (data[y * stride + x * 4 + 3] != 0) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    if (x1 < 0)
        return {0, 0, w, h};
    x0 = std::max(0, x0 - margin), y0 = std::max(0, y0 - margin);
    x1 = std::min(w - 1, x1 + margin), y1 = std::min(h - 1, y1 + margin);
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// The box's content, scaled down to at most maxHeight pixels.
cairo_surface_t* cropped(cairo_surface_t* s, const Crop& c, int maxHeight) {
    const double scale = std::min(1.0, double(maxHeight) / c.h);
    cairo_surface_t* out =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(c.w * scale + 0.5), int(c.h * scale + 0.5));
    cairo_t* cr = cairo_create(out);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, s, -c.x, -c.y);
    cairo_paint(cr);
    cairo_destroy(cr);
    return out;
}

// The filled figure turned into a pale silhouette.
cairo_surface_t* emptyFigure(cairo_surface_t* filled) {
    const int w = cairo_image_surface_get_width(filled), h = cairo_image_surface_get_height(filled);
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(out);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
    cairo_mask_surface(cr, filled, 0, 0);
    cairo_destroy(cr);
    return out;
}

cairo_surface_t* halved(cairo_surface_t* source) {
    const int w = cairo_image_surface_get_width(source), h = cairo_image_surface_get_height(source);
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, (w + 1) / 2, (h + 1) / 2);
    cairo_t* cr = cairo_create(out);
    cairo_scale(cr, 0.5, 0.5);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_destroy(cr);
    return out;
}

// The kitchen with the parrot at rest, filling w x h pixels from the layout's middle (a shorter
// screen loses a strip at the top and the bottom).
NamedImage launchImage(const std::string& name, const Layout& layout, int w, int h) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(surface);
    const double scale = std::max(double(w) / layout.width, double(h) / layout.height);
    cairo_translate(cr, (w - layout.width * scale) / 2, (h - layout.height * scale) / 2);
    cairo_scale(cr, scale, scale);
    drawKitchen(cr, layout);
    drawParrot(cr, layout, ParrotPose{}, 0, nullptr);
    cairo_destroy(cr);
    NamedImage image{name, encodePng(surface)};
    cairo_surface_destroy(surface);
    return image;
}

} // namespace

std::vector<NamedImage> renderLaunchImages() {
    return {launchImage("Default-Portrait~ipad.png", tabletLayout(), 768, 1024),
            launchImage("Default.png", phoneLayout(), 320, 480), launchImage("Default@2x.png", phoneLayout(), 640, 960),
            launchImage("Default-568h@2x.png", phoneLayout(), 640, 1136)};
}

std::vector<NamedImage> renderStartScreen() {
    const Layout& layout = tabletLayout();
    std::vector<NamedImage> out;

    cairo_surface_t* background = cairo_image_surface_create(CAIRO_FORMAT_RGB24, layout.width, layout.height);
    cairo_t* cr = cairo_create(background);
    drawKitchen(cr, layout);
    cairo_set_source_rgba(cr, 0.05, 0.08, 0.12, 0.72);
    cairo_paint(cr);
    cairo_destroy(cr);
    out.push_back({"extractbackground_corvo.jpg", encodeJpeg(background, 88)});
    cairo_surface_destroy(background);

    cairo_surface_t* bird = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, layout.width, layout.height);
    cr = cairo_create(bird);
    ParrotPose pose;
    pose.wingL = pose.wingR = 0.5;
    pose.beak = 0.4;
    drawParrot(cr, layout, pose, 0, nullptr);
    cairo_destroy(cr);
    cairo_surface_t* filled = cropped(bird, opaqueBounds(bird, 4), 540); // it stands above the panel at y 700
    cairo_surface_destroy(bird);
    cairo_surface_t* empty = emptyFigure(filled);
    out.push_back({"extractfigure2_corvo.png", encodePng(filled)});
    out.push_back({"extractfigure1_corvo.png", encodePng(empty)});
    // The same figure for the character progress view: the tablet reads it at twice the density.
    out.push_back({"extractfigure2_qoz2@2x.png", encodePng(filled)});
    cairo_surface_t* half = halved(filled);
    out.push_back({"extractfigure2_qoz2.png", encodePng(half)});
    cairo_surface_destroy(half);
    cairo_surface_destroy(empty);
    cairo_surface_destroy(filled);

    for (const auto& [name, px] :
         {std::pair{"buybtn_background_ipad.png", 120}, std::pair{"buybtn_background.png", 60}}) {
        cairo_surface_t* panel = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, px, px);
        cr = cairo_create(panel);
        const double r = px / 3.0, line = px / 40.0;
        roundedRect(cr, line, line, px - 2 * line, px - 2 * line, r);
        cairo_set_source_rgba(cr, 0.1, 0.14, 0.2, 0.85);
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, line);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.8);
        cairo_stroke(cr);
        cairo_destroy(cr);
        out.push_back({name, encodePng(panel)});
        cairo_surface_destroy(panel);
    }
    return out;
}

} // namespace assets
