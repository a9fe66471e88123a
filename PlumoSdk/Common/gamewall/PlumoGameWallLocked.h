#pragma once
// The game wall's popup for one of the host's own games that is still locked: the game's icon, the
// level it needs and an OK button that closes it. A full-screen cover the wall adds over its view;
// touches never reach the wall beneath. Tells the wall (not owned) when it closes. Main thread.
#include <memory>
#include <string>

#include "Platform/Core/Subscription.h"
#include "Platform/UI/View.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallPopups.h"

namespace pf {
class Button;
class Label;
} // namespace pf
class PlumoImageView;
struct PlumoAppOffer;

class PlumoGameWallLocked : public pf::View {
public:
    static std::shared_ptr<PlumoGameWallLocked> create(const std::shared_ptr<PlumoAppOffer>& offer,
                                                       PlumoGameWallPopupsDelegate* parentDel);

protected:
    friend class pf::View;
    PlumoGameWallLocked(const pf::Rect& frame, PlumoGameWallPopupsDelegate* parentDel);

public:
    PlumoGameWallPopupsDelegate* parentDel() const { return m_parentDel; }
    void setParentDel(PlumoGameWallPopupsDelegate* d) { m_parentDel = d; }
    // The OK action: tells the wall, then leaves 0.1 s later.
    void hideLockedView();

    // The translated text with the level in place of its one "%d"; any other "%" stays as it is.
    static std::string lockedText(const std::string& format, int level);

    const std::shared_ptr<pf::View>& panel() const { return m_panel; }
    const std::shared_ptr<PlumoImageView>& icon() const { return m_icon; }
    const std::shared_ptr<pf::Label>& textLabel() const { return m_text; }
    const std::shared_ptr<pf::Button>& okButton() const { return m_ok; }
    const std::shared_ptr<pf::Button>& hitArea() const { return m_hitArea; }

    // The cover keeps every touch.
    void touchesBegan(const pf::TouchSet&, const pf::Event*) override {}
    void touchesMoved(const pf::TouchSet&, const pf::Event*) override {}
    void touchesEnded(const pf::TouchSet&, const pf::Event*) override {}
    void touchesCancelled(const pf::TouchSet&, const pf::Event*) override {}

private:
    void build(const PlumoAppOffer& offer);

    PlumoGameWallPopupsDelegate* m_parentDel;
    std::shared_ptr<pf::View> m_panel;
    std::shared_ptr<PlumoImageView> m_icon;
    std::shared_ptr<pf::Label> m_text;
    std::shared_ptr<pf::Button> m_ok;
    std::shared_ptr<pf::Button> m_hitArea;
    bool m_hiding = false;
    pf::Subscriptions m_buttonActions;
    pf::Subscription m_removeTimer;
};
