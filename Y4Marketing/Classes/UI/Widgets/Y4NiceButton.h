#pragma once
// Factories of the app's skinned buttons (with an icon, with a big icon over a title, with a
// stretchable background) and of underlined link buttons. Each answers a new custom button that
// the caller adds to its view. Class operations; main thread.
#include <memory>
#include <string>

#include "Platform/Graphics/Font.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"

class Y4NiceButton {
public:
    // Dark red, the link buttons' default colour.
    static pf::Color linkColor() { return pf::Color::rgb(107, 17, 17); }

    static std::shared_ptr<pf::Button> buttonWithTextAndIconAtPoint(const std::string& title,
                                                                    const std::string& iconName, pf::Point point);
    static std::shared_ptr<pf::Button> buttonWithTextAndBigIcon(const std::string& title, const std::string& imageName);
    static std::shared_ptr<pf::Button> buttonWithExpandableTextAndFrame(const std::string& title,
                                                                        const pf::Rect& frame);
    static std::shared_ptr<pf::Button> buttonLinkWithExpandableTextAndFrame(const std::string& title,
                                                                            const pf::Rect& frame);
    static std::shared_ptr<pf::Button>
    buttonLinkWithExpandableTextAndFrameAndTextColor(const std::string& title, const pf::Rect& frame, pf::Color color);
    static std::shared_ptr<pf::Button> buttonLinkWithExpandableTextAndFrameAndTextColorAndFont(const std::string& title,
                                                                                               const pf::Rect& frame,
                                                                                               pf::Color color,
                                                                                               const pf::Font& font);
    // Puts a 1-point line of the text colour under the label's text; answers the label.
    static std::shared_ptr<pf::Label> setLabelUnderline(const std::shared_ptr<pf::Label>& label);
};
