/*
 * Covers the settings item kinds, the group that holds them and the date helpers behind the time
 * item. Items keep their value in the user defaults under their key and fall back to a default
 * when nothing usable is stored; setValue writes first and then posts a change notification. The
 * main fixture records those notifications, so tests can check both what was stored and what was
 * announced. Some tests also write to the defaults directly, to show how values of another type
 * are read back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Platform/Core/Device.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/UserDefaults.h"
#include "Y4Marketing/Classes/Settings/Y4DateLib.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsGroup.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsItemBool.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsItemButton.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsItemString.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsItemTimeInMinutes.h"
#include "support/LogCapture.h"
#include "support/TestEnv.h"

namespace {

class Y4SettingsItemTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        // An empty bundle: texts are their English keys.
        m_oldBundle = pf::Sandbox::bundlePath();
        pf::Sandbox::setBundlePath(home());
        pf::LocalizedStrings::clearCache();
        auto& nc = pf::NotificationCenter::defaultCenter();
        nc.addObserver(this, Y4SettingsItem::kSettingChangedNotification, nullptr, [this](const pf::Notification& n) {
            // any_cast throws if the payload holds another type, so this also pins the payload to
            // exactly a shared_ptr to the base Y4SettingsItem, not to the derived kind.
            auto item = std::any_cast<std::shared_ptr<Y4SettingsItem>>(n.payload);
            m_changes.push_back(item);
            EXPECT_EQ(n.object, item.get());
            if (auto b = std::dynamic_pointer_cast<Y4SettingsItemBool>(item))
                m_valuesSeen.push_back(b->value());
        });
        nc.addObserver(this, Y4SettingsItemButton::kLoginDataResetNotification, nullptr,
                       [this](const pf::Notification& n) {
                           EXPECT_EQ(n.object, nullptr);
                           ++m_resets;
                       });
    }
    void TearDown() override {
        // The time test sets a country that is shared by the whole process; without this, later
        // tests would format times by its rules.
        pf::Locale::setCountryCode("");
        pf::Sandbox::setBundlePath(m_oldBundle);
        pf::LocalizedStrings::clearCache();
        TestEnv::TearDown();
    }
    std::string m_oldBundle;
    std::vector<std::shared_ptr<Y4SettingsItem>> m_changes;
    std::vector<bool> m_valuesSeen;
    int m_resets = 0;
};

TEST_F(Y4SettingsItemTest, BoolReadsItsDefaultUntilWrittenAndAnnouncesEveryWrite) {
    auto item = Y4SettingsItemBool::settingWithKeyAndDefaultValueAndName("violence_enabled", true, "Violence");
    EXPECT_EQ(item->settingType(), Y4SettingsItem::kTypeBool);
    EXPECT_EQ(item->getCellReuseKey(), "BoolCell");
    EXPECT_TRUE(item->value());
    EXPECT_FALSE(pf::UserDefaults::standard().objectForKey("violence_enabled")) << "reading stores nothing";

    item->setValue(true);
    // The default now differs from the stored true, so the next check can only pass if the value
    // comes from the store.
    item->setDefaultValue(false);
    EXPECT_TRUE(item->value()) << "the stored value hides a changed default";
    item->setValue(false);
    // Writing the same value again is still announced, so observers must cope with a notification
    // that brings no change.
    item->setValue(false);
    EXPECT_EQ(m_valuesSeen, (std::vector<bool>{true, false, false})) << "observers see the new value";
    // The second argument turns the announcement off: the value is written, but m_changes stays at
    // the 3 entries from the setValue calls above.
    item->setValueWithChangeEvent(true, false);
    EXPECT_EQ(m_changes.size(), 3u);

    // Written through: a fresh read of the store has it.
    pf::UserDefaults::standard().reload();
    EXPECT_TRUE(item->value());
}

TEST_F(Y4SettingsItemTest, StoredValuesAreReadWithTheKindsConversion) {
    auto& d = pf::UserDefaults::standard();
    auto item = Y4SettingsItemBool::settingWithKeyAndDefaultValueAndName("b", true, "B");
    // The default is true, so a false result can only come from converting the string "NO".
    d.setString("b", "NO");
    EXPECT_FALSE(item->value());
    d.setInteger("b", 2);
    EXPECT_TRUE(item->value());
    corvo::test::LogCapture log;
    // An array cannot be converted to a bool, so the item falls back to its default, true.
    d.setObject("b", pf::Plist(pf::PlistArray{pf::Plist(1)}));
    EXPECT_TRUE(item->value()) << "a wrongly typed value counts as absent";
    EXPECT_TRUE(item->value());
    // Two reads of the bad value give one warning: the repeated read is not logged again.
    EXPECT_EQ(log.count(pf::LogLevel::Warning), 1);

    auto text = Y4SettingsItemString::settingWithKeyAndDefaultValueAndName("s", std::string("def"), "S");
    EXPECT_EQ(text->value(), "def");
    text->setValue(std::string("set"));
    EXPECT_EQ(text->value(), "set");
    // Unlike the bool item, which converts strings and numbers, the string item treats an integer
    // as absent and returns "def".
    d.setInteger("s", 5);
    EXPECT_EQ(text->value(), "def");
    // Setting no value removes the key instead of storing an empty string, so later reads give the
    // default again.
    text->setValue(std::nullopt);
    EXPECT_FALSE(d.objectForKey("s"));
    // Only the two setValue calls are announced; direct writes to the defaults, such as setInteger
    // above, bypass the item and post no setting change.
    EXPECT_EQ(m_changes.size(), 2u);
}

TEST_F(Y4SettingsItemTest, TimeStoresWholeSecondsFromMidnight) {
    pf::Locale::setCountryCode("DE");
    auto item = Y4SettingsItemTime::settingWithKeyAndDefaultValueAndName("t", 120, "T");
    EXPECT_EQ(item->value(), 120);
    // The fraction is cut off, not rounded: 3599.9 becomes 3599, which is 59 minutes and 59
    // seconds, so it shows as 00:59 and not 01:00.
    item->setValue(3599.9);
    const auto stored = pf::UserDefaults::standard().objectForKey("t");
    ASSERT_TRUE(stored && stored->isInteger());
    EXPECT_EQ(stored->asInteger(), 3599);
    EXPECT_EQ(item->value(), 3599);
    EXPECT_EQ(Y4DateLib::getSecondsFromMidnight(item->valueAsDate()), 3599);
    EXPECT_EQ(item->getValueString(), "00:59");
    // The stored number is unchanged; the country alone switches the text to a 12-hour clock,
    // where hour 0 is written as 12 AM.
    pf::Locale::setCountryCode("US");
    EXPECT_EQ(item->getValueString(), "12:59 AM");

    // Truncation goes toward zero, so -1.7 gives -1 and not -2; negative values are kept, not
    // clamped to 0.
    item->setValue(-1.7);
    EXPECT_EQ(item->value(), -1);
    // Converting NaN to an integer is undefined in C++, so it needs a case of its own, which
    // stores 0.
    item->setValue(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(item->value(), 0);
    EXPECT_EQ(m_changes.size(), 3u);
}

TEST_F(Y4SettingsItemTest, TimeFromADate) {
    auto item = Y4SettingsItemTime::settingWithKeyAndDefaultValueAndName("t", 0, "T");
    // 7 * 3600 + 5 * 60 + 9 is 25509 seconds, or 07:05:09. The odd 9 seconds show that the round
    // trip through a date keeps seconds and does not stop at minutes.
    const pf::Date at = Y4DateLib::getDateFromMidnightSecondsOffset(7 * 3600 + 5 * 60 + 9);
    item->setValueWithDate(at);
    EXPECT_EQ(item->value(), 7 * 3600 + 5 * 60 + 9);
}

TEST(Y4SettingsItemTimeInMinutesTest, MinutesAsHoursAndMinutes) {
    // Fractions are dropped as in the time item, so 59.9 shows as 00:59, and NaN counts as 0. 1439
    // is the last minute of a day: 23 * 60 + 59.
    for (auto [minutes, text] : std::vector<std::pair<double, std::string>>{
             {0, "00:00"}, {61, "01:01"}, {90, "01:30"}, {1439, "23:59"}, {59.9, "00:59"}, {NAN, "00:00"}})
        EXPECT_EQ(Y4SettingsItemTimeInMinutes::getStringForValue(minutes), text) << minutes;
    auto item = Y4SettingsItemTimeInMinutes::settingWithKeyAndDefaultValueAndName("m", 90, "M");
    EXPECT_EQ(item->getCellReuseKey(), "TimeInMinutesCell");
    // A minutes item reports the same type as a seconds item, so code that must tell them apart
    // needs the cell key or the class.
    EXPECT_EQ(item->settingType(), Y4SettingsItem::kTypeTime);
}

class Y4DateLibTest : public corvo::test::TestEnv {};

TEST_F(Y4DateLibTest, SecondsFromMidnightAndBack) {
    EXPECT_FALSE(Y4DateLib::getSecondsFromMidnight(std::nullopt));
    const pf::Date midnight = Y4DateLib::getDateFromMidnightSecondsOffset(std::nullopt);
    EXPECT_EQ(Y4DateLib::getSecondsFromMidnight(midnight), 0);
    // Today: within the last day before now.
    EXPECT_LE(midnight.secondsSinceReference, pf::Date::now().secondsSinceReference);
    EXPECT_GT(midnight.secondsSinceReference, pf::Date::now().secondsSinceReference - 86400);

    // The offset is 86400 + 3661 = 90061 seconds; taking out the whole day leaves 3661, which is
    // 01:01:01.
    const pf::Date d = Y4DateLib::getDateFromMidnightSecondsOffset(86400 + 3600 + 60 + 1);
    EXPECT_EQ(Y4DateLib::getSecondsFromMidnight(d), 3661) << "a whole day wraps to today at 01:01:01";
    EXPECT_EQ(d.secondsSinceReference - midnight.secondsSinceReference, 3661);
}

TEST_F(Y4SettingsItemTest, ButtonTextsAndTarget) {
    auto item = Y4SettingsItemButton::settingWithKeyAndName("b", "B");
    // Only the "yes" text is replaced; the "no" text keeps its own default.
    item->setQuestionTextYes(std::string("Clear"));
    EXPECT_EQ(item->questionTextYes(), "Clear");
    EXPECT_EQ(item->questionTextNo(), "NO");

    int ran = 0;
    // The item just hands back the target and the action. Nothing has run until the test calls the
    // action itself, so ran is 1 afterwards.
    auto action = Y4SettingsItemButton::settingWithKeyAndNameAndTargetAndAction("a", "A", this, [&] { ++ran; });
    EXPECT_EQ(action->target(), this);
    action->action()();
    EXPECT_EQ(ran, 1);
}

TEST(Y4SettingsGroupTest, NullItemsAddNoRow) {
    auto g = Y4SettingsGroup::groupWithName(std::nullopt);
    g->addItem(nullptr);
    EXPECT_TRUE(g->items().empty());
    EXPECT_FALSE(g->groupName());
    // A plain base item has no kind of its own, so it shows the fallbacks: the generic "Cell"
    // reuse key and an empty value text.
    g->addItem(Y4SettingsItem::settingWithKeyAndTypeAndName("k", Y4SettingsItem::kTypeButton, "K"));
    EXPECT_EQ(g->items().size(), 1u);
    EXPECT_EQ(g->items()[0]->getCellReuseKey(), "Cell");
    EXPECT_EQ(g->items()[0]->getValueString(), "");
}

} // namespace
