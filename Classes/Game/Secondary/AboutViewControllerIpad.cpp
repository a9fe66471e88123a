/*
 * Builds the screen once the view has loaded: a full-size image view at the back and a read-only
 * text view above it, both clear so that the black root shows through. Closing is left to the
 * delegate.
 */
#include "Classes/Game/Secondary/AboutViewControllerIpad.h"

#include "Classes/Game/MurrelViewController.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/TextView.h"

void AboutViewControllerIpad::viewDidLoad() {
    pf::ViewController::viewDidLoad();
    auto root = view();
    root->setOpaque(true);
    root->setBackgroundColor(pf::Color::black());
    const pf::Rect b = root->bounds();
    m_imgView = pf::View::make<pf::ImageView>();
    m_imgView->setFrame(b);
    m_imgView->setBackgroundColor(pf::Color::clear());
    m_imgView->setOpaque(false);
    root->addSubview(m_imgView);
    // The margin is 40 on each side, so width and height each lose 80: a 768 by 1024 root gives a
    // 688 by 944 text.
    m_aboutText = pf::View::make<pf::TextView>(pf::Rect(40, 40, b.width() - 80, b.height() - 80));
    m_aboutText->setEditable(false);
    m_aboutText->setBackgroundColor(pf::Color::clear());
    m_aboutText->setTextColor(pf::Color::white());
    m_aboutText->setText(MurrelViewController::getAboutText());
    root->addSubview(m_aboutText);
}

void AboutViewControllerIpad::touchesEnded(const pf::TouchSet&, const pf::Event*) {
    closeAbout();
}

void AboutViewControllerIpad::closeAbout() {
    // The delegate is held weakly, so once it is gone this does nothing.
    if (auto d = m_delegate.lock())
        d->closeAbout();
}

void AboutViewControllerIpad::openAboutUrl() {
    pf::Application::shared().openURL(kMakerWebsite);
}
