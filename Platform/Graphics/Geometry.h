/*
 * Plane geometry on doubles: points and sizes as plain values, rectangles built from them, and
 * transforms that map all three. A rectangle may carry a negative width or height; minX to maxY
 * sort its edges, and the overlap, union, rounding and mapping code works on those sorted edges.
 * Transforms are composed by concat, on which translated, scaled and rotated are built. Operations
 * return new values and change nothing in place.
 */
#pragma once
// Points, sizes, rectangles and affine transforms in points (not pixels), y down.
#include <algorithm>
#include <cmath>

namespace pf {

struct Point {
    double x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0, height = 0;
    bool operator==(const Size&) const = default;
    // A negative side counts as empty too, although Rect's minX and maxX still sort its edges.
    bool isEmpty() const { return width <= 0 || height <= 0; }
};

struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}
    Rect(Point o, Size s) : origin(o), size(s) {}
    bool operator==(const Rect&) const = default;

    double x() const { return origin.x; }
    double y() const { return origin.y; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    double minX() const { return std::min(origin.x, origin.x + size.width); }
    double minY() const { return std::min(origin.y, origin.y + size.height); }
    double maxX() const { return std::max(origin.x, origin.x + size.width); }
    double maxY() const { return std::max(origin.y, origin.y + size.height); }
    // The signed size gives the middle in either direction: origin 10 and width -4 give 8, halfway
    // between 6 and 10.
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    Point center() const { return {midX(), midY()}; }
    bool isEmpty() const { return size.isEmpty(); }
    // Half open: low edges belong to the rectangle and high ones do not, so of two rectangles side
    // by side only one contains a point on the shared edge.
    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    bool intersects(const Rect& r) const {
        return minX() < r.maxX() && r.minX() < maxX() && minY() < r.maxY() && r.minY() < maxY();
    }
    Rect intersection(const Rect& r) const {
        if (!intersects(r))
            return {};
        const double x0 = std::max(minX(), r.minX()), y0 = std::max(minY(), r.minY());
        return {x0, y0, std::min(maxX(), r.maxX()) - x0, std::min(maxY(), r.maxY()) - y0};
    }
    // An empty rectangle is left out, so a default Rect can start an accumulation without pulling
    // the result to 0, 0.
    Rect unionWith(const Rect& r) const {
        if (isEmpty())
            return r;
        if (r.isEmpty())
            return *this;
        const double x0 = std::min(minX(), r.minX()), y0 = std::min(minY(), r.minY());
        return {x0, y0, std::max(maxX(), r.maxX()) - x0, std::max(maxY(), r.maxY()) - y0};
    }
    Rect offsetBy(double dx, double dy) const { return {origin.x + dx, origin.y + dy, size.width, size.height}; }
    // Negative amounts grow the rectangle. Width 10 inset by 6 becomes -2, which isEmpty reports.
    Rect insetBy(double dx, double dy) const {
        return {origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy};
    }
    // Rounds outwards: x 0.4 with width 1.2 spans 0.4 to 1.6 and becomes 0 to 2.
    Rect integral() const {
        const double x0 = std::floor(minX()), y0 = std::floor(minY());
        return {x0, y0, std::ceil(maxX()) - x0, std::ceil(maxY()) - y0};
    }
};

// x' = a*x + c*y + tx ; y' = b*x + d*y + ty
struct Transform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    bool operator==(const Transform&) const = default;

    static Transform identity() { return {}; }
    static Transform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Transform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    // With y down, a positive angle turns clockwise on screen: a quarter turn takes (1, 0) to (0,
    // 1).
    static Transform rotation(double radians) {
        const double c = std::cos(radians), s = std::sin(radians);
        return {c, s, -s, c, 0, 0};
    }
    // An exact comparison: a full turn computed in doubles leaves a tiny sine and is not the
    // identity.
    bool isIdentity() const { return *this == Transform{}; }
    // this, then t
    Transform concat(const Transform& t) const {
        return {a * t.a + b * t.c, a * t.b + b * t.d, c * t.a + d * t.c, c * t.b + d * t.d,
                tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
    }
    // The new step acts before the existing ones: scale(2, 2).translated(10, 0) sends the origin
    // to (20, 0), not (10, 0).
    Transform translated(double x, double y) const { return translation(x, y).concat(*this); }
    Transform scaled(double sx, double sy) const { return scale(sx, sy).concat(*this); }
    Transform rotated(double r) const { return rotation(r).concat(*this); }
    Transform inverted() const {
        const double det = a * d - b * c;
        // A zero determinant flattens the plane and cannot be undone; the transform comes back
        // unchanged.
        if (det == 0)
            return *this;
        return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
    }
    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // Translation is left out, since a size has no position; a flip or rotation can make the
    // result negative.
    Size apply(Size s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }
    // The upright box around the four mapped corners: a unit square turned by 45 degrees gives
    // sides of about 1.41.
    Rect apply(const Rect& r) const {
        const Point p[4] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}),
                            apply(Point{r.minX(), r.maxY()}), apply(Point{r.maxX(), r.maxY()})};
        double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
        for (const auto& q : p) {
            x0 = std::min(x0, q.x);
            x1 = std::max(x1, q.x);
            y0 = std::min(y0, q.y);
            y1 = std::max(y1, q.y);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }
};

struct EdgeInsets {
    double top = 0, left = 0, bottom = 0, right = 0;
};

} // namespace pf
