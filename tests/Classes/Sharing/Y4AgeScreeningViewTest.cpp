// The age screen: the wheel's rows, the stored answer and its effects, and where an under-age
// answer leads.
#include "Classes/Sharing/Y4AgeScreeningView.h"

#include "Classes/Game/AppsGridNews.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/UserDefaults.h"
#include "Y4Ads/Classes/Mediation/Y4AdManager.h"
#include "Y4Marketing/Classes/UI/Widgets/Y4Label.h"
#include "Y4Marketing/Classes/UI/Y4BaseViewController.h"
#include "support/ShellTestEnv.h"

namespace {

// Each callback is logged as one word in order of arrival. Tests compare the whole list, so an
// extra or repeated callback fails them as surely as a missing one.
struct Recorder : Y4AgeScreeningViewDelegate {
    void okButtonPressed(Y4AgeScreeningView&) override { calls.push_back("ok"); }
    void shareToPhotos(Y4AgeScreeningView&) override { calls.push_back("photos"); }
    void removeAgeScreenView(Y4AgeScreeningView&) override { calls.push_back("remove"); }
    std::vector<std::string> calls;
};

// The wheel has an empty row at 16, so a later row stands for an age one lower: row 15 is age 15,
// row 17 is age 16. Row 0 is the other exception: its stored age is 1, although its year is the
// current one. That is why the age and the offset are separate fields.
struct RowCase {
    int row;
    int age;    // stored
    int offset; // years before now
    bool passes;
};

// The age answer also reaches the shared AppsGridNews, so that object is reset before and after
// each test to keep one test's year out of the next. The TEST_F tests below use the same fixture
// but have no parameter, and GetParam() aborts the run if it is called from one of them.
class Y4AgeScreeningViewTest : public corvo::test::ShellTestEnv, public ::testing::WithParamInterface<RowCase> {
protected:
    void SetUp() override {
        ShellTestEnv::SetUp();
        AppsGridNews::resetSharedForTests();
        delegate = std::make_shared<Recorder>();
    }
    void TearDown() override {
        AppsGridNews::resetSharedForTests();
        ShellTestEnv::TearDown();
    }
    // The location decides what may follow an answer. The tests use 0 for the sharing screen, 1
    // for a screen that closes after an under-age answer and 2 for the game screen. The view goes
    // into the window here, so callers can act on it straight away.
    std::shared_ptr<Y4AgeScreeningView> screen(int location) {
        auto s = pf::View::make<Y4AgeScreeningView>(window->bounds(), nullptr, nullptr, location);
        s->setDelegate(delegate);
        window->addSubview(s);
        return s;
    }
    static std::int64_t stored(const char* key) { return pf::UserDefaults::standard().integerForKey(key); }

    std::shared_ptr<Recorder> delegate;
};

TEST_P(Y4AgeScreeningViewTest, RowGivesAgeYearAndGate) {
    const RowCase& c = GetParam();
    auto s = screen(1);
    EXPECT_FALSE(s->button()->isEnabled()) << "nothing chosen yet";
    // Choosing a row only enables the button. The answer is stored by okPressed(), so the defaults
    // are read after that call.
    s->pickerViewDidSelectRow(c.row);
    EXPECT_TRUE(s->button()->isEnabled());
    s->okPressed();
    EXPECT_EQ(stored("user_selected_age"), c.age);
    // With a current year of 2020, row 17 stores age 16 and year 2004, while row 0 stores age 1
    // and year 2020.
    EXPECT_EQ(stored("user_selected_birth_year"), s->currentYear() - c.offset);
    EXPECT_EQ(Y4AgeScreeningView::hasUserPassedAgeGate(), c.passes);
    // 1 records a pass and 2 a refusal. hasUserPassedAgeGate() is false both after a refusal and
    // before the question was ever answered, so the stored number is checked as well.
    EXPECT_EQ(stored("y4agresponse"), c.passes ? 1 : 2);
    // The cross-promotion publisher hears the same answer.
    EXPECT_EQ(pf::UserDefaults::standard().boolForKey("plumoAgeGate"), c.passes);
    // An under-age answer leaves -1 here in place of a year, while user_selected_birth_year above
    // still holds the real one.
    EXPECT_EQ(stored("plumoAgeGateYear"), c.passes ? s->currentYear() - c.offset : -1);
    const auto year = AppsGridNews::sharedAppsGridNews()->getAgeGateYearParameter();
    if (c.passes) {
        EXPECT_EQ(year, std::to_string(s->currentYear() - c.offset));
        EXPECT_EQ(delegate->calls, std::vector<std::string>{"ok"});
    } else {
        EXPECT_FALSE(year) << "no year for an under-age answer";
        EXPECT_EQ(delegate->calls, std::vector<std::string>{"remove"}) << "outside sharing the screen closes";
    }
}

// Rows 13 and 14 lie on either side of the gate, which opens at age 14. Rows 15 and 17 lie on
// either side of the empty row, where the age stops being equal to the row.
INSTANTIATE_TEST_SUITE_P(Rows, Y4AgeScreeningViewTest,
                         ::testing::Values(RowCase{0, 1, 0, false}, RowCase{13, 13, 13, false},
                                           RowCase{14, 14, 14, true}, RowCase{15, 15, 15, true},
                                           RowCase{17, 16, 16, true}, RowCase{119, 118, 118, true}),
                         [](const ::testing::TestParamInfo<RowCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and needs them to be unique, so no two cases may share a row.
                             return "Row" + std::to_string(info.param.row);
                         });

TEST_F(Y4AgeScreeningViewTest, TheEmptyRowCannotBeConfirmed) {
    auto s = screen(2);
    EXPECT_EQ(s->picker()->selectedRow(), Y4AgeScreeningView::kEmptyRow);
    // A real row comes first, so that going back to the empty row has to withdraw a choice and not
    // merely leave the button as it started.
    s->pickerViewDidSelectRow(20);
    s->pickerViewDidSelectRow(Y4AgeScreeningView::kEmptyRow);
    EXPECT_FALSE(s->button()->isEnabled());
    EXPECT_TRUE(s->closeButton()->isHidden()) << "the game screen's question cannot be closed";
    // Row 20 stands for age 19, which would pass the gate. The answer is still false because a
    // choice without OK is not recorded.
    EXPECT_FALSE(Y4AgeScreeningView::hasUserPassedAgeGate()) << "never asked";
}

// The OK title casts a nearly black shadow one point down; the title's shadow is fully clear.
TEST_F(Y4AgeScreeningViewTest, TitlesCarryTheirShadows) {
    auto s = screen(2);
    auto ok = s->button();
    // This has to be an ASSERT, because the next line dereferences the colour and would be
    // undefined if none were set.
    ASSERT_TRUE(ok->titleShadowColorForState(pf::ControlState::Normal));
    EXPECT_NEAR(ok->titleShadowColorForState(pf::ControlState::Normal)->a, 250.0 / 255, 1e-9);
    EXPECT_EQ(ok->titleLabel()->shadowOffset(), (pf::Size{0, 1}));
    // The colour set for the button's normal state must also arrive in the text style of its
    // label, so both places are checked.
    EXPECT_EQ(ok->titleLabel()->textStyle().shadow->color.a, 250.0 / 255) << "drawn with the title";
    // A clear shadow is still a shadow that has been set: the colour exists with an alpha of 0,
    // which is different from having no colour at all.
    ASSERT_TRUE(s->titleLabel()->shadowColor());
    EXPECT_EQ(s->titleLabel()->shadowColor()->a, 0);
    EXPECT_EQ(s->titleLabel()->shadowOffset(), (pf::Size{0, 1}));
}

TEST_F(Y4AgeScreeningViewTest, TheWheelShowsOneLabelPerRow) {
    auto s = screen(2);
    const int year = s->currentYear();
    // Turns ages into the expected row titles, with a negative age standing for the empty row. If
    // the year is 2020, the ages 15, -1, 16 become "2005", "---", "2004".
    auto years = [year](std::initializer_list<int> ages) {
        std::vector<std::string> out;
        for (int age : ages)
            out.push_back(age < 0 ? "---" : std::to_string(year - age));
        return out;
    };
    // Rows 13..19 around the empty row 16 (ages 13, 14, 15, -, 16, 17, 18).
    EXPECT_EQ(s->picker()->visibleTitles(), years({13, 14, 15, -1, 16, 17, 18}));
    // Seven rows show at a time, three on each side of the selected one. Row 40 therefore shows
    // rows 37 to 43, which are ages 36 to 42 because each lies past the empty row.
    s->picker()->selectRow(40, false);
    EXPECT_EQ(s->picker()->visibleTitles(), years({36, 37, 38, 39, 40, 41, 42}))
        << "nothing of the first rows stays behind";
    // One row on: the row views are reused, still top to bottom, and the choice stays selected.
    s->pickerViewDidSelectRowInComponent(41, 0);
    s->picker()->selectRow(41, false);
    // This runs after the wheel has moved, so it must keep row 41 and not return the wheel to the
    // empty row it first showed.
    s->pickerViewLoaded();
    EXPECT_EQ(s->picker()->selectedRow(), 41);
    EXPECT_EQ(s->picker()->visibleTitles(), years({37, 38, 39, 40, 41, 42, 43}));
    EXPECT_EQ(s->selectedAge(), 40);
}

TEST_F(Y4AgeScreeningViewTest, UnderAgeAtTheSharingScreenOffersOnlyPhotos) {
    auto s = screen(0);
    // Row 10 is age 10, below the gate. At location 1 such an answer calls "remove", but at
    // location 0 the delegate hears nothing until the button is pressed again.
    s->pickerViewDidSelectRow(10);
    s->okPressed();
    EXPECT_TRUE(delegate->calls.empty()) << "the screen stays with its notice";
    EXPECT_FALSE(s->picker()->superview());
    EXPECT_EQ(s->titleLabel()->text(), "Sharing is not available but you can save your video to:");
    EXPECT_EQ(s->button()->currentTitle(), "Photos");
    // The press goes through the control event and not through okPressed(), so it proves that the
    // button's own action now leads to the photos callback.
    s->button()->sendActionsForControlEvents(pf::ControlEvent::TouchUpInside);
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"photos"});
}

struct AgeScreenLookCase {
    const char* name;
    const char* systemVersion;
    double wheelLift; // taken off the wheel's bottom before the OK button's midpoint is found
};

// A separate fixture is needed because the parameter has a different type from RowCase. These
// tests read only the layout, so the view gets no delegate and is not added to the window.
class Y4AgeScreeningViewLookTest : public corvo::test::ShellTestEnv,
                                   public ::testing::WithParamInterface<AgeScreenLookCase> {
protected:
    void SetUp() override {
        ShellTestEnv::SetUp();
        AppsGridNews::resetSharedForTests();
    }
    void TearDown() override {
        AppsGridNews::resetSharedForTests();
        ShellTestEnv::TearDown();
    }
};

// With the flat look the OK button's midpoint is found from 20 points above the wheel's bottom.
TEST_P(Y4AgeScreeningViewLookTest, TheOkButtonSitsBetweenTheWheelAndThePanelsBottom) {
    // The profile is set first, then the version is changed in a copy of the resulting facts and
    // put back. All of this has to happen before the view is made, so that it is laid out for the
    // intended device.
    pf::Device::setProfile(pf::DeviceProfile::Phone);
    auto facts = pf::Device::current();
    facts.systemVersion = GetParam().systemVersion;
    pf::Device::setFacts(facts);
    // Guards the case table itself: the version string must put the foundation number on the side
    // of 993 that the expected lift assumes. Otherwise the layout check below would test the wrong
    // look.
    EXPECT_EQ(Y4BaseViewController::foundationVersionNumber() > 993, GetParam().wheelLift > 0);
    auto s = pf::View::make<Y4AgeScreeningView>(window->bounds(), nullptr, nullptr, 0);
    const double panel = s->background()->frame().height();
    const double wheel = s->picker()->frame().maxY() - GetParam().wheelLift;
    // With a panel 460 high and the wheel ending at 300, the older look gives 300 + 80 - 30 = 350.
    // The flat look starts from 280 and gives 280 + 90 - 30 = 340, so a lift of 20 moves the
    // button by 10.
    EXPECT_DOUBLE_EQ(s->button()->center().y, wheel + (panel - wheel) / 2 - 30);
    EXPECT_EQ(s->picker()->frame().height(), 216) << "portrait";
}

INSTANTIATE_TEST_SUITE_P(Looks, Y4AgeScreeningViewLookTest,
                         ::testing::Values(AgeScreenLookCase{"Flat", "7.1", 20}, AgeScreenLookCase{"Older", "6.1", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
