/*
 * Builds a row of three image buttons that behaves as one switch. Touches and calls from code meet
 * in selectButton(), which stores the index, updates the buttons' selected look and notifies the
 * listeners. The images decide the control's size, and the layout is worked out once, when the
 * control is built.
 */
#include "Classes/Shell/Media/Y4MediaSegmentedControl.h"

#include "Platform/Core/Device.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Label.h"
#include "Y4Marketing/Classes/UI/Y4CatUtils.h"

// Only the frame's origin lasts: build() replaces the size with that of the segment images.
std::shared_ptr<Y4MediaSegmentedControl> Y4MediaSegmentedControl::initWithFrame(const pf::Rect& frame) {
    auto control = pf::View::make<Y4MediaSegmentedControl>(frame);
    control->build();
    return control;
}

void Y4MediaSegmentedControl::build() {
    m_isIpad = pf::Device::isPad();
    const std::string suffix = m_isIpad ? "Ipad" : "";
    // The combined state is listed separately so that touching an already selected segment also
    // shows the pressed image.
    const unsigned pressedStates[] = {pf::ControlState::Selected, pf::ControlState::Highlighted,
                                      pf::ControlState::Selected | pf::ControlState::Highlighted};
    std::shared_ptr<pf::Button> buttons[3];
    double x = 0;
    // The tag is the zero-based index that btnPressed() passes on, while the image names count
    // from one: tag 0 uses "media-button-1".
    for (int i = 0; i < 3; ++i) {
        auto button = pf::Button::custom();
        button->setTag(i);
        const std::string n = std::to_string(i + 1);
        auto normal = pf::Image::named("media-button-" + n + suffix + ".png");
        auto pressed = pf::Image::named("media-button-" + n + "-press" + suffix + ".png");
        button->setBackgroundImage(normal);
        for (unsigned state : pressedStates)
            button->setBackgroundImage(pressed, state);
        std::weak_ptr<pf::Button> weakButton = button;
        m_actions += button->addAction(pf::ControlEvent::TouchDown, [this, weakButton] {
            if (auto b = weakButton.lock())
                btnPressed(*b);
        });
        // A missing image gives an empty segment, and the next one starts at the same x.
        const pf::Size size = normal ? normal->size() : pf::Size{};
        button->setFrame({{x, 0}, size});
        x += size.width;
        buttons[i] = button;
    }
    buttons[0]->setTitle(pf::localizedString("Top"));
    buttons[1]->setTitle(pf::localizedString("New"));
    // The iPad's value first in each pair.
    auto v = [this](double ipad, double other) { return m_isIpad ? ipad : other; };
    // The first title's insets depend on the orientation at build time and are not revised when
    // the device turns.
    if (Y4CatUtils::realScreenWidth() > Y4CatUtils::realScreenHeight())
        buttons[0]->setTitleEdgeInsets({v(10, 7), v(15, 7), 0, v(15, 7)});
    else
        buttons[0]->setTitleEdgeInsets({0, v(30, 14), 0, v(15, 7)});
    buttons[1]->setTitleEdgeInsets({0, v(15, 7), 0, v(15, 7)});
    // The third segment is left out because it has no title.
    for (int i = 0; i < 2; ++i) {
        auto& b = buttons[i];
        auto label = b->titleLabel();
        label->setFont(pf::Font::boldSystemFont(m_isIpad ? 32 : 16));
        label->setNumberOfLines(1);
        label->setAdjustsFontSizeToFitWidth(true);
        label->setShadowOffset({1, 1});
        b->setTitleColor(pf::Color::rgb(128, 128, 128));
        b->setTitleColor(pf::Color::white(), pf::ControlState::Selected);
        b->setTitleColor(pf::Color::white(), pf::ControlState::Selected | pf::ControlState::Highlighted);
        b->setTitleShadowColor(m_isIpad ? pf::Color::black() : pf::Color::white());
        b->setTitleShadowColor(pf::Color::black(), pf::ControlState::Selected);
        b->setTitleShadowColor(pf::Color::black(), pf::ControlState::Selected | pf::ControlState::Highlighted);
    }
    const pf::Rect f = frame();
    // The width is the sum of the segments and the height is the first one's: three images of 100
    // by 40 give a control of 300 by 40.
    setFrame({f.origin, {x, buttons[0]->frame().size.height}});
    m_btn1 = buttons[0];
    m_btn2 = buttons[1];
    m_btn3 = buttons[2];
    for (auto& b : buttons) {
        // Together with multiple touch being off, this keeps two segments from being pressed at
        // once.
        b->setExclusiveTouch(true);
        addSubview(b);
    }
    setMultipleTouchEnabled(false);
}

// Selecting from code notifies the listeners just as a touch does, even when the index has not
// changed.
void Y4MediaSegmentedControl::setSelectedIndex(std::int32_t index) {
    m_selectedSegmentIndex = index;
    selectButton(index);
}

void Y4MediaSegmentedControl::btnPressed(const pf::Button& button) {
    selectButton(button.tag());
}

// An index outside 0 to 2 is still stored and announced, but the segments keep their look: after
// 1, a call with 5 leaves the second segment selected while selectedSegmentIndex() returns 5. The
// index is stored before the actions are sent so that listeners read the new value.
void Y4MediaSegmentedControl::selectButton(std::int32_t index) {
    m_selectedSegmentIndex = index;
    if (index >= 0 && index <= 2) {
        const std::shared_ptr<pf::Button> buttons[] = {m_btn1, m_btn2, m_btn3};
        for (int i = 0; i < 3; ++i)
            if (buttons[i])
                buttons[i]->setSelected(i == index);
    }
    sendActionsForControlEvents(pf::ControlEvent::ValueChanged);
}

// The fraction is cut off, not rounded, so 1.9 selects index 1. The number has to fit a 32-bit
// integer.
void Y4MediaSegmentedControl::doHighlight(double number) {
    selectButton(std::int32_t(number));
}
