#pragma once
// Two units of the V2 game wall's offers container. The connected list is a row of up to three offer
// icons that also tells the container which of its unconnected offers have come into view, each
// once (until asked afresh). The connected banner is a full-width row for one connected app with
// its icon, name and a play button. The container (the delegate) owns both and is held weakly.
// Main thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Subscription.h"
#include "Platform/UI/View.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallOfferAppIcon.h"

namespace pf {
class Button;
class ImageView;
class Label;
class ScrollView;
} // namespace pf

class PlumoGameWallOfferConnectedList : public pf::View {
public:
    using Offers = std::vector<std::shared_ptr<PlumoAppOffer>>;

    static std::shared_ptr<PlumoGameWallOfferConnectedList>
    create(const pf::Rect& frame, std::weak_ptr<PlumoGameWallOfferAppIconDelegate> delegate, Offers offers);

protected:
    friend class pf::View;
    PlumoGameWallOfferConnectedList(const pf::Rect& frame, std::weak_ptr<PlumoGameWallOfferAppIconDelegate> delegate,
                                    Offers offers);

public:
    // The unconnected offers whose icons have come into the scroll view's visible area and that this
    // row has not reported before (forceNew forgets what it reported); none for a row without icons.
    std::optional<Offers> getImpressions(const pf::ScrollView& scrollView, const pf::View& parentView, bool forceNew);
    // The wall's impression test, shared with the video cell's watched rows: a view's offer counts
    // when the point half its height in from its bottom-left lies in the scroll view's visible area
    // and its ident is not yet in reported (it is added there).
    using Candidate = std::pair<std::shared_ptr<pf::View>, std::shared_ptr<PlumoAppOffer>>;
    static Offers visibleUnreported(const pf::ScrollView& scrollView, const pf::View& parentView,
                                    const std::vector<Candidate>& candidates, std::vector<std::string>& reported);

    std::shared_ptr<PlumoGameWallOfferAppIconDelegate> delegate() const { return m_delegate.lock(); }
    const Offers& offers() const { return m_offers; }
    int position() const { return m_position; }
    void setPosition(int p) { m_position = p; }
    const std::vector<std::string>& impressions() const { return m_impressions; }

private:
    void build();

    std::weak_ptr<PlumoGameWallOfferAppIconDelegate> m_delegate;
    Offers m_offers;
    int m_position = 0;
    std::vector<std::string> m_impressions;
};

class PlumoGameWallOfferConnectedBannerDelegate {
public:
    virtual ~PlumoGameWallOfferConnectedBannerDelegate() = default;
    virtual void playButtonClicked(const std::shared_ptr<PlumoAppOffer>& /*offer*/) {}
};

class PlumoGameWallOfferConnectedBanner : public pf::View {
public:
    static std::shared_ptr<PlumoGameWallOfferConnectedBanner>
    create(const pf::Rect& frame, std::weak_ptr<PlumoGameWallOfferConnectedBannerDelegate> delegate,
           std::shared_ptr<PlumoAppOffer> offer);

protected:
    friend class pf::View;
    PlumoGameWallOfferConnectedBanner(const pf::Rect& frame,
                                      std::weak_ptr<PlumoGameWallOfferConnectedBannerDelegate> delegate,
                                      std::shared_ptr<PlumoAppOffer> offer);

public:
    void playButtonClicked();
    // The locked look of the offer icons, for a banner image of its own.
    static std::shared_ptr<pf::Image> applyBadge(const pf::Image& image) {
        return PlumoGameWallOfferAppIcon::applyBadge(image);
    }

    std::shared_ptr<PlumoGameWallOfferConnectedBannerDelegate> delegate() const { return m_delegate.lock(); }
    const std::shared_ptr<PlumoAppOffer>& offer() const { return m_offer; }
    int position() const { return m_position; }
    void setPosition(int p) { m_position = p; }
    const std::shared_ptr<PlumoImageView>& icon() const { return m_icon; }
    const std::shared_ptr<pf::Label>& nameLabel() const { return m_name; }
    const std::shared_ptr<pf::Button>& playButton() const { return m_play; }

private:
    void build();

    std::weak_ptr<PlumoGameWallOfferConnectedBannerDelegate> m_delegate;
    std::shared_ptr<PlumoAppOffer> m_offer;
    int m_position = 0;
    std::shared_ptr<PlumoImageView> m_icon;
    std::shared_ptr<pf::Label> m_name;
    std::shared_ptr<pf::Button> m_play;
    pf::Subscriptions m_controlActions;
};
