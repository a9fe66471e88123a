/*
 * Draws an image as a grid of three by three slices, so that corners keep their size while edges
 * and middle stretch. Caps given in points are turned into source slices in image pixels and
 * destination slices in points, then each pair is drawn separately. The two static helpers work
 * out caps from an image's size, and draw passes the view's own caps and bounds to drawResizable,
 * which can also be called without a view.
 */
#include "Platform/UI/ResizableImageView.h"

#include <algorithm>
#include <cmath>

#include "Platform/Graphics/Canvas.h"

namespace pf {

namespace {
double destMiddleWidth(const Rect& dest, double dl, double dr) {
    return dest.width() - dl - dr;
}

bool hasCaps(const EdgeInsets& c) {
    return c.top > 0 || c.left > 0 || c.bottom > 0 || c.right > 0;
}
} // namespace

ResizableImageView::ResizableImageView(std::shared_ptr<Image> image, EdgeInsets capInsets)
    : ImageView(std::move(image)), m_caps(capInsets) {}

void ResizableImageView::setCapInsets(EdgeInsets caps) {
    m_caps = caps;
    setNeedsDisplay();
}

// Half of what the middle leaves goes to each side: a 20 x 10 image with the default 2 x 2 middle
// gets 9 left and right, 4 top and bottom. An image smaller than the middle gets 0.
EdgeInsets ResizableImageView::centredCaps(const Image& image, double middleWidth, double middleHeight) {
    const Size s = image.size();
    const double h = std::max(0.0, (s.height - middleHeight) / 2), w = std::max(0.0, (s.width - middleWidth) / 2);
    return {h, w, h, w};
}

EdgeInsets ResizableImageView::stretchableCaps(const Image& image, double leftCapWidth, double topCapHeight) {
    const Size s = image.size();
    EdgeInsets caps;
    if (leftCapWidth > 0) {
        caps.left = leftCapWidth;
        // The subtracted 1 is the stretching column: width 21 with a left cap of 10 gives a right
        // cap of 10.
        caps.right = std::max(0.0, s.width - leftCapWidth - 1);
    }
    if (topCapHeight > 0) {
        caps.top = topCapHeight;
        caps.bottom = std::max(0.0, s.height - topCapHeight - 1);
    }
    return caps;
}

void ResizableImageView::drawResizable(Canvas& canvas, const Image& image, EdgeInsets caps, const Rect& dest,
                                       double alpha) {
    if (dest.isEmpty())
        return;
    if (!hasCaps(caps)) {
        canvas.drawImage(image, dest, alpha);
        return;
    }
    const double k = image.scale();
    const double pw = image.pixelWidth(), ph = image.pixelHeight();
    // Source slices in pixels.
    const double sl = std::clamp(caps.left * k, 0.0, pw), sr = std::clamp(caps.right * k, 0.0, pw - sl);
    const double st = std::clamp(caps.top * k, 0.0, ph), sb = std::clamp(caps.bottom * k, 0.0, ph - st);
    // Destination slices in points; caps wider than the destination shrink together.
    double dl = sl / k, dr = sr / k, dt = st / k, db = sb / k;
    // Caps of 10 and 30 in a 20 wide dest get f = 0.5 and become 5 and 15, leaving no middle.
    if (dl + dr > dest.width() && dl + dr > 0) {
        const double f = dest.width() / (dl + dr);
        dl *= f;
        dr *= f;
    }
    if (dt + db > dest.height() && dt + db > 0) {
        const double f = dest.height() / (dt + db);
        dt *= f;
        db *= f;
    }
    double sx[4] = {0, sl, pw - sr, pw};
    double sy[4] = {0, st, ph - sb, ph};
    // Caps that leave no middle: the pixel column (row) where they meet stretches.
    if (sx[2] - sx[1] < 1 && destMiddleWidth(dest, dl, dr) > 0) {
        // With 20 pixels, sl = 12 and sr = 8, the middle slice becomes pixel 12 to 13; the clamp
        // keeps it inside the image when the left cap covers the full width.
        sx[1] = std::clamp(std::floor(sl), 0.0, pw - 1);
        sx[2] = sx[1] + 1;
    }
    if (sy[2] - sy[1] < 1 && dest.height() - dt - db > 0) {
        sy[1] = std::clamp(std::floor(st), 0.0, ph - 1);
        sy[2] = sy[1] + 1;
    }
    const double dx[4] = {dest.minX(), dest.minX() + dl, dest.maxX() - dr, dest.maxX()};
    const double dy[4] = {dest.minY(), dest.minY() + dt, dest.maxY() - db, dest.maxY()};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const Rect src(sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]);
            // Slices meet on whole device pixels: at a fractional scale (a window scaled to the
            // display) their half-covered edges would otherwise leave seams of the background.
            const Rect dst =
                canvas.alignedToPixels(Rect(dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]));
            // An axis without caps has empty outer slices, which are skipped here.
            if (src.width() <= 0 || src.height() <= 0 || dst.width() <= 0 || dst.height() <= 0)
                continue;
            canvas.drawImagePart(image, src, dst, alpha);
        }
}

void ResizableImageView::draw(Canvas& canvas, const Rect& rect) {
    if (!hasCaps(m_caps) || !image()) {
        ImageView::draw(canvas, rect);
        return;
    }
    // The whole bounds, not rect, is the destination, since the slice positions depend on the
    // view's full size.
    drawResizable(canvas, *image(), m_caps, bounds(), drawingAlpha());
}

} // namespace pf
