/*
 * Lays out a 200 by 80 banner, the title across the top 40 points and two 100-wide buttons side by
 * side below it, and wires each button to the view itself.
 */
#include "Classes/Sharing/Media/MediaGalleryAlertView.h"

#include "Platform/Core/LocalizedStrings.h"
#include "Platform/UI/Application.h"

std::shared_ptr<MediaGalleryAlertView>
MediaGalleryAlertView::initWithTitleUrlDelegate(const std::string& title, const std::string& url,
                                                std::weak_ptr<MediaGalleryAlertViewDelegate> delegate) {
    auto view = pf::View::make<MediaGalleryAlertView>(pf::Rect{150, 10, 200, 80});
    view->m_url = url;
    view->m_delegate = std::move(delegate);
    view->m_label = pf::View::make<pf::Label>(pf::Rect{0, 0, 200, 40});
    view->m_label->setText(title);
    view->m_label->setTextColor(pf::Color::rgb(255, 255, 255));
    view->m_label->setTextAlignment(pf::TextAlignment::Center);
    view->addSubview(view->m_label);
    // The buttons belong to the view, so their actions take a plain pointer; a shared one would
    // make the view own itself through its own buttons and never be freed.
    auto* raw = view.get();
    // Standard buttons: the system's blue title on no background.
    view->m_yes = pf::View::make<pf::Button>(pf::Rect{0, 40, 100, 40});
    view->m_yes->setTitleColor(pf::Color::rgb(0, 122, 255));
    view->m_yes->setTitle(pf::localizedString("YES"));
    view->m_yes->addTarget(raw, pf::ControlEvent::TouchUpInside, [raw] { raw->openURL(); });
    view->addSubview(view->m_yes);
    view->m_no = pf::View::make<pf::Button>(pf::Rect{100, 40, 100, 40});
    view->m_no->setTitleColor(pf::Color::rgb(0, 122, 255));
    view->m_no->setTitle(pf::localizedString("NO"));
    // The delegate is locked at the tap, so once it is gone NO does nothing.
    view->m_no->addTarget(raw, pf::ControlEvent::TouchUpInside, [raw] {
        if (auto d = raw->m_delegate.lock())
            d->closeMediaGalleryAlertView();
    });
    view->addSubview(view->m_no);
    return view;
}

void MediaGalleryAlertView::openURL() {
    pf::Application::shared().openURL(m_url);
}
