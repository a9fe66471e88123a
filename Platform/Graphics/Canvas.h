#pragma once
// A drawing surface over Cairo: premultiplied ARGB32 pixels, coordinates in points (the
// canvas scale maps points to pixels). Used by the view tree, the recording export and tools.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/Graphics/Image.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace pf {

// Adds a rounded rectangle to cr's path, the radius capped at half the shorter side (a plain
// rectangle for a radius of 0); for drawing straight on a Canvas's native context too.
void roundedRectPath(cairo_t* cr, const Rect& r, double radius);

class Canvas {
public:
    Canvas(int pixelWidth, int pixelHeight, double scale = 1.0);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    int pixelWidth() const { return m_width; }
    int pixelHeight() const { return m_height; }
    double scale() const { return m_scale; }
    Size size() const { return {m_width / m_scale, m_height / m_scale}; }

    void save();
    void restore();
    void translate(double x, double y);
    void scaleBy(double sx, double sy);
    void rotate(double radians);
    void concat(const Transform& t);
    void clipToRect(const Rect& r);
    void clipToRoundedRect(const Rect& r, double radius);
    // Leaves out the rectangle (grown to whole pixels' edges inwards, so the clip stays a set of
    // pixel boxes): what is drawn next lands only around it.
    void clipOutRect(const Rect& r);
    Transform currentTransform() const; // user space to canvas points
    Rect clipBounds() const;            // the clip's extent in user space
    // Everything drawn until endLayer() is composited once with this opacity; an additive layer
    // adds its premultiplied pixels to what is below (two additive halves of a cross-fade sum to
    // the blend of both pictures).
    void beginLayer(double alpha, bool additive = false);
    void endLayer();

    void clear(Color c = Color::clear()); // replaces the pixels inside the clip
    void fillRect(const Rect& r, Color c);
    void fillRoundedRect(const Rect& r, double radius, Color c);
    void strokeRect(const Rect& r, Color c, double lineWidth);
    void strokeRoundedRect(const Rect& r, double radius, Color c, double lineWidth);
    void fillEllipse(const Rect& r, Color c);
    void drawImage(const Image& image, const Rect& dest, double alpha = 1.0,
                   InterpolationQuality quality = InterpolationQuality::Medium);
    // Draws the pixel rectangle src of the image into dest.
    void drawImagePart(const Image& image, const Rect& srcPixels, const Rect& dest, double alpha = 1.0);
    // Draws the image through a mask image's alpha (the progress bar's fill).
    void drawImageMasked(const Image& image, const Image& mask, const Rect& dest);

    std::shared_ptr<Image> makeImage() const; // a snapshot of the pixels
    const std::uint8_t* pixels() const;       // premultiplied ARGB32, stride pixelWidth*4
    int stride() const;
    bool writePng(const std::string& path) const;

    cairo_t* native() { return m_cr; } // for text layout and custom drawing

private:
    int m_width, m_height;
    double m_scale;
    cairo_surface_t* m_surface = nullptr;
    cairo_t* m_cr = nullptr;
    struct Layer {
        double alpha;
        int saveDepth;
        bool additive;
    };
    int m_saveDepth = 0;         // save() calls not yet restored
    std::vector<Layer> m_layers; // open beginLayer() calls
};

} // namespace pf
