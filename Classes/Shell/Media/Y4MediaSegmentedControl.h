#pragma once
// The three-segment switch of the shared-video list screens ("Top", "New" and an image-only third
// segment), drawn from images. It keeps the index last selected and never reads it back from the
// segments; every selection sends its value-changed actions. Shared view; main thread only.
#include <cstdint>
#include <memory>

#include "Platform/Core/Subscription.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Control.h"

class Y4MediaSegmentedControl : public pf::Control {
protected:
    friend class pf::View;
    Y4MediaSegmentedControl() = default;
    using pf::Control::Control;

public:
    static std::shared_ptr<Y4MediaSegmentedControl> initWithFrame(const pf::Rect& frame);

    void setSelectedIndex(std::int32_t index);
    // The segments' touch-down action.
    void btnPressed(const pf::Button& button);
    void selectButton(std::int32_t index);
    void doHighlight(double number);

    std::int32_t selectedSegmentIndex() const { return m_selectedSegmentIndex; }
    const std::shared_ptr<pf::Button>& btn1() const { return m_btn1; }
    void setBtn1(std::shared_ptr<pf::Button> b) { m_btn1 = std::move(b); }
    const std::shared_ptr<pf::Button>& btn2() const { return m_btn2; }
    void setBtn2(std::shared_ptr<pf::Button> b) { m_btn2 = std::move(b); }
    const std::shared_ptr<pf::Button>& btn3() const { return m_btn3; }
    void setBtn3(std::shared_ptr<pf::Button> b) { m_btn3 = std::move(b); }
    bool isIpad() const { return m_isIpad; }

private:
    void build();

    std::shared_ptr<pf::Button> m_btn1, m_btn2, m_btn3;
    std::int32_t m_selectedSegmentIndex = 0;
    bool m_isIpad = false;
    pf::Subscriptions m_actions;
};
