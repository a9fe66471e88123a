/*
 * Places one button per offer from left to right in wrapped rows during construction, then sets
 * the strip's own height from the number of rows. The wall afterwards stretches it over any space
 * left under the content. Taps go to a weakly held delegate, and are dropped once that is gone.
 */
#include "PlumoSdk/Common/gamewall/classic/PlumoGameWallInstalledApps.h"

#include <algorithm>

#include "Platform/UI/Control.h"
#include "Platform/UI/ScrollView.h"
#include "PlumoSdk/Common/gamewall/classic/PlumoClassicWallStyle.h"
#include "PlumoSdk/Common/gamewall/classic/PlumoGameWallInstalledButton.h"
#include "PlumoSdk/Common/offers/PlumoAppOffer.h"

namespace W = PlumoClassicWall;

double PlumoGameWallInstalledApps::leftMargin() {
    return W::isPad() ? 45 : 22;
}

// PlumoGameWallOffers::expandList adds this margin as well when it works out the strip's height,
// so a change to the height formula in build concerns both.
double PlumoGameWallInstalledApps::topMargin() {
    return W::isPad() ? 42 : 19;
}

std::shared_ptr<PlumoGameWallInstalledApps> PlumoGameWallInstalledApps::initWithOffersAndFrame(const Offers& offers,
                                                                                               const pf::Rect& frame) {
    return pf::View::make<PlumoGameWallInstalledApps>(offers, frame);
}

// The row count starts at 1 because build only adds to it on a wrap; with no offers it stays 0.
PlumoGameWallInstalledApps::PlumoGameWallInstalledApps(const Offers& offers, const pf::Rect& frame)
    : pf::View(frame), m_offers(offers), m_buttonRowsCnt(offers.empty() ? 0 : 1) {
    build();
}

void PlumoGameWallInstalledApps::build() {
    const auto frame = this->frame();
    setBackgroundColor(W::lightGrey());
    auto line = pf::View::make<pf::View>(pf::Rect{0, 0, frame.size.width, 1});
    line->setBackgroundColor(W::stripLineColor());
    addSubview(line);

    const double gap = W::isPad() ? 66 : 48;
    double x = leftMargin(), y = topMargin();
    for (const auto& offer : m_offers) {
        auto button = PlumoGameWallInstalledButton::initWithImageAndImageUrlAndTitleAndId(
            nullptr, offer->iconUrlWithSize(W::iconSize()), offer->localizedShortName(), offer->ident);
        const auto size = button->frame().size;
        button->setFrame({x, y, size.width, size.height});
        // The handler takes a raw pointer so that it does not own its own button; m_buttons keeps
        // the button alive.
        m_buttonActions +=
            button->addAction(pf::ControlEvent::TouchDown, [this, b = button.get()] { installedAppSelected(*b); });
        button->setOffer(offer);
        // Moves to the next slot, using this button's width for the next one since they share one
        // size. On a 320-point phone x runs 22, 126, 230, 334; as 334 + 56 passes the edge, three
        // fit in a row.
        x = static_cast<int>(x + gap + size.width);
        // The test runs after the last button too: a wrap there counts an empty last row.
        if (x + size.width >= frame.size.width) {
            x = leftMargin();
            y += static_cast<int>(size.height);
            ++m_buttonRowsCnt;
        }
        addSubview(button);
        W::snap(*button);
        m_buttonHeight = std::max(m_buttonHeight, static_cast<int>(button->frame().size.height));
        m_buttons.push_back(std::move(button));
    }
    auto f = this->frame();
    // Replaces the height passed in. With no offers just the top margin is left, 19 on a phone.
    f.size.height = topMargin() + m_buttonRowsCnt * m_buttonHeight;
    setFrame(f);
}

PlumoGameWallInstalledApps::~PlumoGameWallInstalledApps() = default;

void PlumoGameWallInstalledApps::installedAppSelected(const PlumoGameWallInstalledButton& button) {
    if (const auto del = m_delegate.lock())
        del->appOfferClicked(button.offer());
}

// Expects the content size to include the strip already. Content taller than the scroll view gives
// 0, so the strip never shrinks. With offers, a second call for the same content size would add
// the space again.
void PlumoGameWallInstalledApps::adjustHeight(const pf::ScrollView& scrollView) {
    const int spare = std::max(0, static_cast<int>(scrollView.frame().size.height - scrollView.contentSize().height));
    auto f = frame();
    f.size.height = m_offers.empty() ? spare + topMargin() : f.size.height + spare;
    setFrame(f);
}
