// The sharing screen's buttons: which background each kind shows, the play button's upper-case
// title and size, the icon's place and the title outline.
#include "Classes/Sharing/Views/Y4SharingButtonFactory.h"

#include "Platform/Graphics/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "support/ShellTestEnv.h"

namespace {

// Builds buttons through the factory and reads back their background, title, colour, frame and
// insets. The styled() helper fixes text, font and size, so that just the two flags and the image
// are left to vary. Images are compared as pointers, so a match means the very same image object,
// and share() relies on a repeated lookup by name giving that object again.
class Y4SharingButtonFactoryTest : public corvo::test::ShellTestEnv {
protected:
    // The test device is a tablet.
    static std::shared_ptr<pf::Image> share() { return pf::Image::named("share_button_ipad.png"); }
    static std::shared_ptr<pf::Image> own() { return pf::Image::filled(30, 20, pf::Color::rgb(9, 9, 9)); }
    static std::shared_ptr<pf::Button> styled(bool play, bool special, const std::shared_ptr<pf::Image>& image) {
        return Y4SharingButtonFactory::
            buttonWithTextIsPlayIsSpecialAndFontAndBackgroundImageAndButtonSizeAndTitleEdgeInsets(
                "Watch it", play, special, pf::Font::boldSystemFont(20), image, {200, 60}, {0, 5, 0, 5});
    }
};

TEST_F(Y4SharingButtonFactoryTest, BackgroundsByKind) {
    auto image = own();
    auto plain = styled(false, false, image);
    const auto shareBackground = plain->backgroundImageForState(pf::ControlState::Normal);
    EXPECT_NE(shareBackground, image) << "a plain button's own image is not used";
    EXPECT_EQ(shareBackground, share());
    EXPECT_EQ(plain->titleForState(pf::ControlState::Normal), "Watch it") << "other titles keep their case";
    EXPECT_EQ(plain->titleColorForState(pf::ControlState::Normal), pf::Color::rgb(50, 50, 50));
    EXPECT_EQ(styled(false, true, image)->titleColorForState(pf::ControlState::Normal), pf::Color::white());

    // With both flags set, special decides the background, and the image passed in goes unused.
    auto special = styled(true, true, image);
    EXPECT_EQ(special->backgroundImageForState(pf::ControlState::Normal), shareBackground)
        << "a special play button: the share image";
    auto play = styled(true, false, image);
    EXPECT_EQ(play->backgroundImageForState(pf::ControlState::Normal), image) << "the given play image";
    EXPECT_EQ(play->titleForState(pf::ControlState::Normal), "WATCH IT");
    EXPECT_EQ(play->frame().size, (pf::Size{200, 60}));
}

TEST_F(Y4SharingButtonFactoryTest, TheIconSitsLeftAndPushesTheTitleIn) {
    auto icon = pf::Image::filled(24, 16, pf::Color::rgb(200, 0, 0));
    auto button = Y4SharingButtonFactory::buttonWithTextAndIconIsPlayIsSpecial("Mail", icon, false, false);
    std::shared_ptr<pf::ImageView> iconView;
    // Image views without a picture are passed over; with several that have one, the last is kept.
    for (const auto& v : button->subviews())
        if (auto iv = std::dynamic_pointer_cast<pf::ImageView>(v); iv && iv->image())
            iconView = iv;
    ASSERT_TRUE(iconView);
    EXPECT_EQ(iconView->frame().x(), 11);
    EXPECT_EQ(iconView->frame().size, (pf::Size{24, 16}));
    // Centred, then rounded down to a whole point: a button 61 high would give 22.5, hence 22.
    EXPECT_EQ(iconView->frame().y(), std::floor((button->frame().height() - 16) / 2));
    // The icon ends at 11 + 24 = 35 and the title's area starts at 46, which leaves 11 between
    // them. The same inset on the right keeps the title centred on the button.
    EXPECT_EQ(button->titleEdgeInsets().left, 22 + 24);
    EXPECT_EQ(button->titleEdgeInsets().right, 22 + 24);
}

TEST_F(Y4SharingButtonFactoryTest, AnOutlineStrokesTheTitleInTheColour) {
    auto button = Y4SharingButtonFactory::buttonWithTextIsPlayIsSpecial("Play", true, false);
    // Without this check, the outline found below might have been there from the start.
    EXPECT_FALSE(button->titleLabel()->textOutline());
    Y4SharingButtonFactory::addOutlineToButtonWithColor(button, pf::Color::rgb(0, 0, 255));
    const auto outline = button->titleLabel()->textOutline();
    ASSERT_TRUE(outline);
    EXPECT_EQ(outline->color, pf::Color::rgb(0, 0, 255));
    // That is 1.29 points; being a share of the font size, it moves when the play button's font
    // does.
    EXPECT_DOUBLE_EQ(outline->width, 43 * 0.03) << "3 % of the play button's font";
    EXPECT_EQ(button->titleColorForState(pf::ControlState::Normal), pf::Color::white()) << "the fill stays";
}

} // namespace
