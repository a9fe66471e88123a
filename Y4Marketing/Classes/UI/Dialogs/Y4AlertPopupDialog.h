#pragma once
// The skinned alert: a box drawn from the bundle's popup image with a title, a line under it, a
// subtitle and one or two buttons, all sized from the images (iPad art on a tablet). Its fonts
// shrink to fit. The child-mode question (view tag 34) reports "dialog-enter" and "dialog-exit".
// Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Subscription.h"
#include "Platform/Graphics/Font.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ResizableImageView.h"
#include "Y4Marketing/Classes/UI/Dialogs/Y4PopupDialog.h"
#include "Y4Marketing/Classes/UI/Widgets/Y4Label.h"

class Y4AlertPopupDialog : public Y4PopupDialog {
public:
    static constexpr int kChildModeTag = 34;

    // initWithTitle:andSubtitle: (title may be absent).
protected:
    friend class pf::View;
    Y4AlertPopupDialog(std::optional<std::string> title, std::string subtitle);

public:
    const pf::Font& titleFont() const { return m_titleFont; }
    void setTitleFont(const pf::Font& f) { m_titleFont = f; }
    const pf::Font& textFont() const { return m_textFont; }
    void setTextFont(const pf::Font& f) { m_textFont = f; }
    const std::optional<std::string>& title() const { return m_title; }
    void setTitle(std::optional<std::string> t) { m_title = std::move(t); }
    const std::string& subtitle() const { return m_subtitle; }
    void setSubtitle(std::string s) { m_subtitle = std::move(s); }
    pf::Color buttonColor() const { return m_buttonColor; }
    void setButtonColor(pf::Color c) { m_buttonColor = c; }
    pf::Color textColor() const { return m_textColor; }
    void setTextColor(pf::Color c) { m_textColor = c; }
    const std::vector<std::string>& buttons() const { return m_buttons; }
    void setButtons(std::vector<std::string> b) { m_buttons = std::move(b); }

    // Lays the alert out, reports it, shows it. Needs at least one button title
    // (std::logic_error otherwise).
    void showDialog() override;
    void btn1Pressed();
    void btn2Pressed();

    // The parts made by showDialog (null before, or when not made).
    std::shared_ptr<pf::ResizableImageView> backgroundView() const { return m_background; }
    std::shared_ptr<Y4Label> titleLabel() const { return m_titleLabel; }
    std::shared_ptr<pf::ResizableImageView> separatorView() const { return m_separator; }
    std::shared_ptr<Y4Label> subtitleLabel() const { return m_subtitleLabel; }
    std::shared_ptr<pf::Button> button1() const { return m_button1; }
    std::shared_ptr<pf::Button> button2() const { return m_button2; }

private:
    std::shared_ptr<pf::Button> makeButton(const std::shared_ptr<pf::Image>& image, const pf::Rect& frame,
                                           const std::string& title, const pf::Font& font);
    void reportExit(const char* answer);

    pf::Font m_titleFont;
    pf::Font m_textFont;
    std::optional<std::string> m_title;
    std::string m_subtitle;
    pf::Color m_buttonColor = pf::Color::white();
    pf::Color m_textColor = pf::Color::rgb(50, 50, 50);
    std::vector<std::string> m_buttons;

    std::shared_ptr<pf::ResizableImageView> m_background;
    std::shared_ptr<Y4Label> m_titleLabel;
    std::shared_ptr<pf::ResizableImageView> m_separator;
    std::shared_ptr<Y4Label> m_subtitleLabel;
    std::shared_ptr<pf::Button> m_button1;
    std::shared_ptr<pf::Button> m_button2;
    pf::Subscriptions m_actions;
};
