// The main view's gates: the age question before the first share that is not to the photo
// library, under-age users keeping only the photo library, and the rate offer after a save.
#include "Classes/Sharing/SharingTestSupport.h"
#include "Classes/Shell/Y4RateThisApp.h"
#include "Platform/Net/Reachability.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Promo/News/Y4News.h"

using namespace sharingtest;

class Y4SharingMainViewTest : public SharingFixture {
protected:
    void SetUp() override {
        SharingFixture::SetUp();
        Y4RateThisApp::resetForTests();
        photos = std::make_shared<ScriptedFlow>("PHOTOS");
        mail = std::make_shared<ScriptedFlow>("MAIL");
        mail->publishingView = false; // a composer flow
    }
    void TearDown() override {
        Y4RateThisApp::resetForTests();
        Y4AppsGrid::setSharedAppsGrid(nullptr);
        Y4News::resetSharedForTests();
        pf::Reachability::setStandIn(std::nullopt);
        SharingFixture::TearDown();
    }
    // A failed assertion in here ends only this helper, not the calling test. The second of
    // virtual time lets the screen settle before the caller looks at it.
    void press(const std::string& id) {
        auto button = sharing->mainView()->buttonForId(id);
        ASSERT_TRUE(button);
        button->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
        runFor(1);
    }
    std::shared_ptr<ScriptedFlow> photos, mail;
};

TEST_F(Y4SharingMainViewTest, WithoutAnAgeMailAsksFirstAndAnAdultAnswerGoesOn) {
    open({photos, mail});
    press("MAIL");
    auto age = sharing->mainView()->ageScreen();
    ASSERT_TRUE(age);
    EXPECT_EQ(current(), sharing->mainState());
    age->pickerViewDidSelectRow(30);
    age->okPressed();
    runFor(1);
    EXPECT_FALSE(sharing->mainView()->ageScreen());
    EXPECT_EQ(current(), sharing->publishingState());
    EXPECT_TRUE(mail->publication);
}

TEST_F(Y4SharingMainViewTest, PhotosNeedNoAgeAndAChildKeepsOnlyPhotosCentred) {
    open({photos, mail});
    press("PHOTOS");
    EXPECT_EQ(current(), sharing->publishingState()) << "no age question for the photo library";
    // Ends the save by hand; the 3 s outlast the done page's 2 s, so the main view is back before
    // MAIL is pressed.
    photos->publication->onFinish({});
    runFor(3);
    press("MAIL");
    auto age = sharing->mainView()->ageScreen();
    ASSERT_TRUE(age);
    age->pickerViewDidSelectRow(10);
    age->okPressed();
    age->button()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside); // "Photos" on the notice
    runFor(1);
    // The screen still hands out the MAIL button after the refusal: it is taken out of the view
    // tree, not destroyed, so a null superview is what tells that it is gone.
    EXPECT_FALSE(sharing->mainView()->buttonForId("MAIL")->superview());
    auto photosButton = sharing->mainView()->buttonForId("PHOTOS");
    EXPECT_TRUE(photosButton->superview());
    // With one button left, the centre is half of the 768 point wide screen: 768 / 2 = 384.
    EXPECT_DOUBLE_EQ(photosButton->center().x, 384);
}

TEST_F(Y4SharingMainViewTest, ASavedVideoOffersTheRateDialogOnceWhenTheMainViewReturns) {
    // An age already stored lets the MAIL press below go straight to its publication, with no
    // question in between.
    pf::UserDefaults::standard().setInteger("user_selected_age", 30);
    // The rate dialog may ask (a server rate page, online; debug mode lifts the popup spacing).
    auto grid = std::make_shared<Y4AppsGrid>();
    grid->setRateAppUrl(std::string("https://store.example/review"));
    Y4AppsGrid::setSharedAppsGrid(grid);
    pf::Reachability::setStandIn(pf::NetworkStatus::ReachableViaWiFi);
    Y4News::sharedNews()->setDebugMode(true);
    open({photos, mail});
    press("MAIL");
    mail->publication->onFinish(2);
    runFor(3);
    EXPECT_TRUE(sharing->mainView()->buttonForId("MAIL")->isEnabled()) << "mail can be sent again";
    EXPECT_TRUE(Y4RateThisApp::isShown());
    Y4RateThisApp::sharedRateApp()->rateDialogFinished(false);
    runFor(1);
    ASSERT_FALSE(Y4RateThisApp::isShown());
    fire(Y4SharingActionForward);
    EXPECT_FALSE(Y4RateThisApp::isShown()) << "offered once";
}
