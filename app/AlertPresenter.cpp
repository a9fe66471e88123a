/*
 * Shows an alert as a view tree laid over the key window and takes it down again.
 * installAlertPresenter gives the platform present and dismiss as a pair, and the two share one
 * table: present files the cover under the alert's address, and dismiss looks it up by that
 * address.
 */
#include "app/AlertPresenter.h"

#include <map>
#include <memory>

#include "Platform/Graphics/Font.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Window.h"

namespace corvo {

namespace {
std::map<const pf::AlertView*, std::shared_ptr<pf::View>>& covers() {
    static std::map<const pf::AlertView*, std::shared_ptr<pf::View>> m;
    return m;
}

void present(const std::shared_ptr<pf::AlertView>& alert) {
    auto window = pf::Application::shared().keyWindow();
    // With no key window nothing is drawn or filed, so a later dismiss of this alert finds no
    // entry and returns.
    if (!window)
        return;
    const pf::Rect b = window->bounds();
    auto cover = pf::View::make<pf::View>(b);
    cover->setBackgroundColor(pf::Color::black(0.4));
    const double w = 420, h = 260;
    auto card = pf::View::make<pf::View>(pf::Rect((b.width() - w) / 2, (b.height() - h) / 2, w, h));
    card->setBackgroundColor(pf::Color::rgb(245, 245, 245));
    auto title = pf::View::make<pf::Label>(pf::Rect(16, 14, w - 32, 30));
    title->setText(alert->title());
    title->setFont(pf::Font::boldSystemFont(20));
    title->setTextAlignment(pf::TextAlignment::Center);
    card->addSubview(title);
    auto message = pf::View::make<pf::Label>(pf::Rect(16, 48, w - 32, h - 48 - 64));
    message->setText(alert->message());
    message->setFont(pf::Font::systemFont(16));
    message->setNumberOfLines(0);
    message->setTextAlignment(pf::TextAlignment::Center);
    card->addSubview(message);
    const auto& titles = alert->buttonTitles();
    // Two buttons get (420 - 16) / 2 = 202 points each, at x 8 and 210, so the row ends at 412, 8
    // short of the card's edge.
    const double bw = titles.empty() ? 0 : (w - 16) / double(titles.size());
    // The table owns the cover and the handlers live in its buttons, so a strong capture would
    // keep the alert alive while its cover is up.
    std::weak_ptr<pf::AlertView> weak = alert;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        auto button = pf::Button::custom(pf::Rect(8 + bw * double(i), h - 56, bw, 48));
        button->setTitle(titles[i]);
        button->setTitleColor(pf::Color::rgb(20, 110, 230));
        button->titleLabel()->setFont(pf::Font::boldSystemFont(18));
        const int index = int(i);
        button->addTarget(button.get(), pf::ControlEvent::TouchUpInside, [weak, index] {
            if (auto a = weak.lock())
                a->dismissWithClickedButtonIndex(index, true);
        });
        card->addSubview(button);
    }
    cover->addSubview(card);
    window->addSubview(cover);
    covers()[alert.get()] = cover;
}

void dismiss(const pf::AlertView& alert) {
    auto it = covers().find(&alert);
    if (it == covers().end())
        return;
    // Detach first: the erase makes the iterator invalid.
    it->second->removeFromSuperview();
    covers().erase(it);
}
} // namespace

void installAlertPresenter() {
    pf::AlertView::setPresenter({present, dismiss});
}

} // namespace corvo
