/*
 * Drives the parental gate by tapping its keys and checks two outcomes: the calls its owner
 * receives and the exit reports that reach the event manager. The random source is replaced by a
 * queue of chosen draws, so a test knows which number words the gate will ask for. The fixture
 * must prepare the event group and session before a gate is shown, since the reports are read back
 * from the manager's unsent events. The random source is static and outlives a gate, so it is
 * reset after each test.
 */
#include "Y4Marketing/Classes/UI/Dialogs/Y4ParentalGateView.h"

#include <gtest/gtest.h>

#include <deque>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Platform/Backends/HeadlessBackend.h"
#include "Platform/UI/Button.h"
#include "Y4Marketing/Classes/Events/Y4AppsGridAnalyticsAccess.h"
#include "Y4Marketing/Classes/Events/Y4EventItem.h"
#include "Y4Marketing/Classes/Events/Y4EventManager.h"
#include "Y4Marketing/Classes/UI/Widgets/Y4Label.h"
#include "support/CaseName.h"
#include "support/ShellTestEnv.h"

namespace {

// Records the endings in order of arrival, so a comparison with the whole list also catches a
// second call.
struct ParentalGateViewOwner : Y4ParentalGateViewDelegate {
    std::vector<std::string> calls;
    void gateWaySuccess() override { calls.push_back("success"); }
    void gateWayFailiure() override { calls.push_back("failure"); }
};
// Answers both failure forms: only the one with the gate may be called.
struct GateOwner : ParentalGateViewOwner {
    // An owner without this override gets the plain "failure" instead, as the wrong-digit entry
    // case shows.
    void gateWayFailiureWithGate(Y4ParentalGateView&) override { calls.push_back("failure-with-gate"); }
};

class Y4ParentalGateViewTest : public corvo::test::ShellTestEnv {
protected:
    void SetUp() override {
        ShellTestEnv::SetUp();
        // exits() looks for reports of this group, so it is made active before the session starts.
        Y4AppsGridAnalyticsAccess::setActiveEventGroups(std::vector<std::string>{"dialog-grownups"});
        Y4EventManager::resetForTests();
        Y4EventManager::startSession();
        runFor(0.01);
    }
    void TearDown() override {
        // Drops the closure with this test's queue, so a later test does not draw from it.
        Y4ParentalGateView::setRandomSource({});
        ShellTestEnv::TearDown();
    }
    // A gate on the window whose words are drawn from the given digits.
    std::shared_ptr<Y4ParentalGateView> show(std::vector<unsigned> draws, std::shared_ptr<ParentalGateViewOwner> who) {
        // The closure stays in the static random source after show() returns, so it shares
        // ownership of the queue instead of referring to a local.
        auto queue = std::make_shared<std::deque<unsigned>>(draws.begin(), draws.end());
        Y4ParentalGateView::setRandomSource([queue] {
            // Once the queue is used up, further draws count as 0, the word "Zero".
            const unsigned n = queue->empty() ? 0 : queue->front();
            if (!queue->empty())
                queue->pop_front();
            // A draw of 5 is returned as 47, and 47 modulo 6 is 5 again, so the gate has to do the
            // reduction itself.
            return n + 6 * 7; // only the value modulo 6 counts
        });
        // Kept in the fixture so that a test can read the recorded calls after the gate has ended.
        owner = std::move(who);
        auto gate = Y4ParentalGateView::makeFullScreen(owner);
        window->addSubview(gate);
        return gate;
    }
    void press(const std::shared_ptr<pf::View>& view) { tapView(backend, *view, {5, 5}); }
    // Collects the p1 value of each exit report, or an empty string if it has none. Nothing is
    // removed from the manager, so reports of earlier gates in the same test stay in the list.
    std::vector<std::string> exits() const {
        std::vector<std::string> out;
        for (const auto& e : Y4EventManager::sharedManager()->eventsToSend())
            if (e->eid() == "dialog-exit" && e->gid() == std::optional<std::string>("dialog-grownups"))
                out.push_back(e->params().value("p1", ""));
        return out;
    }

    pf::HeadlessBackend backend;
    std::shared_ptr<ParentalGateViewOwner> owner;
};

struct Entry {
    std::vector<unsigned> draws;
    std::vector<int> keys;
    std::vector<std::string> calls;
    std::vector<std::string> reports;
    // Digits the gate still holds at the end. Keys pressed after the third are not stored, so five
    // presses leave 3.
    std::size_t typed;
};

class Y4ParentalGateViewEntryTest : public Y4ParentalGateViewTest, public ::testing::WithParamInterface<Entry> {};

TEST_P(Y4ParentalGateViewEntryTest, ThreeDigitsDecideOnce) {
    const Entry& c = GetParam();
    auto gate = show(c.draws, std::make_shared<ParentalGateViewOwner>());
    for (int key : c.keys)
        press(gate->keyForDigit(key));
    EXPECT_EQ(owner->calls, c.calls);
    EXPECT_EQ(exits(), c.reports);
    EXPECT_EQ(gate->typedDigits().size(), c.typed);
    EXPECT_TRUE(gate->superview()) << "the owner removes the gate, not the gate itself";
}

// In the last case the first key is already wrong (3 where "Two" is asked), yet no call or report
// follows, because the gate compares only once it has three digits.
INSTANTIATE_TEST_SUITE_P(
    Keys, Y4ParentalGateViewEntryTest,
    ::testing::Values(Entry{{4, 4, 1}, {4, 4, 1}, {"success"}, {"correct"}, 3},       // words may repeat
                      Entry{{2, 5, 0}, {2, 5, 0, 3, 1}, {"success"}, {"correct"}, 3}, // later keys ignored
                      Entry{{2, 5, 0}, {2, 5, 1}, {"failure"}, {"incorrect"}, 3},     // wrong third digit
                      Entry{{2, 5, 0}, {3, 5}, {}, {}, 2}),
    [](const auto& info) {
        const auto& p = info.param;
        return corvo::test::caseName(info.index, "keys", corvo::test::joined(p.keys),
                                     p.calls.empty() ? std::string("none") : p.calls.front());
    }); // nothing judged before three

TEST_F(Y4ParentalGateViewTest, ShowsTheWordsAndClearStartsOver) {
    auto gate = show({2, 5, 0}, std::make_shared<ParentalGateViewOwner>());
    EXPECT_EQ(gate->generatedNumbers(), (std::vector<std::string>{"Two", "Five", "Zero"}));
    EXPECT_TRUE(gate->clear()->isHidden());
    press(gate->keyForDigit(3));
    press(gate->keyForDigit(5));
    // Two spaces follow each digit, including the last one.
    EXPECT_EQ(gate->selectedNumbers()->text(), "3  5  ");
    EXPECT_FALSE(gate->clear()->isHidden());
    // The two digits typed so far are wrong on purpose. If the clear left them in place, the next
    // key, 2, would complete 3 5 2 and end in failure instead of the success expected below.
    gate->clearNumbers();
    EXPECT_EQ(gate->selectedNumbers()->text(), "");
    EXPECT_TRUE(gate->clear()->isHidden());
    EXPECT_TRUE(owner->calls.empty()) << "a clear is not an ending";
    for (int key : {2, 5, 0})
        press(gate->keyForDigit(key));
    EXPECT_EQ(owner->calls, std::vector<std::string>{"success"});
}

TEST_F(Y4ParentalGateViewTest, CloseButtonAndTapBesideThePopupForceClose) {
    // Each round has its own gate and owner, and one correct digit is typed first, so the close
    // interrupts an entry that is begun but not judged.
    for (bool closeButton : {true, false}) {
        SCOPED_TRACE(closeButton);
        auto gate = show({1, 2, 3}, std::make_shared<GateOwner>());
        press(gate->keyForDigit(1));
        if (closeButton)
            press(gate->closeButton());
        else
            tapView(backend, *gate, {2, 2}); // the dim area outside the popup
        EXPECT_EQ(owner->calls, std::vector<std::string>{"failure-with-gate"});
        // Only the newest report is compared, as the second round still finds the first round's
        // report in the list.
        EXPECT_EQ(exits().back(), "force-close");
        EXPECT_FALSE(gate->numbersDidNotMatch());
        // Closing leaves the gate on the window, so it is taken off before the next round adds
        // another.
        gate->removeFromSuperview();
    }
}

// The properties an owner may set are the ones the gate then reads: a wrong-answer mark decides the
// close report, the number words decide a match, and the field and clear button are the replaced ones.
TEST_F(Y4ParentalGateViewTest, SetPropertiesAreTheOnesTheGateUses) {
    auto gate = show({2, 5, 0}, std::make_shared<ParentalGateViewOwner>());
    EXPECT_EQ(gate->delegate(), owner);
    // The draws ask for Two, Five, Zero. With this table, key 1 stands for "Two", 2 for "Five" and
    // 3 for "Zero", so 1 2 3 becomes the right answer where 2 5 0 was.
    gate->setNumbers({{"1", "Two"}, {"2", "Five"}, {"3", "Zero"}});
    EXPECT_EQ(gate->numbers().at("1"), "Two");
    // Neither the new field nor the new button is added to the gate's view tree; the gate updates
    // them through the properties alone.
    auto field = pf::View::make<Y4Label>(pf::Rect(0, 0, 100, 20));
    gate->setSelectedNumbers(field);
    auto clear = pf::Button::custom(pf::Rect(0, 0, 10, 10));
    gate->setClear(clear);
    press(gate->keyForDigit(1));
    EXPECT_EQ(field->text(), "1  ");
    EXPECT_FALSE(clear->isHidden());
    // Also discards the 1 typed above, so the following three keys are judged as a complete entry.
    gate->clearNumbers();
    EXPECT_TRUE(clear->isHidden());
    EXPECT_EQ(field->text(), "");
    for (int key : {1, 2, 3})
        press(gate->keyForDigit(key));
    EXPECT_EQ(owner->calls, std::vector<std::string>{"success"}) << "matched by the words set";

    owner->calls.clear();
    // The entry has just succeeded, so the mark set by hand is what turns the close report from
    // "force-close" into "incorrect".
    gate->setNumbersDidNotMatch(true);
    EXPECT_TRUE(gate->numbersDidNotMatch());
    gate->closePressed();
    EXPECT_EQ(exits().back(), "incorrect");
}

} // namespace
