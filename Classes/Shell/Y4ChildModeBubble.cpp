/*
 * Shows the child-mode switch in a bubble and lets a move of it take effect only through the
 * parental gate. The app's child mode, held by the shell host, is the truth: the switch runs ahead
 * of it while the gate is open, then success writes the switch's value to the host and failure
 * flips the switch back. m_doNotShowParental prevents a second gate meanwhile, and m_loadingGW and
 * the overlay hold off closing.
 */
#include "Classes/Shell/Y4ChildModeBubble.h"

#include <cmath>
#include <cstdlib>

#include "Platform/Core/Device.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/NumberText.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Switch.h"
#include "Y4Marketing/Classes/Events/Y4CatAnalitics.h"
#include "Y4Marketing/Classes/UI/Widgets/Y4Label.h"
#include "Y4Marketing/Classes/UI/Y4KeyOverlayView.h"
#include "Y4Marketing/Classes/UI/Y4ShellHost.h"

namespace {

// Without an installed host child mode counts as off.
bool childModeBubbleAppChildMode() {
    auto host = Y4ShellHost::installed();
    return host && host->childMode();
}

} // namespace

std::shared_ptr<Y4ChildModeBubble>
Y4ChildModeBubble::initWithDelegate(std::weak_ptr<Y4ChildModeBubbleDelegate> delegate) {
    auto bubble = pf::View::make<Y4ChildModeBubble>();
    bubble->m_delegate = std::move(delegate);
    bubble->build();
    return bubble;
}

void Y4ChildModeBubble::build() {
    const bool pad = pf::Device::isPad();
    // Systems before 5.0 draw the switch wider, so the bubble grows to keep it inside.
    std::size_t used = 0;
    // A version text that yields no number counts as 0 and so gets the extra 10 as well.
    const double extraWidth = pf::doubleFromText(pf::Device::current().systemVersion, &used).value_or(0) < 5.0 ? 10 : 0;
    auto image = pf::Image::named(pad ? "childlock_bubble_ipad.png" : "childlock_bubble.png");
    const pf::Size is = image ? image->size() : pf::Size{0, 0};
    auto holder = pf::View::make<pf::Control>(pf::Rect(0, 0, is.width + extraWidth, is.height));
    auto imageView = pf::View::make<pf::ImageView>(image);
    imageView->setFrame(pf::Rect(0, 0, is.width + extraWidth, is.height));
    holder->addSubview(imageView);
    setFrame(pf::Rect(0, 0, imageView->frame().width(), imageView->frame().height()));

    const double margin = pad ? 30 : 10;
    m_switch = pf::View::make<pf::Switch>();
    const pf::Size ss = m_switch->frame().size;
    // Leaves the margin free on the right: with an image 200 wide, a switch 50 wide, margin 10 and
    // no extra width, x is 140. Truncating keeps the switch on whole points.
    m_switch->setFrame(pf::Rect(std::trunc(extraWidth + is.width - ss.width - margin),
                                std::trunc((is.height - ss.height) / 2), ss.width, ss.height));
    m_actions += m_switch->addAction(pf::ControlEvent::ValueChanged, [this] { childModeChanged(); });
    m_switch->setOn(childModeBubbleAppChildMode(), false);

    const double y = pad ? 14 : 7;
    auto label = pf::View::make<Y4Label>(
        pf::Rect(margin, y, imageView->frame().width() - ss.width - 3 * margin, is.height - 2 * y));
    label->setBackgroundColor(pf::Color::clear());
    label->setTextColor(pf::Color::white());
    label->setShadowColor(pf::Color::black());
    label->setShadowOffset(pad ? pf::Size{2, 2} : pf::Size{1, 1});
    label->setTextAlignment(pf::TextAlignment::Left);
    label->setLineBreakMode(pf::LineBreakMode::WordWrap);
    label->setNumberOfLines(0);
    label->setFont(pf::Font::boldSystemFont(pad ? 28 : 17));
    label->setText(pf::localizedString("Child Mode"));
    label->adjustFontSizeToFit();
    holder->addSubview(label);
    holder->addSubview(m_switch);
    addSubview(holder);
}

void Y4ChildModeBubble::childModeChanged() {
    // Raised only when a gate is really coming: a move that shows none would leave the bubble
    // refusing to close for good.
    if (m_switch->isOn() == childModeBubbleAppChildMode() || m_doNotShowParental)
        return;
    m_loadingGW = true;
    m_doNotShowParental = true;
    // The aliasing pointer shares ownership of the bubble but points at its gate-delegate base,
    // the type the gate takes.
    auto gate = Y4ParentalGateView::makeFullScreen(std::shared_ptr<Y4ParentalGateViewDelegate>(
        shared_from_this(), static_cast<Y4ParentalGateViewDelegate*>(this)));
    m_popUp = Y4KeyOverlayView::initAndAddToKeyWindow();
    auto loaded = m_lifetime.guard([this] { m_loadingGW = false; });
    m_popUp->addSubviewAndCenterItWithSlideUpAnimationOnDone(gate, [loaded]() mutable {
        // Runs once the slide-up has ended; until loaded() clears m_loadingGW, closeBubble does
        // nothing.
        Y4CatAnalitics::logY4EventWithEidAndGidAndIsOnDemand("dialog-enter", "dialog-grownups", true);
        loaded();
    });
    if (auto d = m_delegate.lock())
        d->pauseAnimations();
}

void Y4ChildModeBubble::gateWaySuccess() {
    // Removing the overlay or calling the delegate may release the last outside reference, and
    // members are still used afterwards.
    auto keepAlive = shared_from_this();
    if (m_switch->isOn() != childModeBubbleAppChildMode())
        if (auto host = Y4ShellHost::installed())
            host->setChildMode(m_switch->isOn());
    // Has to precede closeBubble below, which refuses while the overlay is still in a view.
    if (m_popUp)
        m_popUp->removeFromSuperview();
    m_doNotShowParental = false;
    if (auto d = m_delegate.lock())
        d->resumeAnimations();
    if (!m_switch->isOn())
        closeBubble();
}

void Y4ChildModeBubble::gateWayFailiure() {
    auto keepAlive = shared_from_this();
    // Flipping is enough to restore the app's value, as the switch has two states and they differ
    // here. A change event from this would stop at the equality check in childModeChanged.
    if (m_switch->isOn() != childModeBubbleAppChildMode())
        m_switch->setOn(!m_switch->isOn(), false);
    if (m_popUp)
        m_popUp->removeFromSuperview();
    m_doNotShowParental = false;
    if (auto d = m_delegate.lock())
        d->resumeAnimations();
}

void Y4ChildModeBubble::closeBubble() {
    if (m_loadingGW)
        return;
    if (m_popUp && m_popUp->superview())
        return;
    // Left set on purpose of the closing state: moving the switch from now on brings up no gate.
    m_doNotShowParental = true;
    if (auto d = m_delegate.lock())
        d->closeAboutBubble();
}
