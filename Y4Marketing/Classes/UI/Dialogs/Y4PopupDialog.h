#pragma once
// The base of the app's own modal questions: showing puts the dialog centred on a new overlay of
// the key window with the 0.4 s slide-up (the screen dims), and a chosen button is reported to
// the owner, index 0 for the first, before the dialog closes. A shown dialog is kept by the
// window it shows in (the window holds the overlay, the overlay its dialog), so owners may let go
// of it at once; the dialog only points back at its overlay. Main thread only.
#include <cstdint>
#include <memory>

#include "Platform/UI/View.h"
#include "Y4Marketing/Classes/UI/Y4KeyOverlayView.h"

class Y4PopupDialog;

// The owner's answer; every operation is optional.
class Y4PopupDialogDelegate {
public:
    virtual ~Y4PopupDialogDelegate() = default;
    virtual void dialogButtonWithIndexSelected(Y4PopupDialog& /*dialog*/, std::int32_t /*index*/) {}
};

class Y4PopupDialog : public pf::View {
protected:
    friend class pf::View;
    Y4PopupDialog() = default;
    explicit Y4PopupDialog(const pf::Rect& frame) : pf::View(frame) {}

public:
    ~Y4PopupDialog() override;

    // Owners are not kept alive by their dialogs.
    std::shared_ptr<Y4PopupDialogDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<Y4PopupDialogDelegate> d) { m_delegate = std::move(d); }
    // The overlay carrying the dialog while it is shown.
    std::shared_ptr<Y4KeyOverlayView> popup() const { return m_popup.lock(); }
    void setPopup(const std::shared_ptr<Y4KeyOverlayView>& p) { m_popup = p; }

    // Subclasses lay themselves out first, then call this.
    virtual void showDialog();
    // Removes the overlay, and the dialog with it, from the window at once.
    void closeDialog();
    // Tells the owner, then closes, whether or not the owner answered.
    void buttonWithIndexSelected(std::int32_t index);
    bool isShown() const { return m_shown; }

private:
    std::weak_ptr<Y4PopupDialogDelegate> m_delegate;
    std::weak_ptr<Y4KeyOverlayView> m_popup;
    bool m_shown = false;
};
