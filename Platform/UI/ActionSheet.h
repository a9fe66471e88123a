#pragma once
// A sheet of choices rising from the bottom of a view: an optional title over a column of
// buttons (a destructive one first, then the others, the cancel button last and set apart),
// in a light, black translucent or black opaque style, over a dimmed rest of the view. A
// chosen button tells the delegate and takes the sheet away. The host view owns the shown
// sheet (it is its subview); main thread only.
#include <memory>
#include <string>
#include <vector>

#include "Platform/Core/Subscription.h"
#include "Platform/UI/View.h"

namespace pf {

class ActionSheet;
class Button;
class Label;

// Told of the chosen button; not owned by the sheet.
class ActionSheetDelegate {
public:
    virtual ~ActionSheetDelegate() = default;
    // Both optional: a delegate overrides the ones it needs.
    virtual void actionSheetClickedButtonAtIndex(ActionSheet& /*sheet*/, int /*buttonIndex*/) {}
    virtual void actionSheetDidDismissWithButtonIndex(ActionSheet& /*sheet*/, int /*buttonIndex*/) {}
};

enum class ActionSheetStyle { Default, BlackTranslucent, BlackOpaque };

class ActionSheet : public View {
public:
    static constexpr double kAnimationDuration = 0.3;
    static constexpr double kButtonHeight = 44;
    static constexpr double kSpacing = 8;

protected:
    friend class View;
    // Empty titles leave out the title, the cancel and the destructive button.
    ActionSheet(std::string title, std::weak_ptr<ActionSheetDelegate> delegate, std::string cancelButtonTitle,
                std::string destructiveButtonTitle, std::vector<std::string> otherButtonTitles);

public:
    const std::string& title() const { return m_title; }
    int numberOfButtons() const { return int(m_titles.size()); }
    std::string buttonTitleAtIndex(int index) const;
    int cancelButtonIndex() const { return m_cancelIndex; }
    int destructiveButtonIndex() const { return m_destructiveIndex; }
    int firstOtherButtonIndex() const { return m_firstOtherIndex; }
    ActionSheetStyle actionSheetStyle() const { return m_style; }
    void setActionSheetStyle(ActionSheetStyle style);

    // Covers the view and raises the sheet from its bottom edge.
    void showInView(const std::shared_ptr<View>& view);
    bool isVisible() const { return m_visible; }
    // The button's effect: tells the delegate, then lowers the sheet and removes it. Nothing for
    // a sheet that is not shown or an index without a button.
    void dismissWithClickedButtonIndex(int buttonIndex, bool animated);
    // The panel that rises (its frame is in the sheet's coordinates).
    std::shared_ptr<View> panel() const { return m_panel; }
    std::shared_ptr<Button> buttonAtIndex(int index) const;

    void layoutSubviews() override;

private:
    void build();
    Color panelColor() const;

    std::string m_title;
    std::weak_ptr<ActionSheetDelegate> m_delegate;
    std::vector<std::string> m_titles;
    int m_cancelIndex = -1;
    int m_destructiveIndex = -1;
    int m_firstOtherIndex = -1;
    ActionSheetStyle m_style = ActionSheetStyle::Default;
    bool m_visible = false;
    std::shared_ptr<View> m_panel;
    std::shared_ptr<Label> m_titleLabel;
    std::vector<std::shared_ptr<Button>> m_buttons;
    Subscriptions m_actions;
};

} // namespace pf
