#pragma once
// The child-mode bubble beside the game screen's info button while child mode is on: "Child Mode"
// and a switch showing it. Moving the switch asks the parental gate (on the key window's overlay);
// only a right answer changes child mode, a failure puts the switch back, and switching it off closes
// the bubble. Held by the owner's full-screen button; main thread only.
#include <memory>

#include "Platform/Core/Lifetime.h"
#include "Platform/Core/Subscription.h"
#include "Platform/UI/Control.h"
#include "Y4Marketing/Classes/UI/Dialogs/Y4ParentalGateView.h"

namespace pf {
class Switch;
}
class Y4KeyOverlayView;

// What the bubble asks of the screen that showed it; each does nothing unless the screen answers it.
class Y4ChildModeBubbleDelegate {
public:
    virtual ~Y4ChildModeBubbleDelegate() = default;
    virtual void closeAboutBubble() {}
    virtual void pauseAnimations() {}
    virtual void resumeAnimations() {}
};

class Y4ChildModeBubble : public pf::Control, public Y4ParentalGateViewDelegate {
public:
    static std::shared_ptr<Y4ChildModeBubble> initWithDelegate(std::weak_ptr<Y4ChildModeBubbleDelegate> delegate);

    void closeBubble();
    void childModeChanged();
    void gateWaySuccess() override;
    void gateWayFailiure() override;

    bool loadingGW() const { return m_loadingGW; }
    void setLoadingGW(bool v) { m_loadingGW = v; }
    bool doNotShowParental() const { return m_doNotShowParental; }
    void setDoNotShowParental(bool v) { m_doNotShowParental = v; }
    const std::shared_ptr<Y4KeyOverlayView>& popUp() const { return m_popUp; }
    void setPopUp(std::shared_ptr<Y4KeyOverlayView> popUp) { m_popUp = std::move(popUp); }
    const std::shared_ptr<pf::Switch>& childFriendlyModeSwitch() const { return m_switch; }

private:
    void build();

    std::weak_ptr<Y4ChildModeBubbleDelegate> m_delegate;
    std::shared_ptr<pf::Switch> m_switch;
    std::shared_ptr<Y4KeyOverlayView> m_popUp;
    bool m_loadingGW = false;
    bool m_doNotShowParental = false;
    pf::Subscriptions m_actions;
    pf::Lifetime m_lifetime;

protected:
    friend class pf::View;
    Y4ChildModeBubble() = default;
};
