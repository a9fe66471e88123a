#pragma once
// The V2 game wall's content: one column (buttonView) that stacks the wall's units as the portrait
// layout lists them: the video offer cell, rows of up to three offer icons and one-app banners for
// connected apps. Built whole at creation (the wall replaces it to refresh); afterwards it keeps the
// column's height and the units' places right when the video cell grows or shrinks, reports offers
// that came into view as impressions, and passes taps on to the wall (its delegate, held weakly: the
// wall owns the container). It is the delegate of its units, which hold it weakly or, for the video
// cell it owns, by a pointer the cell forgets when the container goes. Main thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/View.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallOfferAppIcon.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallOfferConnectedList.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallOfferVideo.h"
#include "PlumoSdk/Common/offers/PlumoAppOffersModel.h"

namespace pf {
class ScrollView;
}
struct PlumoAppOffer;

// The wall's side. Operations it does not answer do nothing.
class PlumoGameWallOffersV2Delegate {
public:
    virtual ~PlumoGameWallOffersV2Delegate() = default;
    // Once, at the end of building: the column whose height sizes the scroll content.
    virtual void buttonViewDidChange(pf::View& /*buttonView*/) {}
    virtual void appOfferClicked(const std::shared_ptr<PlumoAppOffer>& /*offer*/) {}
    // Before every height change: the column's frame with its new height.
    virtual void contentScrollShouldAnimateToButtonViewSize(const pf::Rect& /*rect*/) {}
    virtual void updateBannerButtonsCount(int /*count*/) {}
    // A cross-promotion icon with a video was tapped: the video cell should play that offer.
    virtual void xPromoOfferClicked(const std::shared_ptr<PlumoAppOffer>& /*offer*/) {}
    // The column grew by one watched-offer row.
    virtual void contentScrollAddedWatchedOffer() {}
    virtual void scrollViewShouldScrollToSeeVideo() {}
};

class PlumoGameWallOffersV2 : public pf::View,
                              public PlumoGameWallOfferAppIconDelegate,
                              public PlumoGameWallOfferConnectedBannerDelegate,
                              public PlumoGameWallOfferVideoDelegate {
public:
    using Offers = std::vector<std::shared_ptr<PlumoAppOffer>>;
    using Layout = PlumoAppOffersModel::Layout;

    // Unit types of the layout map.
    static constexpr int kUnitOfferList = 1;
    static constexpr int kUnitOfferVideo = 2;
    static constexpr int kUnitConnectedBanner = 3;
    static constexpr int kUnitConnectedList = 4;

    // Builds every unit from the publisher's offers model; on return the container's frame is the
    // column's. disableAds: no video cell, unless building finds it is the only thing left to show.
    static std::shared_ptr<PlumoGameWallOffersV2>
    initWithLayoutAndDelegateAndFrameAndContainerHeightAndNumberOfOffersRecreateStateDisableAds(
        const Layout& layout, std::weak_ptr<PlumoGameWallOffersV2Delegate> delegate, const pf::Rect& frame,
        int containerHeight, int numberOfWatchedOffers, bool recreateState, bool disableAds);
    ~PlumoGameWallOffersV2() override;

    // Reports the offers of the video cell's rows and of the icon rows that have come into the scroll
    // view's visible area and that this container has not reported yet (forceNew: forgets what it
    // reported). The batch goes to the publisher, also when empty.
    void sendImpressionsAndParentViewAndForceNew(const pf::ScrollView& scrollView, const pf::View& parentView,
                                                 bool forceNew);

    std::shared_ptr<PlumoGameWallOffersV2Delegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<PlumoGameWallOffersV2Delegate> delegate) { m_delegate = std::move(delegate); }
    const std::shared_ptr<PlumoGameWallOfferVideo>& offerVideoButton() const { return m_offerVideoButton; }
    int framesAboveVideoHeight() const { return m_framesAboveVideoHeight; }
    const std::shared_ptr<pf::View>& buttonView() const { return m_buttonView; }
    const std::vector<std::string>& impressions() const { return m_impressions; }
    int buttonsRow() const { return m_buttonsRow; }
    int bannerButtonsOnScreen() const { return m_bannerButtonsOnScreen; }
    int containerHeight() const { return m_containerHeight; }
    bool disableVideo() const { return m_disableVideo; }

    // Height changes of a unit (the video cell): the unit grows by delta, the icon rows and banners
    // below the video cell move with it, and so do the column and the container.
    void animateChangeOfScrollViewBecauseOfferChangedHeightForWithDuration(pf::View& offer, double delta,
                                                                           double duration);
    // With the standard duration: 0.3 s once the wall's content is ready, at once before.
    void animateChangeOfScrollViewBecauseOfferChangedHeightFor(pf::View& offer, double delta);
    // At once; the column follows only when a unit below moved.
    void changeOfScrollViewBecauseOfferChangedHeightFor(pf::View& offer, double delta);

    // The video cell's requests.
    void hideHeader(PlumoGameWallOfferVideo& cell) override;
    void hideHeaderWithoutAnimation(PlumoGameWallOfferVideo& cell) override;
    void showHeader(PlumoGameWallOfferVideo& cell) override;
    void noNewVideosShownInVideoOffer(PlumoGameWallOfferVideo& cell);
    void noOffersToWatchInVideoOffer(PlumoGameWallOfferVideo& cell) override;
    void noOffersToWatchInVideoOfferWithoutBanner(PlumoGameWallOfferVideo& cell) override;
    void enlargeVideoOfferView(PlumoGameWallOfferVideo& cell) override;
    void watchedViewShouldEnlarge(PlumoGameWallOfferVideo& cell) override;
    void movieContainerShouldHide(PlumoGameWallOfferVideo& cell);
    void watchedOfferAdded() override;
    void updateBannerButtonsCount(int count) override;
    // Kept in the icons' observed value; the icon of that offer drops its reward.
    void setRewardVideoIdent(const std::string& ident) override;
    void sendVideoImpression(const std::shared_ptr<PlumoAppOffer>& offer) override;
    void videoOfferSelected(const std::shared_ptr<PlumoAppOffer>& offer);
    void scrollViewShouldScrollToSeeVideo() override;

    // Taps of the icons, banners and the video cell, passed on to the wall.
    void appOfferClicked(const std::shared_ptr<PlumoAppOffer>& offer) override;
    void xPromoOfferClicked(const std::shared_ptr<PlumoAppOffer>& offer) override;
    void playButtonClicked(const std::shared_ptr<PlumoAppOffer>& offer) override;

protected:
    PlumoGameWallOffersV2(const Layout& layout, std::weak_ptr<PlumoGameWallOffersV2Delegate> delegate,
                          const pf::Rect& frame, int containerHeight, int numberOfWatchedOffers, bool recreateState,
                          bool disableAds);
    // The units are built once the container is shared: the banners take it as their delegate.
    void didConstruct() override;
    friend class pf::View;

private:
    void build();
    void addVideoOfferButtonLayoutTypeLayoutUnit(int index, int layoutType, int unitType);
    bool addConnectedListButtonLayoutTypeLayoutUnit(int index, int layoutType, int unitType);
    bool addOffersListButtonLayoutTypeLayoutUnit(int index, int layoutType, int unitType);
    bool addConnectedBannerButton();
    void fillOneConnectedListButtonWithOffers(Offers group);
    // Moves the connected (or the unconnected) offers still in rest into the group, in the order of
    // listAndBannerOffers, until it holds three; unconnected ones get the list's click context.
    void moveIntoGroup(Offers& group, Offers& rest, bool connected, int index, int layoutType, int unitType);
    double unitTop(bool videoCell) const;
    void place(const std::shared_ptr<pf::View>& unit, double height);
    bool startMuted() const;
    double standardDuration() const;
    void changeHeight(pf::View& offer, double delta, double duration, bool animated);

    std::weak_ptr<PlumoGameWallOffersV2Delegate> m_delegate;
    Layout m_gameWallLayout;
    std::shared_ptr<pf::View> m_buttonView;
    std::shared_ptr<PlumoGameWallOfferVideo> m_offerVideoButton;
    int m_framesAboveVideoHeight = 0;
    Offers m_listAndBannerOffers;
    std::optional<Offers> m_videoOffers;
    std::vector<std::string> m_impressions;
    int m_buttonWidth = 0;
    int m_containerHeight = 0;
    int m_numberOfWatchedOffers = 0;
    bool m_recreate = false;
    bool m_disableVideo = false;
    int m_videoButtonsOnScreen = 0;
    int m_listButtonsOnScreen = 0;
    int m_bannerButtonsOnScreen = 0;
    int m_randomOffersOnScreen = 0;
    int m_buttonsRow = 0;
};
