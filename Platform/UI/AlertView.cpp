/*
 * Keeps the shown alerts in one shared list and passes showing and dismissal on to a presenter, if
 * one is installed. An alert enters the list in show() and leaves it in
 * dismissWithClickedButtonIndex(), which then informs the presenter and after it the delegate.
 * m_visible mirrors membership of the list.
 */
#include "Platform/UI/AlertView.h"

#include <algorithm>

namespace pf {

namespace {
std::vector<std::shared_ptr<AlertView>>& shown() {
    static std::vector<std::shared_ptr<AlertView>> list; // main thread only
    return list;
}

AlertView::Presenter& presenter() {
    static AlertView::Presenter p;
    return p;
}
} // namespace

std::shared_ptr<AlertView> AlertView::make(std::string title, std::string message,
                                           std::weak_ptr<AlertViewDelegate> delegate,
                                           std::vector<std::string> buttonTitles) {
    // std::make_shared cannot reach the private constructor.
    std::shared_ptr<AlertView> alert(new AlertView());
    alert->m_title = std::move(title);
    alert->m_message = std::move(message);
    alert->m_delegate = std::move(delegate);
    alert->m_buttons = std::move(buttonTitles);
    return alert;
}

void AlertView::show() {
    if (m_visible)
        return;
    m_visible = true;
    shown().push_back(shared_from_this());
    if (presenter().present)
        presenter().present(shared_from_this());
}

void AlertView::setPresenter(Presenter p) {
    presenter() = std::move(p);
}

void AlertView::dismissWithClickedButtonIndex(int buttonIndex, bool) {
    if (!m_visible || buttonIndex < 0 || buttonIndex >= static_cast<int>(m_buttons.size()))
        return;
    // Flag and list are settled before the callbacks, so the delegate can show this alert again
    // from inside its own.
    m_visible = false;
    auto self = shared_from_this(); // the list may hold the last reference
    auto& list = shown();
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
    if (presenter().dismiss)
        presenter().dismiss(*this);
    if (auto d = m_delegate.lock())
        d->alertViewDidDismissWithButtonIndex(*this, buttonIndex);
}

std::vector<std::shared_ptr<AlertView>> AlertView::visibleAlerts() {
    return shown();
}

void AlertView::resetForTests() {
    // Lets an alert still held elsewhere be shown again; neither presenter nor delegate is told.
    for (auto& a : shown())
        a->m_visible = false;
    shown().clear();
}

} // namespace pf
