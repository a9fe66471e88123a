/*
 * Places one image inside the view's bounds by content mode and draws it there. The setters store
 * their value and ask for a redraw; draw() then takes the rectangle from imageRect(), which works
 * it out afresh from bounds, image size and mode, so no placement is kept between draws.
 */
#include "Platform/UI/ImageView.h"

#include <algorithm>

#include "Platform/Graphics/Canvas.h"

namespace pf {

ImageView::ImageView() = default;

ImageView::ImageView(const Rect& frame) : View(frame) {}

// The base is initialised before m_image, so the size is read before the image is moved away. A
// null image gives an empty frame.
ImageView::ImageView(std::shared_ptr<Image> image)
    : View(image ? Rect(0, 0, image->size().width, image->size().height) : Rect()), m_image(std::move(image)) {}

void ImageView::setImage(std::shared_ptr<Image> image) {
    m_image = std::move(image);
    setNeedsDisplay();
}

void ImageView::setContentMode(ContentMode m) {
    m_mode = m;
    setNeedsDisplay();
}

Rect ImageView::imageRect() const {
    const Rect b = bounds();
    if (!m_image)
        return {};
    const Size s = m_image->size();
    // An image without area would put a zero under the divisions below.
    if (s.isEmpty())
        return {};
    const auto centred = [&](Size size) {
        return Rect(b.midX() - size.width / 2, b.midY() - size.height / 2, size.width, size.height);
    };
    switch (m_mode) {
    case ContentMode::ScaleToFill:
        return b;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        // A 200 x 100 image in bounds of 100 x 100 gives sx 0.5 and sy 1: fit takes 0.5 and lands
        // at 100 x 50, fill takes 1 and reaches 50 points past the left and right edges.
        const double sx = b.width() / s.width, sy = b.height() / s.height;
        const double k = m_mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        return centred({s.width * k, s.height * k});
    }
    case ContentMode::Center:
        return centred(s);
    case ContentMode::Top:
        return {b.midX() - s.width / 2, b.minY(), s.width, s.height};
    case ContentMode::Bottom:
        return {b.midX() - s.width / 2, b.maxY() - s.height, s.width, s.height};
    case ContentMode::Left:
        return {b.minX(), b.midY() - s.height / 2, s.width, s.height};
    case ContentMode::Right:
        return {b.maxX() - s.width, b.midY() - s.height / 2, s.width, s.height};
    case ContentMode::TopLeft:
        return {b.origin, s};
    }
    return b;
}

void ImageView::draw(Canvas& canvas, const Rect&) {
    if (!m_image)
        return;
    const Rect r = imageRect();
    if (r.isEmpty())
        return;
    canvas.drawImage(*m_image, r, drawingAlpha());
}

Size ImageView::sizeThatFits(Size) const {
    return m_image ? m_image->size() : bounds().size;
}

} // namespace pf
