#pragma once
// A big picture button of the info screen with its title in a label over the picture: the fixed
// form sized to its image, and a stretchable form of a given size. Owned by its superview; main
// thread only.
#include <memory>
#include <string>

#include "Platform/Graphics/Geometry.h"
#include "Platform/UI/Button.h"

namespace pf {
class Font;
class Image;
} // namespace pf
class Y4Label;

class Y4BigAboutButton : public pf::Button {
protected:
    friend class pf::View;
    Y4BigAboutButton() = default;
    using pf::Button::Button;

public:
    // At the point with the image's size; the grey title centred (narrower on a landscape phone).
    static std::shared_ptr<Y4BigAboutButton>
    initWithPointAndImageAndTitle(pf::Point point, const std::shared_ptr<pf::Image>& image, const std::string& title);
    // The image stretched with the cap insets to width x height; a dark red title on the left, at
    // most two lines, inset by the padding.
    static std::shared_ptr<Y4BigAboutButton>
    initWithPointAndImageAndTitleAndFontAndResizableWithCappedInsetsAndWidthAndHeightAndLabelPadding(
        pf::Point point, const std::shared_ptr<pf::Image>& image, const std::string& title, const pf::Font& font,
        pf::EdgeInsets capInsets, double width, double height, double labelPadding);

    const std::shared_ptr<Y4Label>& label() const { return m_label; }

private:
    std::shared_ptr<Y4Label> m_label;
};
