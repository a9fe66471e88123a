#pragma once
// One offer in a row of the V2 game wall: its masked icon and name, a lock with the level for a
// locked game of the host, and for an offer not yet connected a play or download badge and, for a
// rewarded video offer, the reward. Taps go to the offers container (the delegate, held weakly: the
// container owns the rows that own the icons). The icon watches the container's rewardVideoIdent
// and drops its reward once that offer's video has paid. Main thread.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/Subscription.h"
#include "Platform/UI/View.h"

namespace pf {
class Image;
class ImageView;
class Label;
} // namespace pf
class PlumoImageView;
struct PlumoAppOffer;

// What the offers container offers its icons and rows. Operations it does not answer do nothing.
class PlumoGameWallOfferAppIconDelegate {
public:
    virtual ~PlumoGameWallOfferAppIconDelegate() = default;
    virtual void xPromoOfferClicked(const std::shared_ptr<PlumoAppOffer>& /*offer*/) {}
    virtual void appOfferClicked(const std::shared_ptr<PlumoAppOffer>& /*offer*/) {}

    const std::optional<std::string>& rewardVideoIdent() const { return m_rewardVideoIdent; }
    // Tells every observer, after the change.
    void setRewardVideoIdent(std::optional<std::string> ident);
    // The observer is told while the subscription lasts (it may outlive the delegate).
    [[nodiscard]] pf::Subscription observeRewardVideoIdent(std::function<void()> observer);

private:
    using Observers = std::map<std::uint64_t, std::function<void()>>;
    std::optional<std::string> m_rewardVideoIdent;
    std::shared_ptr<Observers> m_observers = std::make_shared<Observers>();
    std::uint64_t m_nextToken = 1;
};

class PlumoGameWallOfferAppIcon : public pf::View {
public:
    static constexpr int kTagBadge = 9;
    static constexpr int kTagReward = 10;
    static constexpr int kTagCurrency = 11;

    static std::shared_ptr<PlumoGameWallOfferAppIcon> create(const pf::Rect& frame,
                                                             std::shared_ptr<PlumoAppOffer> offer,
                                                             std::weak_ptr<PlumoGameWallOfferAppIconDelegate> delegate,
                                                             int offerNum);

protected:
    friend class pf::View;
    PlumoGameWallOfferAppIcon(const pf::Rect& frame, std::shared_ptr<PlumoAppOffer> offer,
                              std::weak_ptr<PlumoGameWallOfferAppIconDelegate> delegate);

public:
    void offerClicked();
    void rewardVideoIdentChanged();
    void addTopIcons();
    void removeTopIcons();

    const std::shared_ptr<PlumoAppOffer>& offer() const { return m_offer; }
    std::shared_ptr<PlumoGameWallOfferAppIconDelegate> delegate() const { return m_delegate.lock(); }
    const std::shared_ptr<PlumoImageView>& icon() const { return m_icon; }
    const std::shared_ptr<pf::Label>& nameLabel() const { return m_name; }
    // The lock and its level label, for a locked game of the host only.
    const std::shared_ptr<pf::ImageView>& lock() const { return m_lock; }
    const std::shared_ptr<pf::Label>& levelLabel() const { return m_level; }
    // The bundle path of the badge shown; empty without top icons.
    const std::string& badgePath() const { return m_badgePath; }

    // The locked look: the image washed with 30 % white where it is opaque.
    static std::shared_ptr<pf::Image> applyBadge(const pf::Image& image);
    // The masked icon of an offer, locked look and lock included; shared with the connected banner.
    // lock and level are set for a locked game of the host.
    static std::shared_ptr<PlumoImageView> makeOfferIcon(const pf::Rect& frame, const PlumoAppOffer& offer,
                                                         std::shared_ptr<pf::ImageView>* lock = nullptr,
                                                         std::shared_ptr<pf::Label>* level = nullptr);

private:
    void build(int offerNum);
    bool isXPromoVideoOffer() const;

    std::shared_ptr<PlumoAppOffer> m_offer;
    std::weak_ptr<PlumoGameWallOfferAppIconDelegate> m_delegate;
    std::shared_ptr<PlumoImageView> m_icon;
    std::shared_ptr<pf::Label> m_name;
    std::shared_ptr<pf::ImageView> m_lock;
    std::shared_ptr<pf::Label> m_level;
    std::string m_badgePath;
    pf::Subscription m_rewardVideoIdentObserver;
};
