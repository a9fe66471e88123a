#pragma once
// Soft shadows: a shape drawn in one colour off screen and blurred (three box passes, close to a
// Gaussian). Used by label text shadows and view layer shadows; callers keep the result while
// the shape, size and radius stay the same, so a still screen blurs nothing per frame. Any thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/Graphics/Image.h"

namespace pf {

class Canvas;

// Three box passes of the given pixel radius over premultiplied ARGB32 pixels (every byte of a
// pixel blurs alike); edge pixels repeat outwards.
void boxBlur(std::vector<std::uint8_t>& pixels, int width, int height, int radius);

struct BlurredShape {
    std::shared_ptr<Image> image; // none when the shape was empty or too large to blur
    double margin = 0;            // points the picture reaches past the shape's box on each side
    // The picture's pixels that are not fully transparent (the blur's far reach rounds to nothing).
    std::optional<Rect> inked;

    // Draws the picture so that the shape's box lands on `box`, with the given opacity (a soft
    // picture loses nothing drawn without filtering, which is cheaper).
    void draw(Canvas& canvas, const Rect& box, double alpha,
              InterpolationQuality quality = InterpolationQuality::Medium) const;
    // As draw, unfiltered, leaving out the device pixel boxes of `covered` (Canvas::pixelsInside).
    void drawExcept(Canvas& canvas, const Rect& box, double alpha, const std::vector<Rect>& covered) const;
};

// Draws `shape` (in a box of `size` points, origin at the box's top-left) off screen at `scale`
// pixels per point with a margin as wide as the blur reaches, then blurs it with a box radius of half the
// blur in pixels. The shape paints in the colour it is given, at full opacity; the picture keeps
// `opacity` in its pixels, so a caller that always uses the same one draws it without a mask.
BlurredShape blurShape(Size size, double blur, double scale, Color color,
                       const std::function<void(Canvas&, Color)>& shape, double opacity = 1);

// The pixels per point to blur a shape at for drawing on the canvas as it stands (its current
// transform's scale, a quarter at least), so the blur has the same extent on every screen.
double blurScaleFor(const Canvas& canvas);

// One blurred picture and a text naming all it was made from: a caller asks with the key of what
// it would draw now and gets the kept picture while that key stays the same.
class BlurCache {
public:
    const BlurredShape& get(const std::string& key, const std::function<BlurredShape()>& make);

private:
    std::string m_key;
    bool m_valid = false;
    BlurredShape m_shape;
};

// A key part for a colour's red, green and blue (the alpha is applied when drawing).
std::string blurKeyOf(Color c);

} // namespace pf
