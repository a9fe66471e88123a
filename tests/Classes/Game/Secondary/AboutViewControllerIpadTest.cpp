/*
 * Checks the about screen, the rotation rule of the delete-video screen and the touch handling of
 * the text view with links. The about text comes from a file that the test writes into the bundle,
 * and closing is reported through a delegate that counts the calls. Touches are passed straight to
 * the handlers with an empty set, so no real finger or position is involved.
 */
#include "Classes/Game/Secondary/AboutViewControllerIpad.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/Game/Secondary/DeleteVideo.h"
#include "Classes/Game/Secondary/UITextViewWithLinks.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/UI/TextView.h"
#include "Platform/UI/Touch.h"
#include "Platform/UI/Window.h"
#include "support/DesktopLinks.h"
#include "support/ShellTestEnv.h"

namespace {

struct AboutViewControllerIpadOwner : AboutViewControllerIpadDelegate {
    int closes = 0;
    void closeAbout() override { ++closes; }
};

class AboutViewControllerIpadTest : public corvo::test::ShellTestEnv {};

TEST_F(AboutViewControllerIpadTest, ShowsTheAboutTextAndOnlyAnEndedTouchCloses) {
    const std::string aboutFile = pf::joinPath(pf::Sandbox::bundlePath(), "AboutQoz.txt");
    // The file must exist before the screen is shown, since its text is read from the bundle.
    ASSERT_TRUE(pf::writeFileAtomically(aboutFile, std::string("Corvo by Vontal Qoz")));
    auto about = pf::ViewController::make<AboutViewControllerIpad>();
    auto owner = std::make_shared<AboutViewControllerIpadOwner>();
    about->setDelegate(owner);
    window->setRootViewController(about);
    EXPECT_EQ(about->aboutText()->text(), "Corvo by Vontal Qoz");
    pf::removeAll(aboutFile); // the shell's bundle is shared by the process's tests
    EXPECT_EQ(about->view()->backgroundColor(), pf::Color::black());
    // Began, moved and cancelled must not close the screen; otherwise a touch taken over by the
    // system would dismiss it.
    about->touchesBegan({}, nullptr);
    about->touchesMoved({}, nullptr);
    about->touchesCancelled({}, nullptr);
    EXPECT_EQ(owner->closes, 0);
    about->touchesEnded({}, nullptr);
    EXPECT_EQ(owner->closes, 1);
    EXPECT_TRUE(about->shouldAutorotateToInterfaceOrientation(3));

    // Created before the link is opened so that it can record it. The address must appear exactly
    // once here and once in the application's own list.
    corvo::test::DesktopLinks links;
    about->openAboutUrl();
    EXPECT_EQ(links.opened(), std::vector<std::string>{AboutViewControllerIpad::kMakerWebsite});
    EXPECT_EQ(pf::Application::shared().openedURLs(), std::vector<std::string>{AboutViewControllerIpad::kMakerWebsite});
}

TEST_F(AboutViewControllerIpadTest, DeleteVideoKeepsPortraitAndTheLinkTextViewPassesEndedTouchesOn) {
    auto screen = pf::ViewController::make<DeleteVideo>();
    pf::Device::setProfile(pf::DeviceProfile::Tablet);
    EXPECT_TRUE(screen->shouldAutorotateToInterfaceOrientation(2));
    EXPECT_FALSE(screen->shouldAutorotateToInterfaceOrientation(3));
    // The same screen object now refuses orientation 2, which it accepted on the tablet, so the
    // profile is read at each question and not stored at creation.
    pf::Device::setProfile(pf::DeviceProfile::Phone);
    EXPECT_TRUE(screen->shouldAutorotateToInterfaceOrientation(1));
    EXPECT_FALSE(screen->shouldAutorotateToInterfaceOrientation(2));

    struct Behind : pf::View {
        int ended = 0;
        void touchesEnded(const pf::TouchSet&, const pf::Event*) override { ++ended; }
    };
    auto behind = pf::View::make<Behind>();
    auto text = pf::View::make<UITextViewWithLinks>(pf::Rect(0, 0, 100, 40));
    // The text view must be a subview, as the ended touch is passed on to the view that holds it.
    behind->addSubview(text);
    text->touchesBegan({}, nullptr);
    text->touchesEnded({}, nullptr);
    EXPECT_EQ(behind->ended, 1);
}

} // namespace
