#include "Classes/Sharing/Media/MediaButton.h"

#include "Platform/Core/Device.h"
#include "Platform/Graphics/Image.h"

std::shared_ptr<pf::Button> MediaButton::customMediaButtonAtPosition(pf::Point position) {
    const bool pad = pf::Device::isPad();
    auto image = pf::Image::named(pad ? "mediaOkButtonIpad.png" : "mediaOkButton.png");
    // The bundle may lack the picture: the button then keeps a size a finger can hit.
    const pf::Size size = image ? image->size() : (pad ? pf::Size{180, 70} : pf::Size{90, 35});
    auto button = pf::Button::custom(pf::Rect{position.x, position.y, size.width, size.height});
    if (image)
        button->setBackgroundImage(image);
    else
        button->setBackgroundColor(pf::Color::rgb(225, 225, 225));
    button->setTitleColor(pf::Color::rgb(0, 0, 0));
    return button;
}
