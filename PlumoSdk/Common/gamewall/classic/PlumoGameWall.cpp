/*
 * Builds the fixed parts of the screen once, when the view loads, then fills the scroll view with
 * two views made from the publisher's model: the offer list and the installed-apps strip below it.
 * A model change throws away those two and runs the same fill again, while the background, header
 * and scroll view stay. Taps in either view come back to the wall as their delegate and go on to
 * the publisher. The screen size must be set before viewDidLoad, and the scroll view must exist
 * before addContentOffers, which measures it.
 */
#include "PlumoSdk/Common/gamewall/classic/PlumoGameWall.h"

#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ScrollView.h"
#include "PlumoSdk/Common/Publisher/PlumoDefaultPublisher.h"
#include "PlumoSdk/Common/Task/PlumoBlockTaskFeedback.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/Common/gamewall/classic/PlumoGameWallInstalledApps.h"
#include "PlumoSdk/Common/gamewall/classic/PlumoGameWallOffers.h"
#include "PlumoSdk/Common/offers/PlumoAppOffer.h"

namespace W = PlumoClassicWall;

PlumoGameWall::PlumoGameWall(std::weak_ptr<PlumoGameWallDelegate> delegate, int preferredOrientation)
    : m_delegate(std::move(delegate)), m_preferredOrientation(preferredOrientation) {}

// In landscape both sides are allowed, whichever of 3 or 4 was preferred. In portrait a tablet may
// also be turned upside down; a phone may not.
unsigned PlumoGameWall::supportedInterfaceOrientations() const {
    if (landscape())
        return kMaskLandscapeLeft | kMaskLandscapeRight;
    return W::isPad() ? kMaskPortrait | kMaskPortraitUpsideDown : kMaskPortrait;
}

double PlumoGameWall::headerHeight() const {
    return W::s() * (landscape() ? 64 : (W::isPad() ? 104 : 52));
}

double PlumoGameWall::sideMargin() const {
    return W::s() * (landscape() ? 18 : (W::isPad() ? 20 : 10));
}

void PlumoGameWall::viewDidLoad() {
    pf::ViewController::viewDidLoad();
    pf::Application::shared().setStatusBarHidden(prefersStatusBarHidden());
    const double H = headerHeight(), M = sideMargin();

    m_backgroundView = pf::View::make<pf::ImageView>(pf::Rect{0, 0, m_screenWidth, m_screenHeight});
    m_backgroundView->setImage(W::plainPicture(landscape() ? "bg_full_l.png" : "bg_full.png"));
    m_header = pf::View::make<pf::View>(pf::Rect{0, 0, m_screenWidth, H});
    m_header->setBackgroundColor(pf::Color::clear());
    // Starts under the header and loses its height, so it ends at the screen's lower edge: on a
    // 480-point screen with H = 52 it is 428 high.
    m_contentScroll = pf::View::make<pf::ScrollView>(pf::Rect{0, H, m_screenWidth, m_screenHeight - H});
    m_contentScroll->setBackgroundColor(pf::Color{0, 1, 0, 1});

    m_title = pf::View::make<pf::Label>(pf::Rect{M, 0, m_screenWidth / 2, H});
    m_title->setFont(W::avenir(W::isPad() ? 40 : 22));
    m_title->setText(W::text("Play and Earn"));
    m_title->setBackgroundColor(pf::Color::clear());
    m_title->setTextColor(W::textColor());
    m_title->setAdjustsFontSizeToFitWidth(true);
    m_title->setTextAlignment(pf::TextAlignment::Left);
    // Shrinks the label from half the screen to its text, because the coins are placed from its
    // right edge. The centring has to follow, as the fit changes the height too.
    m_title->sizeToFit();
    m_title->setCenter({m_title->center().x, static_cast<double>(static_cast<int>(H) / 2)});
    W::snap(*m_title);

    const auto coinsPicture = W::picture("coins.png");
    const auto c = W::sizeOf(coinsPicture);
    auto coins = pf::View::make<pf::ImageView>(pf::Rect{m_title->frame().maxX() + M, 0, c.width, c.height});
    coins->setImage(coinsPicture);
    coins->setCenter({coins->center().x, m_title->center().y});
    W::snap(*coins);
    m_coins = coins;

    const auto closePicture = W::picture("close.png");
    const auto x = W::sizeOf(closePicture);
    // Placed from the right edge: a 30-point picture in a 320-point header with M = 10 starts at x
    // = 280.
    m_close = pf::Button::custom({m_header->frame().size.width - x.width - M, H / 2 - x.height / 2, x.width, x.height});
    m_close->setBackgroundImage(closePicture);
    m_closeAction = m_close->addAction(pf::ControlEvent::TouchDown, [this] { closeOfferwall(); });
    W::snap(*m_close);

    m_header->addSubview(m_title);
    m_header->addSubview(coins);
    m_header->addSubview(m_close);

    // shared_from_this needs the wall to be owned by a shared_ptr already, so this cannot move
    // into the constructor. Without a model nothing is registered and both lists come out empty.
    if (const auto model = PlumoDefaultPublisher::sharedInstance().appOffersModel())
        model->addAppOffersModelDelegate(std::dynamic_pointer_cast<PlumoGameWall>(shared_from_this()));
    addContentOffers();

    // The header is added last so that it lies above the scroll view.
    view()->addSubview(m_backgroundView);
    view()->addSubview(m_contentScroll);
    view()->addSubview(m_header);
    PlumoDefaultPublisher::sharedInstance().onGameWallImpression();
}

// Offers in state 4 go to the list and those in state 3 to the strip. Earlier content is not
// removed here; refreshContent does that first.
void PlumoGameWall::addContentOffers() {
    auto& publisher = PlumoDefaultPublisher::sharedInstance();
    const auto model = publisher.appOffersModel();
    const auto listed = model ? model->currentOrderedAppOffersWithState(4).value_or(PlumoAppOffersModel::Offers{})
                              : PlumoAppOffersModel::Offers{};
    const auto installed = model ? model->currentOrderedAppOffersWithState(3).value_or(PlumoAppOffersModel::Offers{})
                                 : PlumoAppOffersModel::Offers{};
    const auto self = std::dynamic_pointer_cast<PlumoGameWall>(shared_from_this());

    // The height in this frame is a placeholder: the list replaces it with the height of its rows.
    // It has to be built before the strip, whose y is the list's lower edge.
    m_offers = PlumoGameWallOffers::initWithOffersAndDelegateAndFrameAndContainerHeightAndPreferredOrientation(
        listed, self, pf::Rect{0, 0, m_screenWidth, headerHeight()},
        static_cast<int>(m_contentScroll->frame().size.height), m_preferredOrientation);
    m_installedApps = PlumoGameWallInstalledApps::initWithOffersAndFrame(
        installed, pf::Rect{0, m_offers->frame().maxY(), m_screenWidth, 1});
    m_installedApps->setDelegate(self);
    m_offers->setInstalledAppsView(m_installedApps);
    // Must come before adjustHeight, which takes the strip's free space from this content size.
    // With a 428-point scroll view and 300 points of content the strip grows by 128.
    m_contentScroll->setContentSize({view()->frame().size.width, m_installedApps->frame().maxY()});
    m_contentScroll->addSubview(m_offers);
    m_contentScroll->addSubview(m_installedApps);
    m_installedApps->adjustHeight(*m_contentScroll);

    // Runs on every fill, so a model change reports the offers again. An empty list reports
    // nothing.
    const auto impressions = offerImpressionsText(m_offers->offers());
    if (!impressions.empty())
        publisher.onAppOffersImpression(impressions);
}

std::string PlumoGameWall::offerImpressionsText(const PlumoAppOffersModel::Offers& offers) {
    std::string text;
    for (const auto& offer : offers)
        text += (text.empty() ? "" : ",") + offer->ident + "," + std::to_string(offer->priority);
    return text;
}

// The new list starts collapsed again, even if the user had expanded the old one. The null checks
// allow a call before the first fill.
void PlumoGameWall::refreshContent() {
    if (m_offers)
        m_offers->removeFromSuperview();
    if (m_installedApps)
        m_installedApps->removeFromSuperview();
    addContentOffers();
}

// The event's content is not needed, since the refill reads both states from the model again.
void PlumoGameWall::onAppOffersChange(const PlumoAppOffersModelEvent&) {
    refreshContent();
}

// The list calls this once its animation has ended. It starts at y = 0 and the strip follows
// directly, so the two heights add up to the content: 1155 and 120 give 1275.
void PlumoGameWall::offersExpanded() {
    m_contentScroll->setContentSize(
        {m_screenWidth, m_offers->frame().size.height + m_installedApps->frame().size.height});
}

// The five feedback handlers do nothing, so the wall does not react to the outcome here; its
// content changes through onAppOffersChange.
void PlumoGameWall::appOfferClicked(const std::shared_ptr<PlumoAppOffer>& offer) {
    PlumoDefaultPublisher::sharedInstance().startAppOffer(
        offer, shared_from_this(),
        std::make_shared<PlumoBlockTaskFeedback>([] {}, [] {}, [](const std::any&) {}, [](const std::any&) {},
                                                 [](const pf::Error&) {}));
    PlumoLogger::debug("appOfferClicked");
}

// Reports the close first, then asks the owner to dismiss the wall, which it does not do itself.
void PlumoGameWall::closeOfferwall() {
    PlumoDefaultPublisher::sharedInstance().onGameWallCloseImpression();
    PlumoLogger::debug("closeOfferwall");
    if (const auto del = m_delegate.lock())
        del->closePlumoGameWall();
}
