#pragma once
// An image view whose image stretches only between its cap insets: the corners keep their size,
// the edges stretch along one axis and the middle along both (a skinned box of any size drawn
// from one small image). With no insets it draws like a plain image view. Main thread only.
#include "Platform/Graphics/Geometry.h"
#include "Platform/UI/ImageView.h"

namespace pf {

class ResizableImageView : public ImageView {
protected:
    friend class View;
    ResizableImageView() = default;
    explicit ResizableImageView(const Rect& frame) : ImageView(frame) {}
    ResizableImageView(std::shared_ptr<Image> image, EdgeInsets capInsets);

public:
    EdgeInsets capInsets() const { return m_caps; }
    void setCapInsets(EdgeInsets caps);

    // Insets (in points) that leave a w x h middle of the image to stretch, centred.
    static EdgeInsets centredCaps(const Image& image, double middleWidth = 2, double middleHeight = 2);
    // The old "left cap, top cap" form: the one column after the left cap (and the one row after
    // the top cap, when given) stretches; a cap of 0 stretches the whole axis.
    static EdgeInsets stretchableCaps(const Image& image, double leftCapWidth, double topCapHeight);

    // Draws the image into dest honouring the insets. Caps that do not fit in dest shrink in
    // proportion.
    static void drawResizable(Canvas& canvas, const Image& image, EdgeInsets caps, const Rect& dest,
                              double alpha = 1.0);

    void draw(Canvas& canvas, const Rect& rect) override;

private:
    EdgeInsets m_caps;
};

} // namespace pf
