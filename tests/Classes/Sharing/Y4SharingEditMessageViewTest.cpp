// The message editor's page: the landscape phone's layout with the 4-inch phone's wider caption,
// the logo's place, and the placeholder a flow without one leaves as it was.
#include "Classes/Sharing/Views/Y4SharingEditMessageView.h"

#include <cmath>

#include "Classes/Sharing/SharingTestSupport.h"
#include "Platform/Core/Device.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/ResizableImageView.h"

using namespace sharingtest;

namespace {

struct EditMessageLayoutCase {
    const char* name;
    pf::DeviceProfile profile;
    bool landscape;
    int tallFix;
};

class Y4SharingEditMessageViewLayoutTest : public corvo::test::ShellTestEnv,
                                           public ::testing::WithParamInterface<EditMessageLayoutCase> {
protected:
    void TearDown() override {
        Y4SharingCommonView::setLandscapeForTests(false);
        pf::Device::setProfile(pf::DeviceProfile::Tablet);
        ShellTestEnv::TearDown();
    }
};

TEST_P(Y4SharingEditMessageViewLayoutTest, CaptionBoxAndLogoFollowTheDevice) {
    const EditMessageLayoutCase& c = GetParam();
    pf::Device::setProfile(c.profile);
    Y4SharingCommonView::setLandscapeForTests(c.landscape);
    const pf::Size screen{pf::Device::current().screenWidth, pf::Device::current().screenHeight};
    auto page = pf::View::make<Y4SharingEditMessageView>();
    page->loadViewWithFrame({0, 0, screen.width, screen.height});
    EXPECT_EQ(page->landscape(), c.landscape);
    EXPECT_EQ(page->landscapeIphoneTallFix(), c.tallFix);
    // Off the pad the panel is nine-sliced around its middle point, so its borders never scale.
    auto panel = std::dynamic_pointer_cast<pf::ResizableImageView>(page->backgroundView());
    const auto image = page->backgroundView()->image();
    if (c.profile == pf::DeviceProfile::Tablet) {
        EXPECT_FALSE(panel);
    } else {
        ASSERT_TRUE(image) << "the bundle's panel";
        ASSERT_TRUE(panel);
        EXPECT_DOUBLE_EQ(panel->capInsets().top, image->size().height / 2 - 1);
        EXPECT_DOUBLE_EQ(panel->capInsets().right, image->size().width / 2 - 1);
    }

    // The caption is wider than the box by the fix; both start where the box would without it.
    const pf::Rect caption = page->messageLabel()->frame(), box = page->messageView()->frame();
    const double f = c.landscape ? 0.7 : 0.5;
    EXPECT_DOUBLE_EQ(caption.width(), box.width() + c.tallFix);
    // (Within a point: without the bundle's box image the box is not whole points wide.)
    EXPECT_NEAR(caption.x(), f * (screen.width - box.width() - c.tallFix), 1.0);
    EXPECT_DOUBLE_EQ(box.x(), caption.x());

    auto logo = pf::Image::filled(90, 90, pf::Color::rgb(200, 0, 0));
    page->updateIcon(logo);
    const pf::Rect icon = page->iconImageView()->frame();
    EXPECT_EQ(page->iconImageView()->image(), logo);
    EXPECT_DOUBLE_EQ(icon.width(), 90);
    const pf::Point centre = c.landscape
                                 ? pf::Point{(screen.width - 90) * 0.15 + c.tallFix * 0.5, 70}
                                 : pf::Point{screen.width / 2, page->backgroundView()->frame().y() +
                                                                   (c.profile == pf::DeviceProfile::Phone ? 86 : 130)};
    EXPECT_DOUBLE_EQ(icon.x(), std::floor(centre.x - 45));
    EXPECT_DOUBLE_EQ(icon.y(), std::floor(centre.y - 45));
}

INSTANTIATE_TEST_SUITE_P(
    Devices, Y4SharingEditMessageViewLayoutTest,
    ::testing::Values(EditMessageLayoutCase{"TallPhoneLandscape", pf::DeviceProfile::TallPhone, true, 40},
                      EditMessageLayoutCase{"TallPhonePortrait", pf::DeviceProfile::TallPhone, false, 0},
                      EditMessageLayoutCase{"PhoneLandscape", pf::DeviceProfile::Phone, true, 0},
                      EditMessageLayoutCase{"PhonePortrait", pf::DeviceProfile::Phone, false, 0},
                      EditMessageLayoutCase{"PadIsNeverLandscape", pf::DeviceProfile::Tablet, false, 0}),
    [](const ::testing::TestParamInfo<EditMessageLayoutCase>& info) { return std::string(info.param.name); });

// A flow with a placeholder of its own (possibly none) sets it; a flow without leaves it.
class EditMessagePlaceholderFlow : public ScriptedFlow {
public:
    EditMessagePlaceholderFlow(std::optional<std::string> placeholder)
        : ScriptedFlow("FB"), m_placeholder(std::move(placeholder)) {}
    std::optional<std::string> messagePlaceholder() const override { return m_placeholder; }
    bool answersMessagePlaceholder() const override { return true; }

private:
    std::optional<std::string> m_placeholder;
};

class Y4SharingEditMessageViewTest : public SharingFixture {};

TEST_F(Y4SharingEditMessageViewTest, AFlowWithoutAPlaceholderKeepsTheOneShown) {
    auto withPlaceholder = std::make_shared<EditMessagePlaceholderFlow>(std::string("Say something"));
    auto without = std::make_shared<ScriptedFlow>("YT");
    auto withNone = std::make_shared<EditMessagePlaceholderFlow>(std::nullopt);
    for (const auto& f : {std::static_pointer_cast<ScriptedFlow>(withPlaceholder), without,
                          std::static_pointer_cast<ScriptedFlow>(withNone)})
        f->edit = true;
    open({withPlaceholder, without, withNone});
    auto editor = std::dynamic_pointer_cast<Y4SharingEditTitleAndMessageView>(sharing->editMessageView());
    ASSERT_TRUE(editor);
    const auto& placeholder = editor->messageViewPlaceholderLabel();
    EXPECT_EQ(placeholder->text(), "") << "empty at first";
    editor->updateView(withPlaceholder);
    EXPECT_EQ(placeholder->text(), "Say something");
    EXPECT_FALSE(placeholder->isHidden()) << "the message is empty";
    editor->updateView(without);
    EXPECT_EQ(placeholder->text(), "Say something");
    editor->updateView(withNone);
    EXPECT_EQ(placeholder->text(), "");
    // A flow's message fills the box; the box takes a new text as it is.
    withNone->setMessage("From the server");
    editor->updateView(withNone);
    EXPECT_EQ(editor->messageView()->text(), "From the server");
    editor->updateMessage("Typed");
    EXPECT_EQ(editor->messageView()->text(), "Typed");
}

} // namespace
