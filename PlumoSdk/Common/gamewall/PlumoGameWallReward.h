#pragma once
// The game wall's popup for an earned reward: the reward's icon, "+ amount" and a coin; it closes
// after 10 s times its delay factor or at a touch, and tells the wall (not owned; none: nobody is
// told) when it does. A full-screen cover the wall adds over its view. Main thread.
#include <cstdint>
#include <memory>

#include "Platform/Core/Subscription.h"
#include "Platform/UI/View.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallPopups.h"

namespace pf {
class ImageView;
class Label;
} // namespace pf
class PlumoImageView;
class PlumoReward;

class PlumoGameWallReward : public pf::View {
public:
    static std::shared_ptr<PlumoGameWallReward> create(const std::shared_ptr<PlumoReward>& reward, float factor,
                                                       PlumoGameWallPopupsDelegate* parentDel,
                                                       double delayFactor = 1.0);

protected:
    friend class pf::View;
    PlumoGameWallReward(const pf::Rect& frame, PlumoGameWallPopupsDelegate* parentDel);

public:
    PlumoGameWallPopupsDelegate* parentDel() const { return m_parentDel; }
    void setParentDel(PlumoGameWallPopupsDelegate* d) { m_parentDel = d; }
    void closeReward();

    // The amount shown: the currency times the factor, whole, at least 1.
    static unsigned long shownAmount(std::uint32_t virtualCurrencyAmount, float factor);

    const std::shared_ptr<pf::View>& panel() const { return m_panel; }
    const std::shared_ptr<PlumoImageView>& icon() const { return m_icon; }
    const std::shared_ptr<pf::Label>& amountLabel() const { return m_amount; }
    const std::shared_ptr<pf::ImageView>& coin() const { return m_coin; }

    void touchesBegan(const pf::TouchSet&, const pf::Event*) override {}
    void touchesMoved(const pf::TouchSet&, const pf::Event*) override {}
    void touchesEnded(const pf::TouchSet& touches, const pf::Event* event) override;
    void touchesCancelled(const pf::TouchSet&, const pf::Event*) override {}

private:
    void build(const PlumoReward& reward, float factor, double delayFactor);

    PlumoGameWallPopupsDelegate* m_parentDel;
    std::shared_ptr<pf::View> m_panel;
    std::shared_ptr<PlumoImageView> m_icon;
    std::shared_ptr<pf::Label> m_amount;
    std::shared_ptr<pf::ImageView> m_coin;
    bool m_closed = false;
    pf::Subscription m_closeTimer;
};
