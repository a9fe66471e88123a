/*
 * Creates a row for every offer at once; the collapsed list differs from the expanded one in the
 * height of its frames and in the "More Games" bar below. Expanding removes the bar, grows the
 * list and pushes the installed-apps strip down in one animation, then tells the delegate so that
 * it can update its content size. The constructor must set the row size before it adds the rows.
 * The strip is handed over later and held weakly, so expanding also works without one.
 */
#include "PlumoSdk/Common/gamewall/classic/PlumoGameWallOffers.h"

#include <algorithm>

#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/Common/gamewall/classic/PlumoClassicWallStyle.h"
#include "PlumoSdk/Common/gamewall/classic/PlumoGameWallInstalledApps.h"
#include "PlumoSdk/Common/gamewall/classic/PlumoGameWallOfferButton.h"
#include "PlumoSdk/Common/offers/PlumoAppOffer.h"

namespace W = PlumoClassicWall;

PlumoGameWallOffers::PlumoGameWallOffers(const Offers& offers, std::weak_ptr<PlumoGameWallOffersDelegate> delegate,
                                         const pf::Rect& frame, int containerHeight, int preferredOrientation)
    : pf::View(frame), m_offers(offers), m_delegate(std::move(delegate)), m_containerHeight(containerHeight),
      m_orientation(preferredOrientation) {
    setBackgroundColor(pf::Color::clear());
    m_buttonHeight = W::isPad() ? 462 : 231;
    m_buttonWidth = static_cast<int>(frame.size.width);
    const int count = static_cast<int>(offers.size());
    // Counts offers, not rows. Landscape puts two side by side, so its 2 on a phone make one row
    // and its 4 on a tablet make two, while portrait shows up to three rows.
    int visible = std::min(count, 3);
    if (landscape()) {
        m_buttonWidth = static_cast<int>(frame.size.width / 2);
        visible = std::min(count, W::isPad() ? 4 : 2);
    }
    addButtons(visible);
}

std::shared_ptr<PlumoGameWallOffers>
PlumoGameWallOffers::initWithOffersAndDelegateAndFrameAndContainerHeightAndPreferredOrientation(
    const Offers& offers, std::weak_ptr<PlumoGameWallOffersDelegate> delegate, const pf::Rect& frame,
    int containerHeight, int preferredOrientation) {
    return pf::View::make<PlumoGameWallOffers>(offers, std::move(delegate), frame, containerHeight,
                                               preferredOrientation);
}

// With no delegate, taps on the rows have no effect.
std::shared_ptr<PlumoGameWallOffers>
PlumoGameWallOffers::initWithOffersAndFrameAndContainerHeightAndPreferredOrientation(const Offers& offers,
                                                                                     const pf::Rect& frame,
                                                                                     int containerHeight,
                                                                                     int preferredOrientation) {
    return initWithOffersAndDelegateAndFrameAndContainerHeightAndPreferredOrientation(
        offers, {}, frame, containerHeight, preferredOrientation);
}

PlumoGameWallOffers::~PlumoGameWallOffers() = default;

bool PlumoGameWallOffers::landscape() const {
    return W::isLandscape(m_orientation);
}

// Rounds up in landscape so that an odd last offer gets its own row: 5 offers give 3 rows.
int PlumoGameWallOffers::rowsFor(int offers) const {
    return landscape() ? (offers + 1) / 2 : offers;
}

// The argument sets just the height of the row container and whether the bar appears; the loop
// below still builds every row. Three visible offers on a phone in portrait give 3 * 231 = 693.
void PlumoGameWallOffers::addButtons(int visibleOffers) {
    const double width = frame().size.width;
    m_buttonView = pf::View::make<pf::View>(pf::Rect{0, 0, width, 1.0 * rowsFor(visibleOffers) * m_buttonHeight});
    m_buttonView->setBackgroundColor(pf::Color{0, 0, 1, 0.2});
    m_buttonView->setClipsToBounds(false);
    // The handlers hold raw pointers to the rows, so they are cancelled before the rows are let
    // go.
    m_rowActions.cancelAll();
    m_rows.clear();

    int rowNumber = 0;
    // Landscape alternates between 1 and 2, and the row number moves on after a 2, so five offers
    // land in rows 0, 0, 1, 1, 2. Portrait stays at 0 and moves on every time.
    unsigned position = landscape() ? 1 : 0;
    for (const auto& offer : m_offers) {
        pf::Rect rowFrame{0, 1.0 * rowNumber * m_buttonHeight, 1.0 * m_buttonWidth, 1.0 * m_buttonHeight};
        if (position == 2)
            rowFrame.origin.x += m_buttonWidth;
        auto row = PlumoGameWallOfferButton::initWithFrameAndIconUrlAndTitleAndIdIsFirstAndAppOfferAndPosition(
            rowFrame, offer->iconUrlWithSize(W::iconSize()), offer->localizedName(), offer->ident, rowNumber == 0,
            *offer, position);
        row->setOffer(offer);
        row->setExclusiveTouch(true);
        m_rowActions += row->addAction(pf::ControlEvent::TouchDown, [this, r = row.get()] { offerSelected(*r); });
        m_buttonView->addSubview(row);
        W::snap(*row);
        m_rows.push_back(std::move(row));
        if (position == 0) {
            ++rowNumber;
        } else if (position == 2) {
            ++rowNumber;
            position = 1;
        } else {
            position = 2;
        }
    }
    addSubview(m_buttonView);

    int extra = 0;
    // The bar appears only if some offers are left over: in portrait a fourth offer brings it,
    // three do not.
    if (static_cast<int>(m_offers.size()) > visibleOffers) {
        addExpandButton(static_cast<int>(m_buttonView->frame().maxY()));
        extra = static_cast<int>(m_expandButton->frame().size.height);
    } else if (m_expandButton) {
        m_expandButton->removeFromSuperview();
    }
    // The wall places the strip at this frame's lower edge right after construction, so the bar
    // has to be counted in here.
    auto f = frame();
    f.size.height = m_buttonView->frame().maxY() + extra;
    setFrame(f);
}

void PlumoGameWallOffers::addExpandButton(int y) {
    const double width = frame().size.width;
    const double barHeight = m_buttonHeight / 2;
    const double inset = W::isPad() ? 40 : 10;
    const auto arrowPicture = W::picture("arrow.png");

    m_expandButton = pf::Button::custom({0, static_cast<double>(y), width, barHeight});
    m_expandAction = m_expandButton->addAction(pf::ControlEvent::TouchUpInside, [this] { expandList(); });
    m_expandButton->setExclusiveTouch(true);

    auto label = pf::View::make<pf::Label>(pf::Rect{inset, 0, width / 2, barHeight});
    label->setBackgroundColor(pf::Color::clear());
    label->setTextColor(W::textColor());
    label->setFont(W::avenir(W::isPad() ? 30 : 15));
    label->setLineBreakMode(pf::LineBreakMode::WordWrap);
    label->setNumberOfLines(0);
    label->setText(W::text("More Games"));
    // The fit narrows the label to its text, then the height is set back to the bar's. This puts
    // the label's centre at mid-bar, where the arrow is aligned to it.
    label->sizeToFit();
    auto lf = label->frame();
    lf.size.height = barHeight;
    label->setFrame(lf);

    const auto a = W::sizeOf(arrowPicture);
    auto arrow = pf::View::make<pf::ImageView>(pf::Rect{width - a.width - inset, 0, a.width, a.height});
    arrow->setImage(arrowPicture);
    arrow->setCenter({arrow->center().x, label->center().y});
    W::snap(*arrow);
    // In landscape the text sits in the middle and the arrow follows it instead of keeping to the
    // right edge. A 20-point arrow is centred 30 points past the text, which leaves a gap of 20.
    if (landscape()) {
        label->setCenter({width / 2, label->center().y});
        arrow->setCenter({label->frame().maxX() + 1.5 * a.width, arrow->center().y});
    }

    // At y = -1 the line lies just above the bar, over the last point of the visible rows.
    auto separator = pf::View::make<pf::View>(pf::Rect{0, -1, width, 1});
    separator->setBackgroundColor(W::separatorColor());
    m_expandButton->addSubview(label);
    m_expandButton->addSubview(arrow);
    m_expandButton->addSubview(separator);
    addSubview(m_expandButton);
}

// Also works without a bar, in which case there is nothing to remove first.
void PlumoGameWallOffers::expandList() {
    if (m_expandButton) {
        m_expandButton->removeFromSuperview();
        m_expandAction.cancel();
        m_expandButton.reset();
    }
    const int fullHeight = rowsFor(static_cast<int>(m_offers.size())) * m_buttonHeight;
    const auto strip = m_installedAppsView.lock();
    // Worked out from the strip's rows, because its current frame may already hold the space added
    // by adjustHeight. One row of 100 on a phone gives 100 + 1 + 19 = 120.
    const int stripHeight = (strip ? strip->buttonHeight() * strip->buttonRowsCnt() : 0) + 1 +
                            static_cast<int>(PlumoGameWallInstalledApps::topMargin());
    // Space left in the scroll view after expanding, which goes to the strip. For 1155 points of
    // rows and a strip of 120, a container of 1600 leaves 325 and one of 428 leaves 0.
    const int spare = std::max(0, m_containerHeight - stripHeight - fullHeight);
    auto buttonView = m_buttonView;
    // A refresh can drop this list while the animation runs. The completion holds a raw this, so
    // it checks the weak pointer before touching any member.
    auto alive = std::weak_ptr<pf::View>(shared_from_this());
    pf::View::animate(
        0.5,
        [this, buttonView, strip, fullHeight, stripHeight, spare] {
            auto b = buttonView->frame();
            b.size.height = fullHeight;
            buttonView->setFrame(b);
            auto f = frame();
            f.size.height = fullHeight;
            setFrame(f);
            if (strip) {
                const auto s = strip->frame();
                strip->setFrame({s.origin.x, f.origin.y + fullHeight, s.size.width, 1.0 * (stripHeight + spare)});
            }
        },
        [this, alive](bool) {
            if (alive.expired())
                return;
            // Told only now because the wall adds up the heights of the list and the strip, which
            // the animation has just changed.
            if (const auto del = m_delegate.lock())
                del->offersExpanded();
        });
}

void PlumoGameWallOffers::offerSelected(const PlumoGameWallOfferButton& row) {
    if (const auto del = m_delegate.lock())
        del->appOfferClicked(row.offer());
}

// Starts the offer by the same route as a tapped row, but takes the offer directly instead of
// reading it from a row.
void PlumoGameWallOffers::videoOfferSelected(const std::shared_ptr<PlumoAppOffer>& offer) {
    PlumoLogger::debug("videoOfferSelected");
    if (const auto del = m_delegate.lock())
        del->appOfferClicked(offer);
}

void PlumoGameWallOffers::offerViewShouldResize() {
    PlumoLogger::debug("offerViewShouldResize");
}
