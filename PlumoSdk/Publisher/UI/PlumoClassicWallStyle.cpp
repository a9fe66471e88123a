/*
 * Supplies the classic wall's row font, resource pictures, amount label and localized text. The
 * helpers keep no state of their own; a missing font or picture leads to a substitute font or a
 * zero size.
 */
#include "PlumoSdk/Publisher/UI/PlumoClassicWallStyle.h"

#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/UI/Label.h"
#include "PlumoSdk/Common/Images/PlumoImageView.h"

namespace PlumoClassicWall {

namespace {
constexpr const char* kFolder = "PlumoResources.bundle/gamewall/";
}

// The host app can name its own font under this key in Info.plist. If the file, a string value or
// the font itself is missing, avenir is used. The file is read again on each call.
pf::Font rowFont(double size) {
    const auto info = pf::PropertyList::readFile(pf::Sandbox::bundlePath() + "/Info.plist");
    if (info && info->isDict()) {
        const auto& dict = info->asDict();
        const auto it = dict.find("PlumoGameWallFont");
        if (it != dict.end() && it->second.isString() && pf::Font::isAvailable(it->second.asString()))
            return pf::Font::named(it->second.asString(), size);
    }
    return avenir(size);
}

std::shared_ptr<pf::Image> picture(const std::string& name) {
    return PlumoUniversalResources::plumoUniversalImageNamed(kFolder + name);
}

std::shared_ptr<pf::Image> plainPicture(const std::string& name) {
    return pf::Image::named(kFolder + name);
}

pf::Size sizeOf(const std::shared_ptr<pf::Image>& image) {
    return image ? image->size() : pf::Size{0, 0};
}

std::shared_ptr<pf::Label> amountLabel(long long amount, double fontSize, const pf::Rect& frame) {
    auto label = std::make_shared<pf::Label>(frame);
    label->setBackgroundColor(pf::Color::clear());
    label->setFont(avenir(fontSize));
    label->setTextColor(textColor());
    label->setLineBreakMode(pf::LineBreakMode::Clip);
    label->setTextAlignment(pf::TextAlignment::Right);
    label->setNumberOfLines(1);
    label->setText("+" + std::to_string(amount)); // no grouping: 12345 shows +12345
    // Comes after the font and text are set because the size is measured from them; the label need
    // not keep the width of the given frame.
    label->sizeToFit();
    return label;
}

std::string text(const std::string& english) {
    return pf::LocalizedStrings::localizedString(english);
}

} // namespace PlumoClassicWall
