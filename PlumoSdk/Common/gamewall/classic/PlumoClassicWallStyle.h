#pragma once
// What the classic game wall's views share: the device scale, the colours and fonts, the pictures of
// "PlumoResources.bundle", whole-point frames, and the informal callbacks the wall answers. Main thread.
#include <cmath>
#include <memory>
#include <string>

#include "Platform/Core/Device.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/View.h"

namespace pf {
class Label;
}

struct PlumoAppOffer;

// The owner of the classic wall's offer list and installed-apps strip; both callbacks are optional.
class PlumoGameWallOffersDelegate {
public:
    virtual ~PlumoGameWallOffersDelegate() = default;
    virtual void appOfferClicked(const std::shared_ptr<PlumoAppOffer>&) {}
    virtual void offersExpanded() {}
};

namespace PlumoClassicWall {

inline bool isPad() {
    return pf::Device::isPad();
}
// 2 on a tablet, 1 on a phone.
inline int s() {
    return isPad() ? 2 : 1;
}
// Icon size asked of offers and rewards: large (1) on a tablet, small (0) on a phone.
inline unsigned iconSize() {
    return isPad() ? 1 : 0;
}
inline bool isLandscape(int orientation) {
    return orientation == 3 || orientation == 4;
}
// The smallest whole-point frame around the view's; a view keeps its centre, so a frame read back can be
// a hair off a whole point, which must not widen it by a point.
inline void snap(pf::View& view) {
    constexpr double kHair = 1e-6;
    const auto f = view.frame();
    const double x0 = std::floor(f.minX() + kHair), y0 = std::floor(f.minY() + kHair);
    view.setFrame({x0, y0, std::ceil(f.maxX() - kHair) - x0, std::ceil(f.maxY() - kHair) - y0});
}

inline pf::Color textColor() {
    return pf::Color::rgb(55, 63, 84);
}
inline pf::Color claimTitleColor() {
    return pf::Color::rgb(73, 83, 93);
}
inline pf::Color separatorColor() {
    return pf::Color::rgb(221, 224, 231);
}
inline pf::Color lightGrey() {
    return pf::Color::rgb(235, 236, 240);
}
inline pf::Color stripLineColor() {
    return pf::Color::rgb(179, 186, 202);
}

inline pf::Font avenir(double size) {
    return pf::Font::named("Avenir", size);
}
// The host's font for offer rows (Info.plist "PlumoGameWallFont"); Avenir when it names none.
pf::Font rowFont(double size);

// A picture of "PlumoResources.bundle/gamewall/" through the universal loader (tablet variants first).
// The pictures the wall cannot work without ("close.png", "button.png", "coins.png",
// "claim_coin112.png") are drawn when the host's bundle lacks them, so the wall can always be closed
// and its pills and coins are seen.
std::shared_ptr<pf::Image> picture(const std::string& name);
// The same through the plain bundle loader.
std::shared_ptr<pf::Image> plainPicture(const std::string& name);
// The drawn stand-in for one of those pictures; none for any other name.
std::shared_ptr<pf::Image> drawnPicture(const std::string& name);
pf::Size sizeOf(const std::shared_ptr<pf::Image>& image);

// "+N" in the text colour, one right-aligned clipped line, sized to fit its text.
std::shared_ptr<pf::Label> amountLabel(long long amount, double fontSize, const pf::Rect& frame = {});

// A text of the main bundle's default table, the English text as key.
std::string text(const std::string& english);

} // namespace PlumoClassicWall
