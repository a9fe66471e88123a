#pragma once
// A claim control for a reward on the classic wall: a small bar (type 0) or a large card (other types;
// type 1 is the taller card) with the app's icon, "+N", the currency icon and "Claim". Claiming tells
// the delegate and makes the control go away 0.1 s later; the card's close button only makes it go
// away. Nothing in the SDK shows one yet. Main thread.
#include <memory>

#include "Platform/UI/Button.h"

namespace pf {
class Label;
}
class PlumoImageView;
class PlumoReward;

class PlumoCollectButtonDelegate {
public:
    virtual ~PlumoCollectButtonDelegate() = default;
    virtual void plumoClaimReward() {}
};

class PlumoCollectButton : public pf::Button {
public:
protected:
    friend class pf::View;
    PlumoCollectButton();

public:
    void setupWithDelegateAndButtonTypeAndCenterPointAndReward(std::weak_ptr<PlumoCollectButtonDelegate> delegate,
                                                               unsigned type, pf::Point center,
                                                               const PlumoReward& reward);
    void claimButtonClicked();
    void closeCollectButton();

    std::weak_ptr<PlumoCollectButtonDelegate> delegate() const { return m_delegate; }
    double cornerRadius() const { return m_cornerRadius; }
    std::shared_ptr<PlumoImageView> appIcon() const { return m_appIcon; }
    std::shared_ptr<PlumoImageView> currencyIcon() const { return m_currencyIcon; }
    std::shared_ptr<pf::Label> amountLabel() const { return m_amount; }
    std::shared_ptr<pf::Label> nameLabel() const { return m_name; }
    std::shared_ptr<pf::Button> claimButton() const { return m_claim; }
    std::shared_ptr<pf::Button> closeButton() const { return m_close; }

    void draw(pf::Canvas& canvas, const pf::Rect& rect) override;

private:
    void setupSmallWithButtonTypeAndCenterPointAndReward(pf::Point center, const PlumoReward& reward);
    void setupLargeWithButtonTypeAndCenterPointAndReward(unsigned type, pf::Point center, const PlumoReward& reward);
    void removeSoon();

    std::weak_ptr<PlumoCollectButtonDelegate> m_delegate;
    double m_cornerRadius = 0;
    bool m_greyTop = false;
    std::shared_ptr<PlumoImageView> m_appIcon;
    std::shared_ptr<PlumoImageView> m_currencyIcon;
    std::shared_ptr<pf::Label> m_amount;
    std::shared_ptr<pf::Label> m_name;
    std::shared_ptr<pf::Button> m_claim;
    std::shared_ptr<pf::Button> m_close;
    pf::Subscriptions m_controlActions;
};
