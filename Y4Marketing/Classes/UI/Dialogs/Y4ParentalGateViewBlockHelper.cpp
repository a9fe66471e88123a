/*
 * Shows the parental gate on a key-window overlay and turns its result into one of two stored
 * blocks. The gate reaches this object only through a weak delegate, so the object holds itself
 * until parentalCheckDone has removed the overlay and run the block.
 */
#include "Y4Marketing/Classes/UI/Dialogs/Y4ParentalGateViewBlockHelper.h"

#include "Platform/Core/RunLoop.h"
#include "Y4Marketing/Classes/UI/Y4KeyOverlayView.h"

std::shared_ptr<Y4ParentalGateViewBlockHelper> Y4ParentalGateViewBlockHelper::init() {
    auto helper = std::make_shared<Y4ParentalGateViewBlockHelper>();
    // A reference to itself, set here and dropped by parentalCheckDone.
    helper->m_self = helper;
    return helper;
}

Y4ParentalGateViewBlockHelper::~Y4ParentalGateViewBlockHelper() {
    m_popUp.reset();
    m_onConfirmBlock = nullptr;
    m_onCancelBlock = nullptr;
}

void Y4ParentalGateViewBlockHelper::showParentalGate() {
    auto gate =
        Y4ParentalGateView::makeFullScreen(std::static_pointer_cast<Y4ParentalGateViewDelegate>(shared_from_this()));
    m_popUp = Y4KeyOverlayView::initAndAddToKeyWindow();
    m_popUp->addSubviewAndCenterItWithSlideUpAnimationOnDone(gate, [] {});
}

void Y4ParentalGateViewBlockHelper::parentalCheckDone(bool passed) {
    // The gate calling in may be the last holder: stay until this turn of the run loop is over.
    auto self = shared_from_this();
    pf::RunLoop::main().post([self] {});
    if (m_popUp) {
        m_popUp->removeFromSuperview();
        m_popUp.reset();
    }
    // Both blocks leave the fields before either runs, so a second call finds nothing to run.
    auto block = passed ? std::move(m_onConfirmBlock) : std::move(m_onCancelBlock);
    m_onConfirmBlock = nullptr;
    m_onCancelBlock = nullptr;
    if (block)
        block();
    m_self.reset();
}
