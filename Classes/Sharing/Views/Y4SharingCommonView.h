#pragma once
// The base of the sharing screen's pages: the framed background panel and the close button at its
// top right corner, whose press fires the cancel action. Shared object (a view of the screen's
// tree); main thread.
#include <memory>

#include "Classes/Sharing/Views/Y4SharingView.h"
#include "Platform/Core/Subscription.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"

class Y4SharingCommonView : public pf::View, public Y4SharingView {
protected:
    friend class pf::View;
    Y4SharingCommonView() = default;

public:
    void loadViewWithFrame(const pf::Rect& frame) override;
    std::shared_ptr<pf::View> sharingViewAsView() override { return shared_from_this(); }
    // Fires the cancel action in the current state.
    virtual void onClosePress();

    const std::shared_ptr<pf::ImageView>& backgroundView() const { return m_backgroundView; }
    const std::shared_ptr<pf::Button>& closeButton() const { return m_closeButton; }

    // Device terms of the sharing pages.
    static bool isPad();
    static bool isTallPhone(); // a phone whose longer screen side is 568 points
    static bool isLandscape(); // a phone whose real screen is wider than high
    // Tests only: the real screen's width is its shorter side, so the app never lays out for a
    // landscape phone; this makes isLandscape answer YES on phones until turned off.
    static void setLandscapeForTests(bool landscape);
    // The phone name, or the pad one ("x.png" -> "x_ipad.png").
    static std::string deviceImageName(const std::string& phoneName);
    // Switches the idle timer off and on again, which also restarts its countdown.
    static void restartIdleTimer();

protected:
    // The image view's frame made whole.
    static pf::Rect whole(const pf::Rect& r);

private:
    std::shared_ptr<pf::ImageView> m_backgroundView;
    std::shared_ptr<pf::Button> m_closeButton;
    pf::Subscription m_closeAction;
};
