#pragma once
// A full-screen control holding a parental gate, for a link that would leave the app while child mode
// is on: a right answer runs the confirm block, a failure the cancel block (numbersDidNotMatch tells a
// wrong answer from a closed gate). It answers once; the blocks remove it. Held by its superview;
// main thread only.
#include <functional>
#include <memory>
#include <string>

#include "Platform/UI/Control.h"
#include "Y4Marketing/Classes/UI/Dialogs/Y4ParentalGateView.h"

namespace pf {
class Image;
}

class Y4ChildModeInstructionsControl : public pf::Control, public Y4ParentalGateViewDelegate {
protected:
    friend class pf::View;
    Y4ChildModeInstructionsControl() = default;

public:
    // The image and text the control keeps (for the platform's looks), then the gate at full size.
    static std::shared_ptr<Y4ChildModeInstructionsControl> initWithUniversalSettings();
    static std::shared_ptr<Y4ChildModeInstructionsControl> initWithCornerImageAndText(std::shared_ptr<pf::Image> image,
                                                                                      std::string text);
    // Starts from the given rectangle; the control still takes the full screen, as the gate needs.
    static std::shared_ptr<Y4ChildModeInstructionsControl>
    initWithCornerImageAndTextAndFrame(std::shared_ptr<pf::Image> image, std::string text, const pf::Rect& frame);

    const std::function<void()>& onConfirmBlock() const { return m_onConfirmBlock; }
    void setOnConfirmBlock(std::function<void()> b) { m_onConfirmBlock = std::move(b); }
    const std::function<void()>& onCancelBlock() const { return m_onCancelBlock; }
    void setOnCancelBlock(std::function<void()> b) { m_onCancelBlock = std::move(b); }
    bool numbersDidNotMatch() const { return m_numbersDidNotMatch; }
    void setNumbersDidNotMatch(bool v) { m_numbersDidNotMatch = v; }
    const std::string& switchText() const { return m_switchText; }
    void setSwitchText(std::string v) { m_switchText = std::move(v); }
    const std::shared_ptr<pf::Image>& cornerImage() const { return m_cornerImage; }
    void setCornerImage(std::shared_ptr<pf::Image> v) { m_cornerImage = std::move(v); }
    const std::shared_ptr<Y4ParentalGateView>& gate() const { return m_gate; }

    void close(bool confirmed);
    void onConfirm() { close(true); }
    void onCancel() { close(false); }
    void positionInFrame();

    void gateWaySuccess() override { onConfirm(); }
    void gateWayFailiureWithGate(Y4ParentalGateView& gate) override;

private:
    std::function<void()> m_onConfirmBlock;
    std::function<void()> m_onCancelBlock;
    bool m_numbersDidNotMatch = false;
    std::shared_ptr<pf::Image> m_cornerImage;
    std::string m_switchText;
    std::shared_ptr<Y4ParentalGateView> m_gate;
};
