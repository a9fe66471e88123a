/*
 * Draws shapes and pictures with Cairo into an ARGB32 bitmap the canvas owns, in user units that
 * the constructor's scale turns into pixels. Two routes reach the bitmap: ordinary Cairo calls,
 * and a direct blend into its bytes for rounded rectangles and unscaled pictures that fall on
 * whole pixels. The direct route first checks transform, clip and layers, and reports false before
 * touching a pixel if it can't serve, so the Cairo route then draws the whole thing. Saves and
 * layers share one depth count, which keeps restores inside the layer they belong to. Reading
 * pixels flushes Cairo first.
 */
#include "Platform/Graphics/Canvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "Platform/Graphics/CairoSupport.h"
#include "Platform/Graphics/PixelBlend.h"

namespace pf {

namespace {

// Maps dest (user space) onto the pixel rectangle src of a pattern.
void mapPattern(cairo_pattern_t* pattern, const Rect& src, const Rect& dest) {
    // A pattern's matrix runs from user space to the pattern, and each Cairo call here is applied
    // before the earlier ones, so a point is first moved by -dest, then scaled, then moved by src.
    // With dest x 10 and width 50 over a source 100 wide from 0, user x 35 becomes 25, then 50.
    // dest must have no zero side, since both are divisors.
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, src.x(), src.y());
    cairo_matrix_scale(&m, src.width() / dest.width(), src.height() / dest.height());
    cairo_matrix_translate(&m, -dest.x(), -dest.y());
    cairo_pattern_set_matrix(pattern, &m);
}

bool drawable(const Rect& r) {
    // Negative sizes pass, and so do flipped rectangles; a zero side would make mapPattern divide
    // by zero. The product is infinite or NaN as soon as either side is, so one test covers both.
    return r.width() != 0 && r.height() != 0 && std::isfinite(r.width() * r.height());
}

// Blends the image over the target's pixels in the region, the image's pixel (0, 0) at device
// pixel (x, y); the region lies within both. bias: the rounding (see blendOverPixel).
void canvasBlendRegion(cairo_surface_t* surface, const Image& image, int x, int y, cairo_region_t* region,
                       std::uint32_t bias = 0x80) {
    const int boxes = cairo_region_num_rectangles(region);
    if (boxes <= 0)
        return;
    // Bytes are changed behind Cairo's back below: the flush finishes its pending drawing first,
    // and each box is marked dirty afterwards so that Cairo drops anything it had cached of those
    // pixels.
    cairo_surface_flush(surface);
    std::uint8_t* target = cairo_image_surface_get_data(surface);
    const int targetStride = cairo_image_surface_get_stride(surface);
    for (int i = 0; i < boxes; ++i) {
        cairo_rectangle_int_t b;
        cairo_region_get_rectangle(region, i, &b);
        // Target offsets count from the canvas's corner, image offsets from where the image lies:
        // with the image at x 10, a box at x 12 reads from the image's column 2. The region must
        // already be cut to both, as nothing is checked here.
        blendOverBox(target + std::size_t(b.y) * targetStride + std::size_t(b.x) * 4, targetStride,
                     image.pixels() + std::size_t(b.y - y) * image.stride() + std::size_t(b.x - x) * 4, image.stride(),
                     b.width, b.height, bias);
        cairo_surface_mark_dirty_rectangle(surface, b.x, b.y, b.width, b.height);
    }
}

// The corners of rounded rectangles drawn lately, each as a small picture of the whole shape
// (corners and a little of each straight side), per thread.
struct CanvasCornerPicture {
    // These three, the colour and the picture's pixel width together form the lookup key.
    double radius, lineWidth, scale;
    Color color;
    std::shared_ptr<Image> image;
};

std::shared_ptr<Image> canvasCornerPicture(double radius, double lineWidth, double scale, Color color, int pixels) {
    // Being per thread, the list needs no lock. Numbers are compared exactly, so a slightly
    // different radius or scale gets a picture of its own.
    thread_local std::vector<CanvasCornerPicture> kept;
    for (const auto& k : kept)
        if (k.radius == radius && k.lineWidth == lineWidth && k.scale == scale && k.color == color &&
            k.image->pixelWidth() == pixels)
            return k.image;
    // The same Cairo calls as the full shape makes, on a canvas just big enough.
    Canvas canvas(pixels, pixels, scale);
    cairo_t* cr = canvas.native();
    const double side = pixels / scale;
    detail::setSourceColor(cr, color);
    if (lineWidth > 0) {
        cairo_set_line_width(cr, lineWidth);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        // The path runs along the middle of the line, so it is inset by half the width and the
        // stroke's outer edge touches the picture's edge: a width of 2 in a side of 20 gives a
        // path from 1 to 19.
        roundedRectPath(cr, Rect(lineWidth / 2, lineWidth / 2, side - lineWidth, side - lineWidth), radius);
        cairo_stroke(cr);
    } else {
        roundedRectPath(cr, Rect(0, 0, side, side), radius);
        cairo_fill(cr);
    }
    auto image = canvas.makeImage();
    // At sixteen pictures the one added first goes, however recently it was used; a hit does not
    // move an entry.
    if (kept.size() >= 16)
        kept.erase(kept.begin());
    kept.push_back({radius, lineWidth, scale, color, image});
    return image;
}

// A whole number close enough to v to be meant as one.
std::optional<int> canvasWholePixel(double v) {
    // The tolerance absorbs rounding left by transforms: 11.9999999 gives 12, while 12.5 gives
    // nothing. The upper bound keeps the result within an int.
    const double r = std::round(v);
    if (std::abs(v - r) > 1e-6 || std::abs(r) > 1e9)
        return std::nullopt;
    return int(r);
}

} // namespace

void roundedRectPath(cairo_t* cr, const Rect& r, double radius) {
    const double x = r.minX(), y = r.minY(), w = r.maxX() - x, h = r.maxY() - y;
    // A radius beyond half the shorter side would make the arcs overlap: 50 on a 100 by 20 box
    // becomes 10, which gives round ends.
    radius = std::clamp(radius, 0.0, std::min(w, h) / 2);
    if (radius <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    // Without a fresh sub-path the first arc would be joined by a line to whatever point the path
    // last reached. The arcs then go clockwise from the top right, and Cairo's own joining lines
    // between them form the straight sides.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - radius, y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

Canvas::Canvas(int pixelWidth, int pixelHeight, double scale)
    : m_width(std::max(0, pixelWidth)), m_height(std::max(0, pixelHeight)), m_scale(scale > 0 ? scale : 1.0) {
    m_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, m_width, m_height);
    m_cr = cairo_create(m_surface);
    // This base scale stays under every later transform, so drawing is in points; currentTransform
    // divides it out again.
    cairo_scale(m_cr, m_scale, m_scale);
}

Canvas::~Canvas() {
    cairo_destroy(m_cr);
    cairo_surface_destroy(m_surface);
}

void Canvas::save() {
    cairo_save(m_cr);
    // Counts only saves made through this method. The cairo_save calls inside other methods are
    // paired on the spot and never show here.
    ++m_saveDepth;
}

void Canvas::restore() {
    // An unbalanced restore would put the Cairo context into a permanent error state.
    const int floor = m_layers.empty() ? 0 : m_layers.back().saveDepth;
    // Inside a layer the floor is the depth at which it began: if two saves were open then, a
    // restore at depth 2 does nothing, since Cairo would otherwise unwind past the group's own
    // saved state.
    if (m_saveDepth <= floor)
        return;
    cairo_restore(m_cr);
    --m_saveDepth;
}

void Canvas::translate(double x, double y) {
    cairo_translate(m_cr, x, y);
}

void Canvas::scaleBy(double sx, double sy) {
    if (sx == 0 || sy == 0)
        return; // a singular matrix would put the context into an error state
    cairo_scale(m_cr, sx, sy);
}

void Canvas::rotate(double radians) {
    cairo_rotate(m_cr, radians);
}

void Canvas::concat(const Transform& t) {
    // A zero determinant means a matrix that can't be inverted, which Cairo answers with a lasting
    // error on the context; such a transform is ignored.
    if (t.a * t.d - t.b * t.c == 0)
        return;
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_transform(m_cr, &m);
}

Transform Canvas::currentTransform() const {
    cairo_matrix_t m;
    // The matrix includes the constructor's scale: at scale 2, a translation of 10 points is held
    // as 20 pixels and reported as 10.
    cairo_get_matrix(m_cr, &m);
    // Report in points: take the canvas's own point-to-pixel scale back out.
    return Transform{m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}.concat(Transform::scale(1 / m_scale, 1 / m_scale));
}

void Canvas::clipToRect(const Rect& r) {
    cairo_rectangle(m_cr, r.x(), r.y(), r.width(), r.height());
    // Cairo intersects this with the clip already set, so a clip only ever shrinks until the
    // enclosing restore.
    cairo_clip(m_cr);
}

std::optional<Rect> Canvas::pixelsInside(const Rect& r) const {
    cairo_matrix_t m;
    cairo_get_matrix(m_cr, &m);
    // Under rotation or shear a rectangle no longer covers a box of pixels, so there is no answer
    // to give.
    if (m.xy != 0 || m.yx != 0 || !drawable(r))
        return std::nullopt;
    double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    cairo_matrix_transform_point(&m, &x0, &y0);
    cairo_matrix_transform_point(&m, &x1, &y1);
    // A hair of tolerance, so an edge a rounding error off a pixel's edge still counts as on it.
    const double dx0 = std::ceil(std::min(x0, x1) - 1e-6), dy0 = std::ceil(std::min(y0, y1) - 1e-6);
    // Edges round inwards, so only pixels wholly covered count: 10.3 to 20.7 gives 11 to 20, nine
    // pixels wide. The min and max keep this right when a negative scale swaps the corners.
    const double dx1 = std::floor(std::max(x0, x1) + 1e-6), dy1 = std::floor(std::max(y0, y1) + 1e-6);
    if (dx1 <= dx0 || dy1 <= dy0)
        return std::nullopt;
    return Rect(dx0, dy0, dx1 - dx0, dy1 - dy0);
}

Rect Canvas::clipBounds() const {
    double x0, y0, x1, y1;
    // The extents come in user space, so they change with the transform even when the clip itself
    // does not.
    cairo_clip_extents(m_cr, &x0, &y0, &x1, &y1);
    return {x0, y0, x1 - x0, y1 - y0};
}

void Canvas::beginLayer(double alpha, bool additive) {
    // The depth is noted before the group opens. Cairo's push does a save of its own, which the
    // pop undoes, so it is left out of the count.
    m_layers.push_back({std::clamp(alpha, 0.0, 1.0), m_saveDepth, additive});
    cairo_push_group(m_cr);
}

void Canvas::endLayer() {
    if (m_layers.empty())
        return;
    const Layer layer = m_layers.back();
    // Saves left open inside the layer are undone first: Cairo needs the state stack back where
    // the push left it before the group can be popped.
    while (m_saveDepth > layer.saveDepth) {
        cairo_restore(m_cr);
        --m_saveDepth;
    }
    m_layers.pop_back();
    cairo_pop_group_to_source(m_cr);
    if (layer.additive) {
        // The operator is part of the saved state, so the adding stays with this one paint and
        // later drawing blends as usual.
        cairo_save(m_cr);
        cairo_set_operator(m_cr, CAIRO_OPERATOR_ADD);
        cairo_paint_with_alpha(m_cr, layer.alpha);
        cairo_restore(m_cr);
    } else {
        cairo_paint_with_alpha(m_cr, layer.alpha);
    }
}

void Canvas::clear(Color c) {
    cairo_save(m_cr);
    // This operator replaces pixels, alpha included, so a transparent colour erases instead of
    // leaving things as they were. The current clip still limits it.
    cairo_set_operator(m_cr, CAIRO_OPERATOR_SOURCE);
    detail::setSourceColor(m_cr, c);
    cairo_paint(m_cr);
    cairo_restore(m_cr);
}

void Canvas::fillRect(const Rect& r, Color c) {
    if (!drawable(r))
        return;
    detail::setSourceColor(m_cr, c);
    cairo_rectangle(m_cr, r.x(), r.y(), r.width(), r.height());
    cairo_fill(m_cr);
}

void Canvas::fillRoundedRect(const Rect& r, double radius, Color c) {
    if (!drawable(r))
        return;
    if (radius <= 0) {
        fillRect(r, c);
        return;
    }
    // A true result means the shape is fully drawn; on false nothing was, and the general path
    // below takes over.
    if (roundedOnGrid(r, radius, c, 0))
        return;
    roundedRectPath(m_cr, r, radius);
    detail::setSourceColor(m_cr, c);
    cairo_fill(m_cr);
}

// Draws a rounded fill (lineWidth 0) or stroke from kept corner pictures and plain rectangles.
// outer is the shape's outermost edge, while radius belongs to the path, which for a stroke is the
// line's middle. Each false return comes before the first pixel changes, so a caller can simply
// draw the shape another way.
bool Canvas::roundedOnGrid(const Rect& outer, double radius, Color c, double lineWidth) {
    cairo_matrix_t m;
    cairo_get_matrix(m_cr, &m);
    const double scale = m.xx;
    // The corner pictures are drawn with one positive scale for both axes, so a flipped, rotated
    // or unevenly scaled canvas can't use them.
    if (m.xy != 0 || m.yx != 0 || scale <= 0 || m.yy != scale || c.a <= 0)
        return false;
    double x = outer.minX(), y = outer.minY(), x1 = outer.maxX(), y1 = outer.maxY();
    cairo_matrix_transform_point(&m, &x, &y);
    cairo_matrix_transform_point(&m, &x1, &y1);
    const auto ox = canvasWholePixel(x), oy = canvasWholePixel(y), ox1 = canvasWholePixel(x1),
               oy1 = canvasWholePixel(y1);
    const auto line = canvasWholePixel(lineWidth * scale);
    if (!ox || !oy || !ox1 || !oy1 || !line)
        return false;
    // The corner squares reach as far as the outer curve; the shape keeps some straight side between them.
    const int corner = int(std::ceil((radius + lineWidth / 2) * scale - 1e-6));
    // The picture holds two corners and two pixels of straight side in each direction. A fill of
    // radius 8 at scale 1.5 has corners of 12 and a picture of 26, so a shape narrower or lower
    // than 26 pixels is refused.
    const int w = *ox1 - *ox, h = *oy1 - *oy, side = 2 * corner + 2;
    if (corner <= 0 || w < side || h < side || *line > corner)
        return false;
    cairo_region_t* visible = pixelClipRegion();
    if (!visible)
        return false;
    const auto picture = canvasCornerPicture(radius, lineWidth, scale, c, side);
    // Cairo paints an opaque colour's edges with a blend of its own (rounding its products with
    // 0x7f); the picture holds the colour's share, the blend below adds what stays of the pixels.
    const bool opaque = std::uint32_t(c.a * (65536.0 - 1e-5)) >= 0xff00;
    // Where the right and bottom corners begin inside the picture: 26 - 12 = 14 for the sizes
    // above. Each entry below gives a corner's place in the shape, then its place in the picture.
    const int far = side - corner;
    for (const auto& [cx, cy, fx, fy] : {std::array<int, 4>{0, 0, 0, 0},
                                         {w - corner, 0, far, 0},
                                         {0, h - corner, 0, far},
                                         {w - corner, h - corner, far, far}}) {
        // Intersecting changes a region in place, so each corner works on a copy and the full
        // region stays for the next.
        cairo_region_t* part = cairo_region_copy(visible);
        const cairo_rectangle_int_t square{*ox + cx, *oy + cy, corner, corner};
        cairo_region_intersect_rectangle(part, &square);
        // The picture's origin is shifted back by fx and fy, so that its pixel (fx, fy) lands on
        // the first pixel of the corner square.
        canvasBlendRegion(m_surface, *picture, *ox + cx - fx, *oy + cy - fy, part, opaque ? 0x7f : 0x80);
        cairo_region_destroy(part);
    }
    cairo_region_destroy(visible);
    // The straight parts, in device space.
    cairo_save(m_cr);
    // With the identity matrix the rectangles are given in whole device pixels, so their edges are
    // sharp. The restore brings back the transform but keeps the path.
    cairo_identity_matrix(m_cr);
    cairo_new_path(m_cr);
    const double X = *ox, Y = *oy, k = corner;
    // Both sets of strips stay clear of the four corner squares, which are already blended; an
    // overlap would lay a translucent colour down twice.
    if (lineWidth > 0) {
        const double lw = *line;
        cairo_rectangle(m_cr, X + k, Y, w - 2 * k, lw);
        cairo_rectangle(m_cr, X + k, Y + h - lw, w - 2 * k, lw);
        cairo_rectangle(m_cr, X, Y + k, lw, h - 2 * k);
        cairo_rectangle(m_cr, X + w - lw, Y + k, lw, h - 2 * k);
    } else {
        cairo_rectangle(m_cr, X + k, Y, w - 2 * k, h);
        cairo_rectangle(m_cr, X, Y + k, k, h - 2 * k);
        cairo_rectangle(m_cr, X + w - k, Y + k, k, h - 2 * k);
    }
    cairo_restore(m_cr);
    detail::setSourceColor(m_cr, c);
    cairo_fill(m_cr);
    return true;
}

void Canvas::clipToRoundedRect(const Rect& r, double radius) {
    // A curved clip can't be listed as rectangles, so while it is in force pixelClipRegion gives
    // nothing and drawing goes through Cairo.
    roundedRectPath(m_cr, r, radius);
    cairo_clip(m_cr);
}

void Canvas::clipOutRect(const Rect& r) {
    double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    cairo_user_to_device(m_cr, &x0, &y0);
    cairo_user_to_device(m_cr, &x1, &y1);
    // Rounded inwards, so a pixel the rectangle covers only in part can still be drawn: 4.5 to 9.5
    // shuts out 5 to 9. A rectangle that covers no whole pixel leaves the clip as it was.
    double dx0 = std::ceil(std::min(x0, x1)), dy0 = std::ceil(std::min(y0, y1));
    double dx1 = std::floor(std::max(x0, x1)), dy1 = std::floor(std::max(y0, y1));
    if (dx1 <= dx0 || dy1 <= dy0)
        return;
    clipOutDeviceBox({dx0, dy0, dx1 - dx0, dy1 - dy0});
}

void Canvas::clipOutDeviceBox(const Rect& box) {
    cairo_save(m_cr);
    cairo_identity_matrix(m_cr);
    cairo_new_path(m_cr);
    // Under the even-odd rule a point inside both rectangles counts as outside, which makes the
    // box a hole in the canvas-sized area.
    cairo_rectangle(m_cr, 0, 0, m_width, m_height);
    cairo_rectangle(m_cr, box.x(), box.y(), box.width(), box.height());
    cairo_restore(m_cr); // the path stays, in device space
    // The rule is put back by hand, because a save and restore around the clip would undo the clip
    // as well.
    const cairo_fill_rule_t rule = cairo_get_fill_rule(m_cr);
    cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(m_cr);
    cairo_set_fill_rule(m_cr, rule);
}

void Canvas::strokeRoundedRect(const Rect& r, double radius, Color c, double lineWidth) {
    if (lineWidth <= 0)
        return;
    // The helper wants the outer edge, half a line beyond the path on each side: a box from 10 to
    // 30 with a line of 2 is passed as 9 to 31.
    if (radius > 0 && drawable(r) &&
        roundedOnGrid({r.minX() - lineWidth / 2, r.minY() - lineWidth / 2, r.maxX() - r.minX() + lineWidth,
                       r.maxY() - r.minY() + lineWidth},
                      radius, c, lineWidth))
        return;
    detail::setSourceColor(m_cr, c);
    cairo_set_line_width(m_cr, lineWidth);
    cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_MITER);
    roundedRectPath(m_cr, r, radius);
    cairo_stroke(m_cr);
}

void Canvas::strokeRect(const Rect& r, Color c, double lineWidth) {
    if (lineWidth <= 0)
        return;
    detail::setSourceColor(m_cr, c);
    // The line is centred on the rectangle's edge, so a width of 2 reaches one unit outside it and
    // one inside.
    cairo_set_line_width(m_cr, lineWidth);
    cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_MITER);
    cairo_rectangle(m_cr, r.x(), r.y(), r.width(), r.height());
    cairo_stroke(m_cr);
}

void Canvas::fillEllipse(const Rect& r, Color c) {
    if (!drawable(r))
        return;
    // A unit circle is stretched to the box, and the transform is restored before the fill since
    // the finished path no longer depends on it. The check above keeps out the zero sizes that
    // would make this scale singular.
    cairo_save(m_cr);
    cairo_translate(m_cr, r.midX(), r.midY());
    cairo_scale(m_cr, std::abs(r.width()) / 2, std::abs(r.height()) / 2);
    cairo_new_sub_path(m_cr);
    cairo_arc(m_cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(m_cr);
    detail::setSourceColor(m_cr, c);
    cairo_fill(m_cr);
}

void Canvas::drawImage(const Image& image, const Rect& dest, double alpha, InterpolationQuality quality) {
    if (!drawable(dest) || image.pixelWidth() <= 0 || alpha <= 0)
        return;
    cairo_surface_t* surface = detail::surfaceForImage(image);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
    mapPattern(pattern, Rect(0, 0, image.pixelWidth(), image.pixelHeight()), dest);
    // Padding keeps scaled edges from fading towards transparent.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, detail::filterFor(quality));
    cairo_set_source(m_cr, pattern);
    cairo_rectangle(m_cr, dest.x(), dest.y(), dest.width(), dest.height());
    // Painting with an alpha takes no path, so for a fainter picture the rectangle becomes a clip
    // instead, saved around so that it ends with this call.
    if (alpha >= 1) {
        cairo_fill(m_cr);
    } else {
        cairo_save(m_cr);
        cairo_clip(m_cr);
        cairo_paint_with_alpha(m_cr, alpha);
        cairo_restore(m_cr);
    }
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(surface);
}

void Canvas::drawImageExcept(const Image& image, const Rect& dest, const std::vector<Rect>& covered, double alpha,
                             const std::optional<Rect>& inked) {
    if (!drawable(dest) || image.pixelWidth() <= 0 || alpha <= 0)
        return;
    // The direct blend has no alpha of its own, so it serves only full strength, and only pictures
    // with transparency. Otherwise, or when it declines, each covered box is cut from the clip and
    // Cairo draws unfiltered.
    if (alpha >= 1 && !image.isOpaque() && blendOneToOne(image, dest, covered, inked))
        return;
    cairo_save(m_cr);
    for (const Rect& box : covered)
        clipOutDeviceBox(box);
    drawImage(image, dest, alpha, InterpolationQuality::None);
    cairo_restore(m_cr);
}

// Gives the visible part of the canvas in device pixels, as a region the caller must destroy, or
// null when direct blending can't stand in for Cairo. An empty region is a valid answer:
// everything is clipped away.
cairo_region_t* Canvas::pixelClipRegion() const {
    // Inside a layer (ours, or a group pushed on the native context) the pixels go to another
    // surface: left to Cairo.
    if (!m_layers.empty() || cairo_get_group_target(m_cr) != m_surface)
        return nullptr;
    cairo_matrix_t m;
    cairo_get_matrix(m_cr, &m);
    if (m.xy != 0 || m.yx != 0)
        return nullptr;
    // Cairo lists the clip in user space and fails if it isn't made of rectangles; each one is
    // turned back into pixels below.
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(m_cr);
    if (clip->status != CAIRO_STATUS_SUCCESS) {
        cairo_rectangle_list_destroy(clip);
        return nullptr;
    }
    cairo_region_t* visible = cairo_region_create();
    bool whole = true;
    for (int i = 0; i < clip->num_rectangles && whole; ++i) {
        const cairo_rectangle_t& c = clip->rectangles[i];
        double cx = c.x, cy = c.y, cx1 = c.x + c.width, cy1 = c.y + c.height;
        cairo_matrix_transform_point(&m, &cx, &cy);
        cairo_matrix_transform_point(&m, &cx1, &cy1);
        const auto ix = canvasWholePixel(std::min(cx, cx1)), iy = canvasWholePixel(std::min(cy, cy1)),
                   ix1 = canvasWholePixel(std::max(cx, cx1)), iy1 = canvasWholePixel(std::max(cy, cy1));
        // One edge off the pixel grid rejects the whole clip, since a region can't express a
        // partly covered pixel.
        whole = ix && iy && ix1 && iy1;
        if (whole) {
            const cairo_rectangle_int_t box{*ix, *iy, *ix1 - *ix, *iy1 - *iy};
            cairo_region_union_rectangle(visible, &box);
        }
    }
    cairo_rectangle_list_destroy(clip);
    if (!whole) {
        cairo_region_destroy(visible);
        return nullptr;
    }
    // The cut to the canvas keeps the callers' direct writes within the bitmap.
    const cairo_rectangle_int_t canvasBox{0, 0, m_width, m_height};
    cairo_region_intersect_rectangle(visible, &canvasBox);
    return visible;
}

bool Canvas::blendOneToOne(const Image& image, const Rect& dest, const std::vector<Rect>& covered,
                           const std::optional<Rect>& inked) {
    cairo_matrix_t m;
    cairo_get_matrix(m_cr, &m);
    if (m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.yy <= 0)
        return false;
    double x = dest.minX(), y = dest.minY(), w = dest.width(), h = dest.height();
    // The corner is a point and takes the translation; the size is a distance and takes only the
    // scale.
    cairo_matrix_transform_point(&m, &x, &y);
    cairo_matrix_transform_distance(&m, &w, &h);
    const auto ox = canvasWholePixel(x), oy = canvasWholePixel(y), pw = canvasWholePixel(w), ph = canvasWholePixel(h);
    // An empty pw or ph compares unequal to any number, so this also rejects sizes that aren't
    // whole, and both can be read safely further down.
    if (!ox || !oy || pw != image.pixelWidth() || ph != image.pixelHeight())
        return false;
    cairo_region_t* visible = pixelClipRegion();
    if (!visible)
        return false;
    cairo_rectangle_int_t drawn{*ox, *oy, *pw, *ph};
    // The inked box is in the picture's own pixels, so it is moved by the picture's place: ink
    // from 6 in a picture at 40 starts at 46. Transparent surroundings are then never visited.
    if (inked)
        drawn = {*ox + int(inked->x()), *oy + int(inked->y()), int(inked->width()), int(inked->height())};
    cairo_region_intersect_rectangle(visible, &drawn);
    for (const Rect& box : covered) {
        const cairo_rectangle_int_t hole{int(box.x()), int(box.y()), int(box.width()), int(box.height())};
        cairo_region_subtract_rectangle(visible, &hole);
    }
    // If the covered boxes took everything, the region is empty and nothing is blended, yet the
    // result is still true: the drawing is complete.
    canvasBlendRegion(m_surface, image, *ox, *oy, visible);
    cairo_region_destroy(visible);
    return true;
}

Rect Canvas::alignedToPixels(const Rect& r) const {
    cairo_matrix_t m;
    cairo_get_matrix(m_cr, &m);
    if (m.xy != 0 || m.yx != 0 || m.xx == 0 || m.yy == 0)
        return r;
    double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    cairo_user_to_device(m_cr, &x0, &y0);
    cairo_user_to_device(m_cr, &x1, &y1);
    // Edges are rounded, not the size, so rectangles that share an edge still meet afterwards. At
    // scale 1, 10.4 to 20.6 becomes 10 to 21, and a sliver from 10.1 to 10.4 ends up with no
    // width.
    x0 = std::round(x0);
    y0 = std::round(y0);
    x1 = std::round(x1);
    y1 = std::round(y1);
    cairo_device_to_user(m_cr, &x0, &y0);
    cairo_device_to_user(m_cr, &x1, &y1);
    return {std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0)};
}

void Canvas::drawImagePart(const Image& image, const Rect& srcPixels, const Rect& dest, double alpha) {
    const Rect src = srcPixels.intersection(Rect(0, 0, image.pixelWidth(), image.pixelHeight()));
    if (!drawable(dest) || src.isEmpty() || alpha <= 0)
        return;
    // A sub-surface, so filtering at the part's edges never samples its neighbours.
    cairo_surface_t* surface = detail::surfaceForImage(image);
    cairo_surface_t* part = cairo_surface_create_for_rectangle(surface, src.x(), src.y(), src.width(), src.height());
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(part);
    // srcPixels may reach past the image; dest keeps the proportion of the part actually drawn.
    const double sx = dest.width() / srcPixels.width(), sy = dest.height() / srcPixels.height();
    // For example, an image 100 wide with srcPixels from -10 and 110 wide, drawn into a dest 220
    // wide at 0: the scale is 2, the usable part is 0 to 100, and it lands at 20 with a width of
    // 200.
    const Rect target(dest.x() + (src.x() - srcPixels.x()) * sx, dest.y() + (src.y() - srcPixels.y()) * sy,
                      src.width() * sx, src.height() * sy);
    // The sub-surface has its own origin, so the pattern's source starts at 0 and not at src.
    mapPattern(pattern, Rect(0, 0, src.width(), src.height()), target);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    cairo_save(m_cr);
    cairo_set_source(m_cr, pattern);
    cairo_rectangle(m_cr, target.x(), target.y(), target.width(), target.height());
    cairo_clip(m_cr);
    cairo_paint_with_alpha(m_cr, std::min(alpha, 1.0));
    cairo_restore(m_cr);
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(part);
    cairo_surface_destroy(surface);
}

void Canvas::drawImageMasked(const Image& image, const Image& mask, const Rect& dest) {
    if (!drawable(dest) || image.pixelWidth() <= 0 || mask.pixelWidth() <= 0)
        return;
    cairo_surface_t* imageSurface = detail::surfaceForImage(image);
    cairo_surface_t* maskSurface = detail::surfaceForImage(mask);
    cairo_pattern_t* source = cairo_pattern_create_for_surface(imageSurface);
    cairo_pattern_t* maskPattern = cairo_pattern_create_for_surface(maskSurface);
    // Picture and mask are each stretched over dest by themselves, so their pixel sizes may
    // differ.
    mapPattern(source, Rect(0, 0, image.pixelWidth(), image.pixelHeight()), dest);
    mapPattern(maskPattern, Rect(0, 0, mask.pixelWidth(), mask.pixelHeight()), dest);
    cairo_pattern_set_extend(source, CAIRO_EXTEND_PAD);
    cairo_pattern_set_extend(maskPattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(source, CAIRO_FILTER_GOOD);
    cairo_pattern_set_filter(maskPattern, CAIRO_FILTER_GOOD);
    cairo_save(m_cr);
    cairo_rectangle(m_cr, dest.x(), dest.y(), dest.width(), dest.height());
    // Both patterns repeat their edge pixels without end, so only this clip keeps the drawing
    // inside dest.
    cairo_clip(m_cr);
    cairo_set_source(m_cr, source);
    // Only the mask's alpha counts, not its colours; an opaque mask lets the whole picture
    // through.
    cairo_mask(m_cr, maskPattern);
    cairo_restore(m_cr);
    cairo_pattern_destroy(maskPattern);
    cairo_pattern_destroy(source);
    cairo_surface_destroy(maskSurface);
    cairo_surface_destroy(imageSurface);
}

std::shared_ptr<Image> Canvas::makeImage() const {
    const std::uint8_t* data = pixels();
    if (!data || m_width <= 0 || m_height <= 0)
        return nullptr;
    const int srcStride = stride();
    std::vector<std::uint8_t> copy(std::size_t(m_width) * m_height * 4);
    // Copied a row at a time because Cairo's rows may be longer than the pixels in them, while the
    // copy is packed. The image is a snapshot: later drawing on the canvas doesn't change it.
    for (int y = 0; y < m_height; ++y)
        std::memcpy(&copy[std::size_t(y) * m_width * 4], data + std::size_t(y) * srcStride, std::size_t(m_width) * 4);
    return Image::make(m_width, m_height, std::move(copy), m_scale, false);
}

const std::uint8_t* Canvas::pixels() const {
    // Drawing Cairo still holds back is written out first. The pointer belongs to the surface and
    // lasts no longer than the canvas; more drawing calls for another call here before reading
    // again.
    cairo_surface_flush(m_surface);
    return cairo_image_surface_get_data(m_surface);
}

int Canvas::stride() const {
    return cairo_image_surface_get_stride(m_surface);
}

bool Canvas::writePng(const std::string& path) const {
    auto image = makeImage();
    // False both when there is no picture to write, as for a canvas without pixels, and when the
    // writing itself reports failure.
    return image && image->writePng(path);
}

} // namespace pf
