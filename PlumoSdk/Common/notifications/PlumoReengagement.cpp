/*
 * Plans a series of local notifications with growing rewards, hands it to the platform, and later
 * replays the plan to see what a returning user has earned. Scheduling draws a random minute
 * offset and saves it; stopping a session copies that offset and stamps the time, and rewardUser
 * rebuilds the dates from these two and picks the latest that has passed. The hour of the daily
 * notifications comes from the counts that appSessionStarted keeps. Offset, time and counts live
 * in user defaults, so the replay also works after a restart.
 */
#include "PlumoSdk/Common/notifications/PlumoReengagement.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <set>

#include <nlohmann/json.hpp>

#include "Platform/Core/Device.h"
#include "Platform/Core/JsonInteger.h"
#include "Platform/Core/NumberText.h"
#include "Platform/Core/Random.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Services/PushNotifications.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherReengageConfig.h"
#include "PlumoSdk/Common/Publisher/PlumoDefaultPublisher.h"
#include "PlumoSdk/Common/Utils/NSString_PlumoUtils.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/Common/Utils/PlumoResourceBundle.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"

namespace {

// Keys of a notification's user info. The values are text, so numbers pass through numberText and
// numberOf. Notifications already scheduled or saved carry these keys; with other names they would
// no longer be recognised.
constexpr const char* kIdKey = "id";
constexpr const char* kScheduleDateKey = "scheduleDate";
constexpr const char* kRewardKey = "reward";
constexpr double kHour = 3600;

pf::UserDefaults& reengagementDefaults() {
    return pf::UserDefaults::standard();
}

// --- Calendar of the device's time zone

double unixOf(pf::Date d) {
    return d.timeIntervalSince1970();
}

// Splits a date into the device's local calendar fields. tzset picks up the current zone first,
// since localtime_r need not do so, and floor rounds fractions down for dates before 1970 as well.
std::tm localParts(pf::Date d) {
    tzset();
    const auto t = static_cast<std::time_t>(std::floor(unixOf(d)));
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

// Local calendar fields back to a date; mktime normalises overflowing fields (day 32, minute 70).
pf::Date fromLocalParts(std::tm tm, double fraction = 0) {
    // Lets mktime work out whether daylight saving applies on the target day. The flag copied from
    // another day would shift the hour by one across a clock change.
    tm.tm_isdst = -1;
    return pf::Date::fromUnix(static_cast<double>(std::mktime(&tm)) + fraction);
}

// Numbers a local calendar day by placing its date at noon UTC, so the clock time and daylight
// saving drop out and two numbers can simply be subtracted.
long long civilDay(const std::tm& tm) {
    std::tm day{};
    day.tm_year = tm.tm_year;
    day.tm_mon = tm.tm_mon;
    day.tm_mday = tm.tm_mday;
    day.tm_hour = 12;
    return static_cast<long long>(timegm(&day)) / 86400;
}

std::string numberText(double v) {
    return nlohmann::json(v).dump(); // shortest text that reads back as the same double
}

// Text that holds no number counts as 0.
double numberOf(const std::string& text) {
    std::size_t used = 0;
    return pf::doubleFromText(text, &used).value_or(0);
}

std::string formatDate(pf::Date d) {
    const std::tm tm = localParts(d);
    char buf[32];
    std::strftime(buf, sizeof buf, "%d.%m.%Y %H:%M:%S", &tm);
    return buf;
}

} // namespace

// Falls back on one shared set of defaults, built on first use, so callers here need no null
// check. rewardUser asks the publisher directly instead, because there a missing section means
// switched off.
std::shared_ptr<PlumoPublisherReengageConfig> PlumoReengagement::config() {
    if (auto c = PlumoDefaultPublisher::sharedInstance().getReengageConfig())
        return c;
    static const auto defaultsConfig = std::make_shared<PlumoPublisherReengageConfig>(nullptr);
    return defaultsConfig;
}

// --- Planning

std::vector<pf::LocalNotification> PlumoReengagement::scheduleC5NotificationsFromDate(bool schedule, pf::Date from) {
    PlumoLogger::debug("[REN] schedule notifications");
    const auto c = config();
    const int peek = getPeekHour();
    int m = 0;
    // A new schedule draws the minute offset, 0 to 30, and saves it. A replay must reuse the saved
    // offset, as a fresh draw would give dates other than those of the notifications.
    if (schedule) {
        m = static_cast<int>(pf::Random::below(31));
        saveLastNotificationOffsetSession(m, false);
    } else {
        m = getLastNotificationOffset(true);
    }
    std::vector<pf::LocalNotification> plan;
    const auto add = [&](pf::Date date, int day) {
        auto n = c5notificationWithFireDateAndDay(date, day);
        if (schedule)
            pf::LocalNotifications::scheduleLocalNotification(n);
        plan.push_back(std::move(n));
    };
    // The first notification comes the configured number of hours plus m minutes after the start,
    // moved out of the night if need be, and carries the day 0 reward.
    const pf::Date first = findNextSuitableNotificationTimeForDateShouldAdjust(from.addingTimeInterval(m * 60.0), true);
    PlumoLogger::debug("[REN] random offset: " + std::to_string(m));
    add(first, 0);

    // The daily series starts on the local day of the first notification, at the peek hour; the
    // random minutes are added to each day in the loop.
    std::tm base = localParts(first);
    base.tm_hour = peek;
    base.tm_min = 0;
    base.tm_sec = 0;
    int j = 0;
    for (int i = 0; i < c->notificationsLimitDays(); ++i) {
        // Whole calendar days, not 86400 s: the daily hour stays put across a daylight-saving change.
        std::tm day = base;
        day.tm_mday += i;
        day.tm_min += m;
        const pf::Date d = findNextSuitableNotificationTimeForDateShouldAdjust(fromLocalParts(day), false);
        // On the first day the daily slot is dropped if it falls in the same hour as the first
        // notification or before it. With the first at 19:12 and a slot at 18:12, the series
        // begins the next day.
        if (i == 0 && (isSameHourWithDate1Date2(d, first) || d < first))
            continue;
        // j is the reward day. A slot kept on the first day repeats day 0 and the next day gets 1;
        // if that slot was dropped, the following day starts at 1. From then on it rises by one
        // per notification.
        if (j > 0)
            ++j;
        else
            j = isSameDayWithDate1Date2(d, first) ? 0 : 1;
        add(d, j);
    }
    // A replay must leave the saved list alone, because clearExpiredNotifications matches it
    // against what the platform holds.
    if (schedule)
        saveScheduledNotifications(plan);
    return plan;
}

void PlumoReengagement::scheduleC5Notifications() {
    scheduleC5NotificationsFromDate(true, pf::Date::now());
}

// With adjust the date first moves on by the configured first interval; the daily dates pass false
// as they already have their day. The night runs across midnight: with an end hour of 8 and a
// start hour of 22, 07:59 and 22:00 are night while 08:00 is not.
pf::Date PlumoReengagement::findNextSuitableNotificationTimeForDateShouldAdjust(pf::Date date, bool adjust) {
    const auto c = config();
    if (adjust)
        date = date.addingTimeInterval(c->firstNotificationIntervalHours() * kHour);
    const int h = localParts(date).tm_hour;
    if (h < c->nightEndHour() || h >= c->nightStartHour())
        return resolveNightTimeDate(date);
    return date;
}

// Moves a night date by whole hours to the configured peek hour, keeping its minutes. With a peek
// hour of 20 and an interval of 12, 23:10 goes back three hours to 20:10, while 02:10 is 18 hours
// short and goes back six, to 20:10 the evening before. A gap smaller than the interval moves
// forward on the same day.
pf::Date PlumoReengagement::resolveNightTimeDate(pf::Date date) {
    const auto c = config();
    const int d = c->peekHour() - localParts(date).tm_hour;
    if (d >= 1 && d < c->peekHourInterval())
        return date.addingTimeInterval(d * kHour);
    if (d >= c->peekHourInterval())
        return date.addingTimeInterval((d - 24) * kHour);
    return date.addingTimeInterval(d * kHour);
}

// Picks the hour with the most session starts. With no counts, or when that hour lies in the
// night, the configured hour is used, so a learned hour never puts the daily slot into the night
// window.
int PlumoReengagement::getPeekHour() {
    const auto c = config();
    const auto sessions = getSessionConfig();
    if (sessions.empty())
        return c->peekHour();
    std::string ordered;
    int best = -1;
    long long bestCount = 0;
    for (const auto& [hour, count] : sessions) {
        ordered += (ordered.empty() ? "" : ", ") + std::to_string(hour) + ": " + std::to_string(count);
        if (count > bestCount) { // ascending hours: a tie keeps the smaller one
            best = hour;
            bestCount = count;
        }
    }
    PlumoLogger::debug("[REN] ordered sessions: {" + ordered + "}");
    if (best >= 0 && best >= c->nightEndHour() && best < c->nightStartHour())
        return best;
    return c->peekHour();
}

// Grows in a straight line and stops growing at day 9. With a base of 100 and a factor of 0.1, day
// 3 gives 130, and day 9 and later give 190.
double PlumoReengagement::rewardForDays(int days) {
    const auto c = config();
    return c->baseAmount() + std::min(days, 9) * (c->baseAmount() * c->adjustmentFactor());
}

// Counts calendar days, not spans of 24 hours: 23:50 to 00:10 the next morning is one day. The
// order of the two dates does not matter.
int PlumoReengagement::daysBetweenDateAndDate(pf::Date a, pf::Date b) {
    return static_cast<int>(std::llabs(civilDay(localParts(b)) - civilDay(localParts(a))));
}

double PlumoReengagement::rewardForDaysBetweenDateAndDate(pf::Date a, pf::Date b) {
    return rewardForDays(daysBetweenDateAndDate(a, b));
}

bool PlumoReengagement::isSameDayWithDate1Date2(pf::Date a, pf::Date b) {
    const auto x = localParts(a), y = localParts(b);
    return x.tm_year == y.tm_year && x.tm_mon == y.tm_mon && x.tm_mday == y.tm_mday;
}

bool PlumoReengagement::isSameHourWithDate1Date2(pf::Date a, pf::Date b) {
    return isSameDayWithDate1Date2(a, b) && localParts(a).tm_hour == localParts(b).tm_hour;
}

// A message configured at the publisher wins; next comes a random one of four texts from the
// resource bundle, with the English text where the bundle has none. The number drawn must stay
// within the size of the table.
std::string PlumoReengagement::randomRewardMessage() {
    if (const auto configured = PlumoDefaultPublisher::sharedInstance().getRandomReMessage())
        return *configured;
    const auto bundle = PlumoResourceBundle::named("PlumoVideoUnitResources.bundle");
    if (!bundle)
        return "Come back!";
    static const std::pair<const char*, const char*> kTexts[] = {
        {"QLVRENCoinsWaiting", "%d coins waiting for you!"},
        {"QLVRENCoinsCollect", "Collect %d coins!"},
        {"QLVRENCoinsCollectNow", "Reward! Collect %d coins now!"},
        {"QLVRENCoinsComeBack", "Come back! Get %d coins!"},
    };
    const auto& [key, english] = kTexts[pf::Random::below(4)];
    const auto text = bundle->localizedString(key);
    return text && !text->empty() ? *text : english;
}

// The alert shows the amount after the publisher's adjustment, while the user info keeps the raw
// points. rewardUser adjusts those again when it pays, so storing the adjusted amount would apply
// the adjustment twice.
pf::LocalNotification PlumoReengagement::c5notificationWithFireDateAndDay(pf::Date fireDate, int day) {
    const double points = rewardForDays(day);
    const int amount = PlumoDefaultPublisher::sharedInstance().adjustReengagementReward(points);
    pf::LocalNotification n;
    n.fireDate = fireDate.secondsSinceReference;
    n.timeZone = "system";
    // The message comes from the server or a string table: only its one number is filled in.
    n.alertBody = NSString_PlumoUtils::formatWithOneNumber(randomRewardMessage(), amount);
    n.soundName = getLocalReminderSoundName();
    n.badgeNumber = 0;
    n.userInfo[kIdKey] = "0";
    n.userInfo[kScheduleDateKey] = numberText(pf::Date::now().secondsSinceReference);
    n.userInfo[kRewardKey] = numberText(points);
    return n;
}

// The id written by c5notificationWithFireDateAndDay sets these apart from other local
// notifications of the app, which clearC5Notifications must leave in place.
bool PlumoReengagement::isReengagementNotification(const pf::LocalNotification& n) {
    const auto it = n.userInfo.find(kIdKey);
    return it != n.userInfo.end() && it->second == "0";
}

double PlumoReengagement::rewardOf(const pf::LocalNotification& n) {
    const auto it = n.userInfo.find(kRewardKey);
    return it == n.userInfo.end() ? 0 : numberOf(it->second);
}

// --- The platform's schedule

void PlumoReengagement::clearC5Notifications() {
    const auto count = [] { return std::to_string(pf::LocalNotifications::scheduledLocalNotifications().size()); };
    PlumoLogger::debug("[REN] clear notifications, num scheduled: " + count());
    pf::LocalNotifications::cancelLocalNotificationsWhere(isReengagementNotification);
    PlumoLogger::debug("[REN] cleared notifications, num scheduled: " + count());
}

// Cancels those notifications of the saved plan whose time has passed. Each is identified by its
// creation time and fire date together, so one from another plan that happens to share a fire date
// is kept.
void PlumoReengagement::clearExpiredNotifications() {
    PlumoLogger::debug("[REN] clear expired notifications");
    const double now = pf::Date::now().secondsSinceReference;
    std::set<std::pair<std::string, double>> expired;
    for (const auto& n : savedScheduledNotifications())
        if (n.userInfo.count(kScheduleDateKey) && n.fireDate < now)
            expired.emplace(n.userInfo.at(kScheduleDateKey), n.fireDate);
    if (expired.empty())
        return;
    pf::LocalNotifications::cancelLocalNotificationsWhere([&expired](const pf::LocalNotification& n) {
        const auto it = n.userInfo.find(kScheduleDateKey);
        return it != n.userInfo.end() && expired.count({it->second, n.fireDate});
    });
}

void PlumoReengagement::listC5Notifications(bool verbose) {
    const auto log = [verbose](const std::string& line) {
        if (verbose)
            PlumoLogger::normal(line);
        else
            PlumoLogger::debug(line);
    };
    log(std::string("[REN] notifications enabled: ") + (getNotificationsEnabled() ? "YES" : "NO"));
    for (const auto& n : pf::LocalNotifications::scheduledLocalNotifications())
        log("[REN] notif date: " + formatDate(pf::Date{n.fireDate}) + ", title: " + n.alertBody);
}

// Permission for alerts or badges is enough; sound alone does not count as enabled.
bool PlumoReengagement::getNotificationsEnabled() {
    const unsigned types = pf::PushNotifications::currentUserNotificationTypes();
    return (types & (pf::PushNotifications::kAlert | pf::PushNotifications::kBadge)) != 0;
}

void PlumoReengagement::registerC5Notifications() {
    if (PlumoUtils::isUserNotificationsSupported())
        pf::PushNotifications::registerUserNotificationSettings(
            pf::PushNotifications::kAlert | pf::PushNotifications::kBadge | pf::PushNotifications::kSound);
}

// --- Collecting

double PlumoReengagement::rewardUser() {
    // Must be read before saveLastSession overwrites it. The stamp is renewed even when the
    // feature is off, so the next call measures from this moment.
    const auto last = getLastSession();
    PlumoLogger::debug("[REN] last session: " + (last ? last->iso8601() : std::string("(null)")));
    saveLastSession();
    const auto c = PlumoDefaultPublisher::sharedInstance().getReengageConfig();
    if (!c || !c->randomNotificationsEnabled() || !getNotificationsEnabled())
        return -2;
    if (!last)
        return -1;
    const auto plan = scheduleC5NotificationsFromDate(false, *last);
    const double now = pf::Date::now().secondsSinceReference;
    const pf::LocalNotification* picked = nullptr;
    // The plan is in time order, so the search ends at the first date still ahead. If days 0, 1
    // and 2 have passed and day 3 has not, only the day 2 reward is paid, not the sum.
    for (const auto& n : plan) {
        if (n.fireDate > now)
            break;
        picked = &n;
    }
    // Nothing has fired yet: the notifications stay scheduled, as they are cancelled only once a
    // reward is collected.
    if (!picked)
        return -1;
    const double points = rewardOf(*picked);
    clearC5Notifications();
    const int amount = PlumoDefaultPublisher::sharedInstance().adjustReengagementReward(points);
    PlumoLogger::debug("[REN] USER RE-ENGAGED WITH REWARD: " + std::to_string(static_cast<double>(amount)));
    return amount;
}

// --- Sessions and stored state

void PlumoReengagement::appSessionStarted() {
    PlumoLogger::debug("[REN] session started");
    auto sessions = getSessionConfig();
    const int hour = localParts(pf::Date::now()).tm_hour;
    const long long count = ++sessions[hour];
    saveSessionConfig(sessions);
    PlumoLogger::debug("[REN] num sessions for hour: " + std::to_string(hour) + " is " + std::to_string(count));
}

// Freezes the offset in force together with the time of leaving. rewardUser replays from this
// pair, so a schedule made later with a new offset does not alter it until the next stop.
void PlumoReengagement::appSessionStopped() {
    PlumoLogger::debug("[REN] session stopped");
    saveLastNotificationOffsetSession(getLastNotificationOffset(false), true);
    saveLastSession();
}

// Replaces the saved plan as a whole; an empty list leaves the former one in place.
void PlumoReengagement::saveScheduledNotifications(const std::vector<pf::LocalNotification>& notifications) {
    if (notifications.empty())
        return;
    pf::PlistArray list;
    for (const auto& n : notifications)
        list.push_back(pf::LocalNotifications::toPlist(n));
    reengagementDefaults().setObject(kScheduledKey, pf::Plist(list));
    reengagementDefaults().synchronize();
}

std::vector<pf::LocalNotification> PlumoReengagement::savedScheduledNotifications() {
    std::vector<pf::LocalNotification> out;
    if (const auto list = reengagementDefaults().arrayForKey(kScheduledKey))
        for (const auto& entry : *list)
            if (entry.isDict())
                out.push_back(pf::LocalNotifications::fromPlist(entry));
    return out;
}

// Entries whose key is not an hour from 0 to 23 are dropped, so callers can use the keys as hours
// without checking.
std::map<int, long long> PlumoReengagement::getSessionConfig() {
    std::map<int, long long> out;
    if (const auto stored = reengagementDefaults().dictionaryForKey(kSessionsKey))
        for (const auto& [hour, count] : *stored) {
            std::size_t used = 0;
            const int h = pf::integerFromText<int>(hour, &used).value_or(-1);
            if (h >= 0 && h < 24)
                out[h] = count.asInteger();
        }
    return out;
}

void PlumoReengagement::saveSessionConfig(const std::map<int, long long>& sessions) {
    pf::PlistDict dict;
    // Dictionary keys in a property list are text, so the hours are written as such and parsed
    // again by getSessionConfig.
    for (const auto& [hour, count] : sessions)
        dict[std::to_string(hour)] = pf::Plist(count);
    reengagementDefaults().setObject(kSessionsKey, pf::Plist(dict));
    reengagementDefaults().synchronize();
}

std::optional<pf::Date> PlumoReengagement::getLastSession() {
    return reengagementDefaults().dateForKey(kLastSessionKey);
}

void PlumoReengagement::saveLastSession() {
    reengagementDefaults().setObject(kLastSessionKey, pf::Plist(pf::Date::now()));
    reengagementDefaults().synchronize();
}

// The session copy is used only if it exists; the test looks for the object because 0 is a valid
// offset and could not tell a missing value from a stored one.
int PlumoReengagement::getLastNotificationOffset(bool session) {
    if (session && reengagementDefaults().objectForKey(kOffsetSessionKey))
        return pf::clampToInteger<int>(reengagementDefaults().integerForKey(kOffsetSessionKey));
    return pf::clampToInteger<int>(reengagementDefaults().integerForKey(kOffsetKey));
}

void PlumoReengagement::saveLastNotificationOffsetSession(int offset, bool session) {
    reengagementDefaults().setInteger(session ? kOffsetSessionKey : kOffsetKey, offset);
    reengagementDefaults().synchronize();
}
