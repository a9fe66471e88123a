#pragma once
// The classic wall's list of app offers: one row per offer, one column in portrait and two in
// landscape. At first only the first rows show; a "More Games" bar under them expands the list to all
// offers in an animation that pushes the installed-apps strip down. A tap on a row hands its offer to
// the delegate (the wall). The wall builds a new list on every model change. Main thread.
#include <memory>
#include <vector>

#include "Platform/Core/Subscription.h"
#include "Platform/UI/View.h"

namespace pf {
class Button;
}
struct PlumoAppOffer;
class PlumoGameWallInstalledApps;
class PlumoGameWallOfferButton;
class PlumoGameWallOffersDelegate;

class PlumoGameWallOffers : public pf::View {
public:
    using Offers = std::vector<std::shared_ptr<PlumoAppOffer>>;

    // Builds and lays out the list; it then has its final (collapsed) height. Orientations 3 and 4 are
    // landscape.
    static std::shared_ptr<PlumoGameWallOffers>
    initWithOffersAndDelegateAndFrameAndContainerHeightAndPreferredOrientation(
        const Offers& offers, std::weak_ptr<PlumoGameWallOffersDelegate> delegate, const pf::Rect& frame,
        int containerHeight, int preferredOrientation);
    static std::shared_ptr<PlumoGameWallOffers>
    initWithOffersAndFrameAndContainerHeightAndPreferredOrientation(const Offers& offers, const pf::Rect& frame,
                                                                    int containerHeight, int preferredOrientation);
    ~PlumoGameWallOffers() override;

    void addButtons(int visibleOffers);
    void addExpandButton(int y);
    void expandList();
    void offerSelected(const PlumoGameWallOfferButton& row);
    void videoOfferSelected(const std::shared_ptr<PlumoAppOffer>& offer);
    void offerViewShouldResize();

    std::weak_ptr<PlumoGameWallOffersDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<PlumoGameWallOffersDelegate> delegate) { m_delegate = std::move(delegate); }
    // The strip under the list, which the expansion moves and grows (not owned).
    std::weak_ptr<PlumoGameWallInstalledApps> installedAppsView() const { return m_installedAppsView; }
    void setInstalledAppsView(std::weak_ptr<PlumoGameWallInstalledApps> strip) {
        m_installedAppsView = std::move(strip);
    }

    const Offers& offers() const { return m_offers; }
    std::shared_ptr<pf::Button> expandButton() const { return m_expandButton; }
    std::shared_ptr<pf::View> buttonView() const { return m_buttonView; }
    const std::vector<std::shared_ptr<PlumoGameWallOfferButton>>& rows() const { return m_rows; }
    int buttonHeight() const { return m_buttonHeight; }
    int buttonWidth() const { return m_buttonWidth; }
    int containerHeight() const { return m_containerHeight; }
    int orientation() const { return m_orientation; }

protected:
    PlumoGameWallOffers(const Offers& offers, std::weak_ptr<PlumoGameWallOffersDelegate> delegate,
                        const pf::Rect& frame, int containerHeight, int preferredOrientation);
    friend class pf::View;

private:
    bool landscape() const;
    int rowsFor(int offers) const;

    Offers m_offers;
    std::weak_ptr<PlumoGameWallOffersDelegate> m_delegate;
    std::weak_ptr<PlumoGameWallInstalledApps> m_installedAppsView;
    std::shared_ptr<pf::Button> m_expandButton;
    std::shared_ptr<pf::View> m_buttonView;
    std::vector<std::shared_ptr<PlumoGameWallOfferButton>> m_rows;
    int m_buttonHeight = 0;
    int m_buttonWidth = 0;
    int m_containerHeight = 0;
    int m_orientation = 0;
    pf::Subscriptions m_rowActions;
    pf::Subscription m_expandAction;
};
