#include "Y4Marketing/Classes/UI/Dialogs/Y4PopupDialog.h"

Y4PopupDialog::~Y4PopupDialog() = default;

void Y4PopupDialog::showDialog() {
    auto popup = Y4KeyOverlayView::initAndAddToKeyWindow();
    m_popup = popup;
    m_shown = true;
    popup->addSubviewAndCenterItWithSlideUpAnimationOnDone(shared_from_this(), [] {});
}

void Y4PopupDialog::closeDialog() {
    auto keep = shared_from_this();
    m_shown = false;
    // The overlay holds the dialog as its subview; taking it off the window lets both go.
    if (auto popup = m_popup.lock())
        popup->removeFromSuperview();
    m_popup.reset();
}

void Y4PopupDialog::buttonWithIndexSelected(std::int32_t index) {
    auto keep = shared_from_this();
    if (auto d = delegate())
        d->dialogButtonWithIndexSelected(*this, index);
    closeDialog();
}
