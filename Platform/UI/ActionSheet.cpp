/*
 * Builds a sheet of buttons as a view and runs its slide in and out. The constructor settles the
 * button order and indices once; build() turns titles and style into a fresh panel, and
 * layoutSubviews() stacks its contents and sizes it. A tap goes through
 * dismissWithClickedButtonIndex(), which tells the delegate at once and again after the sheet has
 * left its superview. m_visible gates both showing and dismissing, so one showing is answered at
 * most once.
 */
#include "Platform/UI/ActionSheet.h"

#include <algorithm>

#include "Platform/Core/RunLoop.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"

namespace pf {

ActionSheet::ActionSheet(std::string title, std::weak_ptr<ActionSheetDelegate> delegate, std::string cancelButtonTitle,
                         std::string destructiveButtonTitle, std::vector<std::string> otherButtonTitles)
    : m_title(std::move(title)), m_delegate(std::move(delegate)) {
    // Each index is the list's size just before the push, so it matches the button order; a kind
    // left out keeps -1. A destructive title, two others and a cancel title give destructive 0,
    // first other 1 and cancel 3.
    if (!destructiveButtonTitle.empty()) {
        m_destructiveIndex = int(m_titles.size());
        m_titles.push_back(std::move(destructiveButtonTitle));
    }
    if (!otherButtonTitles.empty())
        m_firstOtherIndex = int(m_titles.size());
    for (auto& t : otherButtonTitles)
        m_titles.push_back(std::move(t));
    if (!cancelButtonTitle.empty()) {
        m_cancelIndex = int(m_titles.size());
        m_titles.push_back(std::move(cancelButtonTitle));
    }
    setBackgroundColor(Color::black(0.4));
    build();
}

// An index without a button, such as the -1 of a left-out cancel button, gives an empty title.
std::string ActionSheet::buttonTitleAtIndex(int index) const {
    return index >= 0 && index < numberOfButtons() ? m_titles[std::size_t(index)] : std::string();
}

std::shared_ptr<Button> ActionSheet::buttonAtIndex(int index) const {
    return index >= 0 && index < int(m_buttons.size()) ? m_buttons[std::size_t(index)] : nullptr;
}

void ActionSheet::setActionSheetStyle(ActionSheetStyle style) {
    m_style = style;
    build();
}

Color ActionSheet::panelColor() const {
    switch (m_style) {
    case ActionSheetStyle::BlackTranslucent:
        return Color::black(0.8);
    case ActionSheetStyle::BlackOpaque:
        return Color::black();
    case ActionSheetStyle::Default:
        break;
    }
    return Color::rgb(235, 235, 240);
}

// Replaces the whole panel instead of restyling it, so a button fetched through buttonAtIndex()
// before a style change no longer belongs to the sheet.
void ActionSheet::build() {
    if (m_panel)
        m_panel->removeFromSuperview();
    m_buttons.clear();
    m_actions.cancelAll();
    const bool dark = m_style != ActionSheetStyle::Default;
    m_panel = View::make<View>();
    m_panel->setBackgroundColor(panelColor());
    if (!m_title.empty()) {
        m_titleLabel = View::make<Label>();
        m_titleLabel->setText(m_title);
        m_titleLabel->setFont(Font::systemFont(13));
        m_titleLabel->setTextAlignment(TextAlignment::Center);
        m_titleLabel->setNumberOfLines(0);
        m_titleLabel->setTextColor(dark ? Color::white(0.8) : Color::rgb(110, 110, 115));
        m_panel->addSubview(m_titleLabel);
    } else {
        m_titleLabel.reset();
    }
    for (int i = 0; i < numberOfButtons(); ++i) {
        auto button = Button::custom();
        button->setTitle(m_titles[std::size_t(i)]);
        const bool destructive = i == m_destructiveIndex, cancel = i == m_cancelIndex;
        Color text = dark ? Color::white() : Color::rgb(0, 122, 255);
        if (destructive)
            text = Color::rgb(255, 59, 48);
        button->setTitleColor(text);
        button->setTitleColor(text.withAlpha(0.5), ControlState::Highlighted);
        button->titleLabel()->setFont(cancel ? Font::boldSystemFont(20) : Font::systemFont(20));
        button->setBackgroundColor(dark ? Color::rgb(60, 60, 60, cancel ? 0.9 : 0.7) : Color::white());
        button->setCornerRadius(6);
        button->setClipsToBounds(true);
        // The handler holds a plain this: a shared pointer would close an ownership cycle from
        // sheet to button to handler and back.
        m_actions +=
            button->addAction(ControlEvent::TouchUpInside, [this, i] { dismissWithClickedButtonIndex(i, true); });
        m_buttons.push_back(button);
        m_panel->addSubview(button);
    }
    addSubview(m_panel);
    setNeedsLayout();
}

void ActionSheet::layoutSubviews() {
    const Rect b = bounds();
    const double w = b.width() - 2 * kSpacing;
    double y = kSpacing;
    if (m_titleLabel) {
        // At least half a button's height, 22; a text that needs 30 gets 38 with the spacing.
        const double h = std::max(kButtonHeight / 2, m_titleLabel->sizeThatFits({w, 0}).height + kSpacing);
        m_titleLabel->setFrame({kSpacing, y, w, h});
        y += h + kSpacing;
    }
    // y is the next free top edge and ends as the panel's height. Without a title, two buttons and
    // a cancel button sit at 8, 60 and 120, and the panel is 172 high.
    for (int i = 0; i < int(m_buttons.size()); ++i) {
        if (i == m_cancelIndex)
            y += kSpacing; // the cancel button stands apart
        m_buttons[std::size_t(i)]->setFrame({kSpacing, y, w, kButtonHeight});
        y += kButtonHeight + kSpacing;
    }
    // Rising or lowering animations move the panel; layout only places it when none runs.
    if (!m_panel->hasAnimations())
        m_panel->setFrame({0, b.height() - y, b.width(), y});
    else
        m_panel->setBounds({0, 0, b.width(), y});
}

void ActionSheet::showInView(const std::shared_ptr<View>& view) {
    if (!view || m_visible)
        return;
    m_visible = true;
    // Placing and laying out come before the animation, so the panel frame read below is its
    // resting place.
    View::performWithoutAnimation([&] {
        setFrame(view->bounds());
        view->addSubview(shared_from_this());
        layoutIfNeeded();
        setAlpha(0);
    });
    const Rect shown = m_panel->frame();
    // Starts one panel height lower, just under the sheet's bottom edge: in a sheet 480 high, a
    // panel of 172 rises from 480 to 308.
    View::performWithoutAnimation([&] { m_panel->setFrame(shown.offsetBy(0, shown.height())); });
    View::animate(kAnimationDuration, 0, AnimationOption::CurveEaseOut, [&] {
        setAlpha(1);
        m_panel->setFrame(shown);
    });
}

void ActionSheet::dismissWithClickedButtonIndex(int buttonIndex, bool animated) {
    if (!m_visible || buttonIndex < 0 || buttonIndex >= numberOfButtons())
        return;
    // Cleared before the delegate is called, so a dismissal made from inside the click callback
    // returns at once.
    m_visible = false;
    // Keeps the sheet alive until finish has run, as leaving the superview may drop the last other
    // reference.
    auto self = std::static_pointer_cast<ActionSheet>(shared_from_this());
    if (auto d = m_delegate.lock())
        d->actionSheetClickedButtonAtIndex(*this, buttonIndex);
    auto finish = [self, buttonIndex] {
        self->removeFromSuperview();
        View::performWithoutAnimation([&] { self->setAlpha(1); });
        if (auto d = self->m_delegate.lock())
            d->actionSheetDidDismissWithButtonIndex(*self, buttonIndex);
    };
    // Also taken when the click callback has already removed the sheet from its superview. The
    // finish is posted to the main run loop rather than called here.
    if (!animated || !superview()) {
        RunLoop::main().post(finish);
        return;
    }
    const Rect f = m_panel->frame();
    View::animate(
        kAnimationDuration, 0, AnimationOption::CurveEaseIn,
        [&] {
            setAlpha(0);
            m_panel->setFrame(f.offsetBy(0, f.height()));
        },
        [finish](bool) { finish(); });
}

} // namespace pf
