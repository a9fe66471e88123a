/*
 * Builds a message box from three layers, in this order: optional background, label, transparent
 * button. The button comes last so that it lies on top and receives every tap, which goes to
 * closeMe and from there to the delegate.
 */
#include "Y4Marketing/Classes/UI/Dialogs/Y4TapAlertView.h"

#include <cmath>

#include "Platform/Core/Device.h"
#include "Platform/UI/ImageView.h"

Y4TapAlertView::~Y4TapAlertView() {
    m_tagObject.reset();
}

std::shared_ptr<Y4TapAlertView> Y4TapAlertView::initWithFrameWithMessageWithBackImageWithTextColorWithTextOffset(
    const pf::Rect& frame, const std::string& message, const std::shared_ptr<pf::Image>& backImage,
    std::optional<pf::Color> textColor, pf::Point textOffset) {
    auto alert = pf::View::make<Y4TapAlertView>(frame);
    pf::Rect base = frame;
    if (backImage) {
        auto background = pf::View::make<pf::ImageView>(backImage);
        // Subviews are placed in the alert's own coordinates, so the centring uses only the
        // frame's size and not its origin.
        centerViewForFrame(*background, frame);
        alert->addSubview(background);
        base = background->frame();
    }
    const double size = pf::Device::isPad() ? 30 : 15;
    auto label = pf::View::make<pf::Label>(
        pf::Rect(base.x(), base.y(), std::round(base.width() * 0.9), std::round(base.height() * 0.9)));
    label->setText(message);
    label->setTextAlignment(pf::TextAlignment::Center);
    label->setFont(pf::Font::boldSystemFont(size));
    label->setAdjustsFontSizeToFitWidth(true);
    // Sets the smallest text at 8 points on both devices: 8 / 15 is about 0.53 of the phone's
    // font, 8 / 30 about 0.27 of the tablet's.
    label->setMinimumScaleFactor(8 / size);
    label->setBackgroundColor(pf::Color::clear());
    label->setTextColor(textColor.value_or(pf::Color::white()));
    label->setNumberOfLines(3);
    label->setLineBreakMode(pf::LineBreakMode::WordWrap);
    centerViewForFrame(*label, frame);
    label->setFrame(label->frame().offsetBy(textOffset.x, textOffset.y));
    alert->addSubview(label);
    alert->m_label = label;

    // Over the alert's own bounds, so that a tap anywhere on it closes it wherever it stands.
    auto button = pf::Button::custom({0, 0, frame.width(), frame.height()});
    // The alert owns the button and the button its action; a strong pointer here would keep the
    // alert alive for good.
    std::weak_ptr<pf::View> weak = alert;
    button->addTarget(alert.get(), pf::ControlEvent::TouchUpInside, [weak] {
        if (auto self = std::static_pointer_cast<Y4TapAlertView>(weak.lock()))
            self->closeMe();
    });
    alert->addSubview(button);
    alert->m_button = button;
    return alert;
}

void Y4TapAlertView::centerViewForFrame(pf::View& view, const pf::Rect& frame) {
    const pf::Rect f = view.frame();
    view.setFrame({std::round((frame.width() - f.width()) / 2), std::round((frame.height() - f.height()) / 2),
                   f.width(), f.height()});
}

void Y4TapAlertView::closeMe() {
    // Leaving the superview may drop the last owner, yet the delegate still receives this object.
    auto keep = shared_from_this();
    removeFromSuperview();
    if (auto d = delegate())
        d->tapAlertViewDidClose(*this);
}
