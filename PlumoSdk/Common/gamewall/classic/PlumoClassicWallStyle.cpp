/*
 * Supplies the classic wall's views with fonts, pictures, amount labels and translated texts. A
 * picture request tries a bundle loader first and falls back to drawnPicture, which draws the few
 * names it knows and keeps the results in a map behind a mutex. Drawings are keyed by name and
 * device scale, so tablet and phone sizes are separate entries.
 */
#include "PlumoSdk/Common/gamewall/classic/PlumoClassicWallStyle.h"

#include <cairo.h>

#include <map>
#include <mutex>
#include <utility>

#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/UI/Label.h"
#include "PlumoSdk/Common/Images/UIImage_PlumoUniversalResources.h"

namespace PlumoClassicWall {

namespace {
constexpr const char* kFolder = "PlumoResources.bundle/gamewall/";
}

// No dictionary, no such key, a value that is not a string and a font that is not available all
// end in Avenir.
pf::Font rowFont(double size) {
    const auto info = pf::Sandbox::infoDictionary();
    if (info && info->isDict()) {
        const auto& dict = info->asDict();
        const auto it = dict.find("PlumoGameWallFont");
        if (it != dict.end() && it->second.isString() && pf::Font::isAvailable(it->second.asString()))
            return pf::Font::named(it->second.asString(), size);
    }
    return avenir(size);
}

// The result is null when neither the loader nor the drawn set knows the name; sizeOf turns that
// into a zero size.
std::shared_ptr<pf::Image> picture(const std::string& name) {
    if (auto image = UIImage_PlumoUniversalResources::plumoUniversalImageNamed(kFolder + name))
        return image;
    return drawnPicture(name);
}

std::shared_ptr<pf::Image> plainPicture(const std::string& name) {
    if (auto image = pf::Image::named(kFolder + name))
        return image;
    return drawnPicture(name);
}

namespace {

constexpr double kDrawScale = 2;

pf::Color gold() {
    return pf::Color::rgb(246, 190, 40);
}
pf::Color darkGold() {
    return pf::Color::rgb(196, 130, 20);
}

std::shared_ptr<pf::Image> drawClassicWallPicture(const std::string& name, double k);

// The rim is a tenth of the width on each side: a coin 24 wide shows 2.4 of dark gold around a
// face of 19.2.
void drawCoin(pf::Canvas& canvas, const pf::Rect& r) {
    canvas.fillEllipse(r, darkGold());
    const double rim = r.size.width * 0.1;
    canvas.fillEllipse({r.origin.x + rim, r.origin.y + rim, r.size.width - 2 * rim, r.size.height - 2 * rim}, gold());
}

} // namespace

std::shared_ptr<pf::Image> drawnPicture(const std::string& name) {
    const double k = s();
    // Every row of a wall asks for the same few pictures: each is drawn once per name and size.
    static std::mutex drawnLock;
    static std::map<std::pair<std::string, double>, std::shared_ptr<pf::Image>> drawn;
    // The lock is held during the drawing too, so drawClassicWallPicture must not call back into
    // drawnPicture: this mutex is not recursive. An unknown name leaves a null entry, which is
    // tried again on the next call.
    std::lock_guard guard(drawnLock);
    auto& kept = drawn[{name, k}];
    if (!kept)
        kept = drawClassicWallPicture(name, k);
    return kept;
}

namespace {

std::shared_ptr<pf::Image> drawClassicWallPicture(const std::string& name, double k) {
    pf::Size size;
    if (name == "close.png")
        size = {30 * k, 30 * k};
    else if (name == "button.png")
        size = {40 * k, 26 * k};
    else if (name == "coins.png")
        size = {34 * k, 24 * k};
    else if (name == "claim_coin112.png")
        size = {56, 56};
    else
        return nullptr;
    // The canvas is made at two pixels per point: "coins.png" on a phone is 34 x 24 points, so 68
    // x 48 pixels.
    pf::Canvas canvas(static_cast<int>(size.width * kDrawScale), static_cast<int>(size.height * kDrawScale),
                      kDrawScale);
    canvas.clear();
    const double w = size.width, h = size.height;
    if (name == "close.png") {
        canvas.fillEllipse({0, 0, w, h}, textColor());
        canvas.fillEllipse({1.5 * k, 1.5 * k, w - 3 * k, h - 3 * k}, pf::Color::white());
        cairo_t* cr = canvas.native();
        const auto c = textColor();
        cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
        cairo_set_line_width(cr, 2.5 * k);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        const double in = w * 0.32;
        cairo_move_to(cr, in, in);
        cairo_line_to(cr, w - in, h - in);
        cairo_move_to(cr, w - in, in);
        cairo_line_to(cr, in, h - in);
        cairo_stroke(cr);
    } else if (name == "button.png") {
        // The outline is what the smaller white fill leaves uncovered. The radius shrinks by the
        // same k, 13 to 12 on a phone, which keeps the line even round the ends.
        canvas.fillRoundedRect({0, 0, w, h}, h / 2, stripLineColor());
        canvas.fillRoundedRect({1 * k, 1 * k, w - 2 * k, h - 2 * k}, h / 2 - k, pf::Color::white());
    } else if (name == "coins.png") {
        // The back coin must go first, as the front one overlaps it. On a phone they span x 10 to
        // 34 and 0 to 20.4, and share a bottom edge: 3.6 + 20.4 = 24.
        drawCoin(canvas, {w - h, 0, h, h});
        drawCoin(canvas, {0, h * 0.15, h * 0.85, h * 0.85});
    } else {
        // Only "claim_coin112.png" gets here, since unknown names have already returned. A new
        // name needs a branch in both chains, or it comes out as a coin.
        drawCoin(canvas, {0, 0, w, h});
    }
    return canvas.makeImage();
}

} // namespace

pf::Size sizeOf(const std::shared_ptr<pf::Image>& image) {
    return image ? image->size() : pf::Size{0, 0};
}

std::shared_ptr<pf::Label> amountLabel(long long amount, double fontSize, const pf::Rect& frame) {
    auto label = pf::View::make<pf::Label>(frame);
    label->setBackgroundColor(pf::Color::clear());
    label->setFont(avenir(fontSize));
    label->setTextColor(textColor());
    label->setLineBreakMode(pf::LineBreakMode::Clip);
    label->setTextAlignment(pf::TextAlignment::Right);
    label->setNumberOfLines(1);
    label->setText("+" + std::to_string(amount)); // no grouping: 12345 shows +12345
    // Fitting has to follow the font and the text, which it measures.
    label->sizeToFit();
    return label;
}

std::string text(const std::string& english) {
    return pf::LocalizedStrings::localizedString(english);
}

} // namespace PlumoClassicWall
