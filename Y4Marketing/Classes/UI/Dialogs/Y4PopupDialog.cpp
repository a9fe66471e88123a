#include "Y4Marketing/Classes/UI/Dialogs/Y4PopupDialog.h"

Y4PopupDialog::~Y4PopupDialog() = default;

void Y4PopupDialog::showDialog() {
    m_selfHold = shared_from_this();
    m_popup = Y4KeyOverlayView::initAndAddToKeyWindow();
    m_popup->addSubviewAndCenterItWithSlideUpAnimationOnDone(shared_from_this(), [] {});
}

void Y4PopupDialog::closeDialog() {
    auto keep = shared_from_this();
    m_selfHold.reset();
    if (m_popup) {
        m_popup->removeFromSuperview();
        // The overlay holds the dialog as its subview; dropping it here lets both go.
        m_popup.reset();
    }
}

void Y4PopupDialog::buttonWithIndexSelected(std::int32_t index) {
    auto keep = shared_from_this();
    if (auto d = delegate())
        d->dialogButtonWithIndexSelected(*this, index);
    closeDialog();
}
