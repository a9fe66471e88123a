#pragma once
// The classic game wall: a full-screen screen headed "Play and Earn" with the offers of apps the user
// does not have yet (the offer list) above the user's installed, connected apps (the strip), in one
// vertical scroll view. A tap starts that app offer through the publisher; the wall reports its
// impression, the listed offers' impressions and its close, and rebuilds its content on every model
// change. Its creator sets the screen size before the view loads, presents it, and dismisses it when
// asked through closePlumoGameWall. Main thread.
#include <memory>
#include <string>

#include "Platform/Core/Subscription.h"
#include "Platform/UI/ViewController.h"
#include "PlumoSdk/Common/gamewall/classic/PlumoClassicWallStyle.h"
#include "PlumoSdk/Common/offers/PlumoAppOffersModel.h"

namespace pf {
class Button;
class ImageView;
class Label;
class ScrollView;
} // namespace pf
class PlumoGameWallInstalledApps;
class PlumoGameWallOffers;

class PlumoGameWallPopupsDelegate;
class PlumoReward;

// The wall's owner, which closes it; both calls are optional.
class PlumoGameWallDelegate {
public:
    virtual ~PlumoGameWallDelegate() = default;
    virtual void closePlumoGameWall() {}
    // The V2 wall's reward popup of the owner's own making, closing through popupDelegate (none: it
    // tells nobody); nullptr (the default) for the SDK's own popup.
    virtual std::shared_ptr<pf::View>
    getCustomRewardViewInstanceForRewardWithFactorAndDelegate(const std::shared_ptr<PlumoReward>& /*reward*/,
                                                              float /*factor*/,
                                                              PlumoGameWallPopupsDelegate* /*popupDelegate*/) {
        return nullptr;
    }
};

class PlumoGameWall : public pf::ViewController,
                      public PlumoAppOffersModelDelegate,
                      public PlumoGameWallOffersDelegate {
public:
    // Orientations 3 and 4 are landscape.
protected:
    friend class pf::ViewController;
    PlumoGameWall(std::weak_ptr<PlumoGameWallDelegate> delegate, int preferredOrientation);

public:
    void setScreenWidth(double w) { m_screenWidth = w; }
    void setScreenHeight(double h) { m_screenHeight = h; }
    double screenWidth() const { return m_screenWidth; }
    double screenHeight() const { return m_screenHeight; }
    int preferredOrientation() const { return m_preferredOrientation; }
    std::weak_ptr<PlumoGameWallDelegate> delegate() const { return m_delegate; }

    bool prefersStatusBarHidden() const { return true; }
    bool shouldAutorotate() const override { return true; }
    unsigned supportedInterfaceOrientations() const override;
    int preferredInterfaceOrientationForPresentation() const override { return m_preferredOrientation; }
    void viewDidLoad() override;

    void onAppOffersChange(const PlumoAppOffersModelEvent& event) override;
    void appOfferClicked(const std::shared_ptr<PlumoAppOffer>& offer) override;
    void offersExpanded() override;
    void closeOfferwall();
    void refreshContent();
    void addContentOffers();

    // "id,priority" of each listed offer, comma-separated: ids a and b, priorities 3 and 5 give "a,3,b,5".
    static std::string offerImpressionsText(const PlumoAppOffersModel::Offers& offers);
    // Header height H and side margin M of the current device and orientation.
    double headerHeight() const;
    double sideMargin() const;

    std::shared_ptr<pf::ImageView> backgroundView() const { return m_backgroundView; }
    std::shared_ptr<pf::View> header() const { return m_header; }
    std::shared_ptr<pf::Label> titleLabel() const { return m_title; }
    std::shared_ptr<pf::Button> closeButton() const { return m_close; }
    std::shared_ptr<pf::ImageView> coinsView() const { return m_coins; }
    std::shared_ptr<pf::ScrollView> contentScroll() const { return m_contentScroll; }
    std::shared_ptr<PlumoGameWallOffers> offers() const { return m_offers; }
    std::shared_ptr<PlumoGameWallInstalledApps> installedApps() const { return m_installedApps; }

private:
    bool landscape() const { return PlumoClassicWall::isLandscape(m_preferredOrientation); }

    std::weak_ptr<PlumoGameWallDelegate> m_delegate;
    int m_preferredOrientation;
    double m_screenWidth = 0;
    double m_screenHeight = 0;
    std::shared_ptr<pf::ImageView> m_backgroundView;
    std::shared_ptr<pf::View> m_header;
    std::shared_ptr<pf::Label> m_title;
    std::shared_ptr<pf::Button> m_close;
    std::shared_ptr<pf::ImageView> m_coins;
    std::shared_ptr<pf::ScrollView> m_contentScroll;
    std::shared_ptr<PlumoGameWallOffers> m_offers;
    std::shared_ptr<PlumoGameWallInstalledApps> m_installedApps;
    pf::Subscription m_closeAction;
};
