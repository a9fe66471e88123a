#pragma once
// A view that shows one image with a content mode. Main thread only.
#include <memory>
#include <vector>

#include "Platform/Graphics/Image.h"
#include "Platform/UI/View.h"

namespace pf {

enum class ContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Center, Top, Bottom, Left, Right, TopLeft };

class ImageView : public View {
protected:
    friend class View;
    ImageView();
    explicit ImageView(const Rect& frame);
    explicit ImageView(std::shared_ptr<Image> image); // frame: the image's size at the origin

public:
    std::shared_ptr<Image> image() const { return m_image; }
    void setImage(std::shared_ptr<Image> image);
    ContentMode contentMode() const { return m_mode; }
    void setContentMode(ContentMode m);
    // Where the image lands inside bounds for the content mode.
    Rect imageRect() const;

    void draw(Canvas& canvas, const Rect& rect) override;
    Size sizeThatFits(Size) const override;

protected:
    bool drawsWithDrawingAlpha() const override { return true; }

private:
    std::shared_ptr<Image> m_image;
    ContentMode m_mode = ContentMode::ScaleToFill;
};

} // namespace pf
