/*
 * Wraps a parental gate in a full-screen control and turns the gate's verdict into one of two
 * callbacks. The factories fill the fields and call positionInFrame, which builds the gate with
 * this control as its delegate. The gate's answer then reaches close, which runs the matching
 * block. Callers set the blocks on the returned control, before the user can answer.
 */
#include "Y4Marketing/Classes/UI/Dialogs/Y4ChildModeInstructionsControl.h"

#include "Platform/Core/Device.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Graphics/Image.h"
#include "Y4Marketing/Classes/UI/Y4CatUtils.h"

std::shared_ptr<Y4ChildModeInstructionsControl> Y4ChildModeInstructionsControl::initWithUniversalSettings() {
    auto image = pf::Image::named(pf::Device::isPad() ? "childmode_instructions_BKkin_ipad.png"
                                                      : "childmode_instructions_BKkin.png");
    return initWithCornerImageAndText(std::move(image), pf::localizedString("Want to proceed?") + "\n" +
                                                            pf::localizedString("Switch this to ON:"));
}

std::shared_ptr<Y4ChildModeInstructionsControl>
Y4ChildModeInstructionsControl::initWithCornerImageAndText(std::shared_ptr<pf::Image> image, std::string text) {
    auto control = pf::View::make<Y4ChildModeInstructionsControl>();
    control->m_cornerImage = std::move(image);
    control->m_switchText = std::move(text);
    control->positionInFrame();
    return control;
}

std::shared_ptr<Y4ChildModeInstructionsControl>
Y4ChildModeInstructionsControl::initWithCornerImageAndTextAndFrame(std::shared_ptr<pf::Image> image, std::string text,
                                                                   const pf::Rect& frame) {
    auto control = pf::View::make<Y4ChildModeInstructionsControl>();
    control->setFrame(frame);
    control->m_cornerImage = std::move(image);
    control->m_switchText = std::move(text);
    control->positionInFrame();
    return control;
}

void Y4ChildModeInstructionsControl::positionInFrame() {
    setFrame(pf::Rect(0, 0, Y4CatUtils::realScreenWidth(), Y4CatUtils::realScreenHeight()));
    // Shares the control's ownership count while pointing at its delegate base. The gate holds it
    // weakly, so the two do not keep each other alive. A shared pointer must already own the
    // control here.
    m_gate = Y4ParentalGateView::makeFullScreen(std::shared_ptr<Y4ParentalGateViewDelegate>(
        shared_from_this(), static_cast<Y4ParentalGateViewDelegate*>(this)));
    addSubview(m_gate);
}

void Y4ChildModeInstructionsControl::close(bool confirmed) {
    // A block usually removes the control; it must live to the end of this call.
    auto keepAlive = shared_from_this();
    auto block = confirmed ? m_onConfirmBlock : m_onCancelBlock;
    if (block)
        block();
    // Both are dropped once the chosen block returns, so a later close runs nothing, and a block
    // set from inside the running one is dropped too.
    m_onConfirmBlock = nullptr;
    m_onCancelBlock = nullptr;
}

void Y4ChildModeInstructionsControl::gateWayFailiureWithGate(Y4ParentalGateView& gate) {
    // Copied first so that the cancel block can already read it.
    m_numbersDidNotMatch = gate.numbersDidNotMatch();
    onCancel();
}
