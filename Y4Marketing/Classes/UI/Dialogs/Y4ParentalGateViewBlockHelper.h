#pragma once
// Runs the parental gate on the key-window overlay and answers with one of two blocks. The helper
// keeps itself alive from showParentalGate until the gate has ended, so a caller need not hold it.
// Main thread only.
#include <functional>
#include <memory>

#include "Y4Marketing/Classes/UI/Dialogs/Y4ParentalGateView.h"

class Y4KeyOverlayView;

class Y4ParentalGateViewBlockHelper : public Y4ParentalGateViewDelegate,
                                      public std::enable_shared_from_this<Y4ParentalGateViewBlockHelper> {
public:
    static std::shared_ptr<Y4ParentalGateViewBlockHelper> init();
    ~Y4ParentalGateViewBlockHelper() override;

    void showParentalGate();
    void gateWaySuccess() override { parentalCheckDone(true); }
    void gateWayFailiure() override { parentalCheckDone(false); }
    void parentalCheckDone(bool passed);

    const std::shared_ptr<Y4KeyOverlayView>& popUp() const { return m_popUp; }
    void setPopUp(std::shared_ptr<Y4KeyOverlayView> popUp) { m_popUp = std::move(popUp); }
    void setOnConfirmBlock(std::function<void()> block) { m_onConfirmBlock = std::move(block); }
    void setOnCancelBlock(std::function<void()> block) { m_onCancelBlock = std::move(block); }
    const std::function<void()>& onConfirmBlock() const { return m_onConfirmBlock; }
    const std::function<void()>& onCancelBlock() const { return m_onCancelBlock; }

private:
    std::shared_ptr<Y4ParentalGateViewBlockHelper> m_self; // held while the check runs
    std::shared_ptr<Y4KeyOverlayView> m_popUp;
    std::function<void()> m_onConfirmBlock;
    std::function<void()> m_onCancelBlock;
};
