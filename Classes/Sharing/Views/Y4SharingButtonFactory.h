#pragma once
// Makes the buttons of the sharing screen: destination buttons with an icon at the left, the
// play button (upper-case title, stretched play image) and the editor's OK button. Class
// operations; main thread.
#include <memory>
#include <string>

#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/UI/Button.h"

class Y4SharingButtonFactory {
public:
    static std::shared_ptr<pf::Button> buttonWithTextAndIconName(const std::string& text, const std::string& iconName);
    static std::shared_ptr<pf::Button> playButtonWithTextAndIconName(const std::string& text,
                                                                     const std::string& iconName);
    static std::shared_ptr<pf::Button> buttonWithTextAndIconIsPlayIsSpecial(const std::string& text,
                                                                            const std::shared_ptr<pf::Image>& icon,
                                                                            bool isPlay, bool isSpecial);
    static std::shared_ptr<pf::Button> buttonWithTextIsPlayIsSpecial(const std::string& text, bool isPlay,
                                                                     bool isSpecial);
    static std::shared_ptr<pf::Button>
    buttonWithTextIsPlayIsSpecialAndFontAndBackgroundImageAndButtonSizeAndTitleEdgeInsets(
        const std::string& text, bool isPlay, bool isSpecial, const pf::Font& font,
        const std::shared_ptr<pf::Image>& backgroundImage, pf::Size buttonSize, pf::EdgeInsets titleInsets);
    // Outlines the title in the colour, the fill keeping the title's colour: a stroke of 3 % of the
    // font size, as a stroke-and-fill text of width -3 draws it.
    static void addOutlineToButtonWithColor(const std::shared_ptr<pf::Button>& button, pf::Color color);
};
