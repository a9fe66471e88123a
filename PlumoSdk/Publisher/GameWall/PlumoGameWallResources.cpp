/*
 * Gathers what the game wall needs to look right: bundle images, the title font, localized texts,
 * and the sizes of popups and stretched buttons. Each method works from its arguments and the
 * current device, screen or bundle, and keeps nothing between calls.
 */
#include "PlumoSdk/Publisher/GameWall/PlumoGameWallResources.h"

#include <algorithm>
#include <cmath>

#include "Platform/Core/Device.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Screen.h"
#include "PlumoSdk/Common/Images/PlumoImageView.h"

std::shared_ptr<pf::Image> PlumoGameWallResources::image(const std::string& path, bool skipRetinaCheck) {
    return PlumoUniversalResources::plumoUniversalImageNamed(std::string(kBundle) + path, skipRetinaCheck);
}

// The host can name a font in its Info.plist. A missing file, or an entry that is not a non-empty
// string, leads to the bold system font.
pf::Font PlumoGameWallResources::font(double size) {
    const auto info = pf::PropertyList::readFile(pf::Sandbox::bundlePath() + "/Info.plist");
    if (info && info->isDict()) {
        const auto& name = (*info)["PlumoGameWallFont"];
        if (name.isString() && !name.asString().empty())
            return pf::Font::named(name.asString(), size);
    }
    return pf::Font::boldSystemFont(size);
}

std::string PlumoGameWallResources::text(const std::string& key) {
    return pf::LocalizedStrings::localizedString(key, "PlumoGWResources");
}

bool PlumoGameWallResources::languageBeginsWith(const std::string& prefix) {
    const auto langs = pf::Locale::preferredLanguages();
    // Searching backwards from position 0 can match only at the start, so "zh" accepts "zh-Hans".
    // Only the first preferred language counts.
    return !langs.empty() && langs.front().rfind(prefix, 0) == 0;
}

pf::Rect PlumoGameWallResources::popupCoverFrame() {
    const pf::Rect s = pf::Screen::main().bounds();
    // The shorter side becomes the width whatever the orientation: bounds of 667 by 375 give a
    // frame of 375 by 667.
    return {0, 0, std::trunc(std::min(s.size.width, s.size.height)), std::trunc(std::max(s.size.width, s.size.height))};
}

pf::EdgeInsets PlumoGameWallResources::halfCaps(const std::shared_ptr<pf::Image>& image) {
    if (!image)
        return {};
    // Leaves a strip two points wide in the middle to stretch: an image 40 wide gets 19 on either
    // side.
    const double v = image->size().height / 2 - 1, h = image->size().width / 2 - 1;
    return {v, h, v, h};
}

pf::Size PlumoGameWallResources::okButtonSize(const std::string& text, const pf::Font& font,
                                              const std::shared_ptr<pf::Image>& blank) {
    auto measure = pf::View::make<pf::Label>();
    measure->setFont(font);
    measure->setText(text);
    // The huge bounds keep the text from wrapping. On a phone, text of 60 by 20 asks for 108 by
    // 32; with a blank image of 120 by 30 the result is 120 by 32.
    const pf::Size t = measure->sizeThatFits({1e6, 1e6});
    const pf::Size b = blank ? blank->size() : pf::Size{0, 0};
    const double p = pf::Device::isPad() ? 24 : 12;
    return {std::trunc(std::max(t.width + 4 * p, b.width)), std::trunc(std::max(t.height + p, b.height))};
}
