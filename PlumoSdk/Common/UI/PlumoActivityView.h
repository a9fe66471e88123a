#pragma once
// A full-size overlay that blocks touches while the SDK waits (an offer start, the game wall): a
// dimmed back view (black at alpha 120/255) with a spinning indicator in its centre, under a clear
// button as large as the overlay whose action does nothing, so no touch reaches what lies below.
// The caller adds it over the view it covers and removes it when done. Main thread only.
#include <memory>

#include "Platform/Core/Subscription.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Button.h"

class PlumoActivityView : public pf::View {
public:
    // Subviews need the overlay to be shared already, so overlays are made here.
    static std::shared_ptr<PlumoActivityView>
    initWithFrame(const pf::Rect& frame, pf::ActivityIndicatorStyle style = pf::ActivityIndicatorStyle::WhiteLarge);

protected:
    friend class pf::View;
    explicit PlumoActivityView(const pf::Rect& frame) : pf::View(frame) {}

public:
    void setActivityBackgroundColor(pf::Color color);
    void activityViewBlockerTouch() {}

    std::shared_ptr<pf::View> backView() const { return m_backView; }
    std::shared_ptr<pf::ActivityIndicatorView> spinner() const { return m_spinner; }
    std::shared_ptr<pf::Button> blocker() const { return m_blocker; }

private:
    void build(pf::ActivityIndicatorStyle style);
    std::shared_ptr<pf::View> m_backView;
    std::shared_ptr<pf::ActivityIndicatorView> m_spinner;
    std::shared_ptr<pf::Button> m_blocker;
    pf::Subscriptions m_controlActions;
};
