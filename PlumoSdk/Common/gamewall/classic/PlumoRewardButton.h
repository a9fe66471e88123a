#pragma once
// A badge for a reward on the classic wall: the source app's icon, "+N" and the currency icon on a
// background picture. Touching it makes it go away 0.1 s later. Nothing in the SDK shows one yet; an
// owner creates it, sets it up once and adds it to a view. Main thread.
#include <memory>
#include <optional>
#include <string>

#include "Platform/UI/Button.h"

namespace pf {
class Label;
}
class PlumoImageView;
class PlumoReward;

class PlumoRewardButton : public pf::Button {
public:
protected:
    friend class pf::View;
    PlumoRewardButton();

public:
    // A non-empty picture name beats the reward's currency icon; the button sizes itself around centre.
    void setupWithVirtaulCurrencyIconNamedAndCenterPointAndReward(const std::optional<std::string>& iconName,
                                                                  pf::Point center, const PlumoReward& reward);
    void closeRewardButton();

    std::shared_ptr<PlumoImageView> appIcon() const { return m_appIcon; }
    std::shared_ptr<PlumoImageView> currencyIcon() const { return m_currencyIcon; }
    std::shared_ptr<pf::Label> amountLabel() const { return m_amount; }

private:
    std::shared_ptr<PlumoImageView> m_appIcon;
    std::shared_ptr<PlumoImageView> m_currencyIcon;
    std::shared_ptr<pf::Label> m_amount;
    pf::Subscriptions m_controlActions;
};
