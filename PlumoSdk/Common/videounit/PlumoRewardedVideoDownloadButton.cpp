/*
 * Sets up a red download button whose font size, spacing and title alignment depend on the device,
 * the button size and the language. The constructor keeps the chosen spacing and title offset in
 * m_spacing and m_titleTop, and layoutSubviews places icon and title from them after the platform
 * button has done its own layout. Drawing puts the gradient down first, so that the platform
 * button's content lands on top of it.
 */
#include "PlumoSdk/Common/videounit/PlumoRewardedVideoDownloadButton.h"

#include <algorithm>
#include <cmath>

#include "Platform/Core/Device.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"
#include "PlumoSdk/Common/Utils/PlumoUtilsUI.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallResources.h"
#include "PlumoSdk/Common/videounit/PlumoGradientView.h"
#include "PlumoSdk/Common/videounit/PlumoVideoUnitResources.h"

PlumoRewardedVideoDownloadButton::PlumoRewardedVideoDownloadButton(const pf::Rect& frame, bool isSmall)
    : pf::Button(frame), m_small(isSmall) {
    const bool pad = pf::Device::isPad();

    double fontSize = isSmall ? (pad ? 25 : 13) : (pad ? 30 : 24);
    double k = isSmall ? (pad ? 15 : 5) : (pad ? 15 : 10);
    auto alignment = pf::TextAlignment::Right;
    const bool retina = PlumoUtilsUI::isRetinaDisplay();
    if (PlumoGameWallResources::languageBeginsWith("ar")) {
        alignment = pf::TextAlignment::Left;
        // The sign carries into the insets below and into m_spacing; layoutSubviews takes the
        // absolute value, so the final frames are the same for either sign.
        if (retina)
            k = -k;
    } else if (PlumoGameWallResources::languageBeginsWith("fr")) {
        // This spacing replaces the one above for both button sizes, while the font drops from 30
        // to 28 just for the normal size on a non-Retina pad.
        k = pad ? 10 : 3;
        if (pad && !retina && !isSmall)
            fontSize = 28;
    }
    m_spacing = k;
    setTitle(PlumoVideoUnitResources::text("Download"));
    setTitleColor(pf::Color::white());
    titleLabel()->setFont(pf::Font::named("Avenir-Black", fontSize));
    titleLabel()->setAdjustsFontSizeToFitWidth(true);
    titleLabel()->setTextAlignment(alignment);
    setImage(PlumoVideoUnitResources::image(isSmall ? "/videounit/plumo_vu_icon_download_small.png"
                                                    : "/videounit/plumo_vu_icon_download.png"));
    m_titleTop = isSmall ? (pad ? 8 : 4) : 7;
    setImageEdgeInsets({0, 0, 0, k / 2});
    setTitleEdgeInsets({m_titleTop, k, 0, -k / 2});
    setContentEdgeInsets({0, k / 2, 0, k / 2});
    bringSubviewToFront(imageView());
    // The layer: rounded, bordered, unclipped, with a soft shadow of the bounds' rectangle.
    setCornerRadius(pad ? 5.6 : 4);
    setBorderColor(pf::Color::rgb(148, 39, 41));
    setBorderWidth(1);
    setClipsToBounds(false);
    setShadowColor(pf::Color::rgb(74, 73, 74, 0.52));
    setShadowOffset({0, 1});
    setShadowRadius(5);
    setShadowOpacity(0.7);
    setShadowPath(bounds());
}

void PlumoRewardedVideoDownloadButton::draw(pf::Canvas& canvas, const pf::Rect& rect) {
    PlumoGradientView::fill(canvas, bounds(), pf::Color::rgb(241, 94, 95, 0.94), pf::Color::rgb(228, 41, 41), 5);
    pf::Button::draw(canvas, rect);
}

// The arrow stands right of the text (the platform button puts its image first).
void PlumoRewardedVideoDownloadButton::layoutSubviews() {
    pf::Button::layoutSubviews();
    const pf::Rect b = bounds();
    // The path set in the constructor is a fixed rectangle, so it has to be renewed once the
    // bounds differ from it.
    if (shadowPath() != b)
        setShadowPath(b);
    const double k = std::abs(m_spacing);
    const auto image = currentImage();
    const pf::Size is = image ? image->size() : pf::Size{0, 0};
    // With a spacing of 5, bounds 100 wide and an icon 12 wide, the icon starts at 83 and the
    // title runs from 5 to 80.5, half a spacing short of it. A missing image counts as zero width.
    const pf::Rect imageFrame{b.size.width - k - is.width, (b.size.height - is.height) / 2, is.width, is.height};
    imageView()->setFrame(imageFrame);
    titleLabel()->setFrame({k, m_titleTop / 2, std::max(0.0, imageFrame.origin.x - k / 2 - k), b.size.height});
}
