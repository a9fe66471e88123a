#pragma once
// A drawing surface over Cairo: premultiplied ARGB32 pixels, coordinates in points (the
// canvas scale maps points to pixels). Used by the view tree, the recording export and tools.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/Graphics/Image.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_region cairo_region_t;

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
    // The device pixels lying wholly inside r (user space) as a box on the pixel grid, when the
    // current transform keeps rectangles upright; none otherwise or when no whole pixel is inside.
    std::optional<Rect> pixelsInside(const Rect& r) const;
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
    // Draws the image into dest without filtering, except on the device pixel boxes of `covered`
    // (from pixelsInside: pixels something opaque paints over anyway). Only the image's pixels in
    // `inked` need drawing (the rest are fully transparent). Where the image's pixels meet the
    // canvas's one to one, the blend is made here, box by box, without Cairo's clip machinery.
    void drawImageExcept(const Image& image, const Rect& dest, const std::vector<Rect>& covered, double alpha,
                         const std::optional<Rect>& inked = std::nullopt);
    // The rectangle with its edges moved to the nearest device pixel edges, where the canvas maps
    // points to pixels without rotation (else unchanged): rectangles that share an edge then tile the
    // pixels exactly, with no half-covered seam between them at a fractional scale.
    Rect alignedToPixels(const Rect& r) const;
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
    // Source-over of the image's pixels one to one with the device's; false when that cannot be.
    bool blendOneToOne(const Image& image, const Rect& dest, const std::vector<Rect>& covered,
                       const std::optional<Rect>& inked);
    // Where drawing lands now, in device pixels (the caller destroys it); none when the clip is not
    // made of whole pixels or a layer is open.
    cairo_region_t* pixelClipRegion() const;
    // Leaves out a box of device pixels from the clip.
    void clipOutDeviceBox(const Rect& box);
    // A rounded rectangle filled (lineWidth 0) or stroked on the pixel grid: the straight parts as
    // boxes, the corners blended from a kept picture of them; false when it does not sit on the grid.
    bool roundedOnGrid(const Rect& outer, double radius, Color c, double lineWidth);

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
