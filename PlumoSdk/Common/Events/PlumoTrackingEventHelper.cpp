/*
 * Records what happens in the SDK as events in the database and posts them to the backend in
 * batches. The named add methods map their arguments onto generic fields (publisher, advertiser,
 * p1 to p6) and end in one common method, which checks the settings, fills in device and app
 * values and saves the record in a transaction. Sending is a separate path: sendEventsToBackEnd
 * reads the oldest batch and decides whether it is due, then sendEvents posts it, removes it and
 * saves the time. Both paths need tracking enabled, a non-zero interval and an app type, which
 * setPublisherId or setAdvertiserId sets.
 */
#include "PlumoSdk/Common/Events/PlumoTrackingEventHelper.h"

#include <algorithm>

#include "PlumoSdk/Common/Core/PlumoAbstractConfiguration.h"
#include "PlumoSdk/Common/Core/PlumoSdkConstants.h"
#include "PlumoSdk/Common/Network/PlumoAbstractBackendCommunication.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"

namespace {
// Stored as the ad unit of the game wall events. Since it is not empty, these events count as
// priority when sendEventsToBackEnd is asked to check for it.
constexpr const char* kGameWallAd = "GAMEWALL_AD";
// A missing reward gives an empty text, which stays distinct from the "0" of a reward without
// points.
std::string pointsText(const std::optional<PlumoEventReward>& r) {
    return r ? std::to_string(r->plumoPoints) : "";
}
} // namespace

// The app and SDK versions are read once here and copied into each event built later. No app type
// is passed in, so the id setters have to supply it before events are accepted.
PlumoTrackingEventHelper::PlumoTrackingEventHelper(std::shared_ptr<PlumoAbstractDatabase> database,
                                                   std::shared_ptr<PlumoAbstractStateStore> stateStore,
                                                   std::shared_ptr<PlumoAbstractBackendCommunication> backend,
                                                   bool testMode)
    : m_database(std::move(database)), m_stateStore(std::move(stateStore)), m_backendCommunication(std::move(backend)),
      m_testModeEnabled(testMode), m_appVersion(PlumoUtils::appVersion()), m_sdkVersion(plumo::kSdkVersion) {}

PlumoTrackingEventHelper::~PlumoTrackingEventHelper() {
    PlumoLogger::logDealloc("PlumoTrackingEventHelper", this);
}

// Shares m_appId with setAdvertiserId, so the later of the two calls decides both id and type.
// Type 2 makes sendEvents post as "publisher".
void PlumoTrackingEventHelper::setPublisherId(const std::string& id) {
    m_appId = id;
    m_appType = 2;
}

// Type 1 makes sendEvents post as "advertiser"; an earlier publisher id is overwritten.
void PlumoTrackingEventHelper::setAdvertiserId(const std::string& id) {
    m_appId = id;
    m_appType = 1;
}

// On the advertiser's side this app's own id goes into the advertiser field and the reward's app
// id into the publisher field. The points travel as text in p1.
void PlumoTrackingEventHelper::addAdvertiserRewardEarn(const PlumoEventReward& r) {
    addEventAndGroupAndPublisherIdAndAdvertiserIdAndP4AndP1AndP2AndP3AndServingIdAndCampaignId(
        "CLIENT_EARN", REWARD, r.appId, m_appId, 0, std::to_string(r.plumoPoints), "", 0, "", r.campaignId);
}

// The event is recorded even without a reward: publisher and points are then empty and the
// campaign is 0. The reason goes into p2.
void PlumoTrackingEventHelper::addAdvertiserRewardEarnFailAndReason(const std::optional<PlumoEventReward>& r,
                                                                    const std::string& reason) {
    addEventAndGroupAndPublisherIdAndAdvertiserIdAndP4AndP1AndP2AndP3AndServingIdAndCampaignId(
        "CLIENT_EARN_FAILED", REWARD, r ? r->appId : "", m_appId, 0, pointsText(r), reason, 0, "",
        r ? r->campaignId : 0);
}

// The end time goes into p4 and the start time into p3. p4 comes first in the parameter list, so
// the two arguments appear in reverse order in the call.
void PlumoTrackingEventHelper::addAdvertiserAppSessionStartTimeEndTime(const std::string& publisherId,
                                                                       std::int64_t start, std::int64_t end) {
    addEventAndGroupAndPublisherIdAndAdvertiserIdAndP4AndP1AndP2AndP3AndServingIdAndCampaignId(
        "CLIENT_ADVERTISER_SESSION", ADVERTISER_SESSION, publisherId, m_appId, end, "", "", start, "", 0);
}

// The mirror image of addAdvertiserRewardEarn: here m_appId is the publisher and the reward's app
// the advertiser. p3 carries the hidden flag as 1 or 0, while p2 is the fixed text "false".
void PlumoTrackingEventHelper::addPublisherRewardClaimedAndIsHidden(const PlumoEventReward& r, bool hidden) {
    addEventAndGroupAndPublisherIdAndAdvertiserIdAndP4AndP1AndP2AndP3AndServingIdAndCampaignId(
        "CLIENT_CLAIM", REWARD, m_appId, r.appId, 0, std::to_string(r.plumoPoints), "false", hidden ? 1 : 0, "",
        r.campaignId);
}

// Handles a missing reward as the advertiser's failure event does, but leaves the advertiser field
// empty instead of the publisher field.
void PlumoTrackingEventHelper::addPublisherRewardClaimedFailAndReason(const std::optional<PlumoEventReward>& r,
                                                                      const std::string& reason) {
    addEventAndGroupAndPublisherIdAndAdvertiserIdAndP4AndP1AndP2AndP3AndServingIdAndCampaignId(
        "CLIENT_CLAIM_FAILED", REWARD, m_appId, r ? r->appId : "", 0, pointsText(r), reason, 0, "",
        r ? r->campaignId : 0);
}

// The offer goes into the advertiser field, res into p4 and the position into p3. No ad unit is
// stored, so such an event does not by itself make a batch a priority.
void PlumoTrackingEventHelper::addPublisherImpresionAndResAndServingIdAndPosAndCampaignId(const std::string& offer,
                                                                                          std::int64_t res,
                                                                                          const std::string& servingId,
                                                                                          std::int64_t pos,
                                                                                          std::int64_t campaignId) {
    addEventAndGroupAndPublisherIdAndAdvertiserIdAndP4AndP1AndP2AndP3AndServingIdAndCampaignId(
        "IMPRESSION", OFFERING, m_appId, offer, res, "", "", pos, servingId, campaignId);
}

// Records the same "IMPRESSION" type as the variant with a position, but p3 is 0, p2 says "video"
// for a video, and the four l-values and the ad unit are filled. A reader of the events has to
// tell the variants apart by these fields.
void PlumoTrackingEventHelper::addPublisherImpresion(const std::string& offer, std::int64_t res,
                                                     const std::string& servingId, std::int64_t campaignId, bool video,
                                                     std::int32_t lo, std::int32_t lu, std::int32_t lx, std::int32_t ly,
                                                     const std::string& adUnitId) {
    addEventAndGroupAndPublisherIdAndAdvertiserIdAndP4AndP1AndP2AndP3AndServingIdAndCampaignIdAndP5AndP6AndLoAndLuAndLxAndLyAndAdUnitId(
        "IMPRESSION", OFFERING, m_appId, offer, res, "", video ? "video" : "", 0, servingId, campaignId, "", "", lo, lu,
        lx, ly, adUnitId);
}

// Uses another group than the closing, button and opening events of the game wall, so it can be
// enabled separately from them.
void PlumoTrackingEventHelper::addPublisherGWImpression() {
    addEventAndGroupAndPublisherIdAndAdvertiserIdAndP4AndP1AndP2AndP3AndServingIdAndCampaignIdAndAdUnitId(
        "IMPRESSION_GW", OFFERING_EXTRAS_1, m_appId, "", 0, "", "", 0, "", 0, kGameWallAd);
}
void PlumoTrackingEventHelper::addPublisherGWCloseImpression() {
    addEventAndGroupAndPublisherIdAndAdvertiserIdAndP4AndP1AndP2AndP3AndServingIdAndCampaignIdAndAdUnitId(
        "IMPRESSION_GW_CLOSE", OFFERING_EXTRAS_2, m_appId, "", 0, "", "", 0, "", 0, kGameWallAd);
}
void PlumoTrackingEventHelper::addPublisherGWButtonImpression() {
    addEventAndGroupAndPublisherIdAndAdvertiserIdAndP4AndP1AndP2AndP3AndServingIdAndCampaignIdAndAdUnitId(
        "IMPRESSION_GW_BUTTON", OFFERING_EXTRAS_2, m_appId, "", 0, "", "", 0, "", 0, kGameWallAd);
}
// There is no offer here, so the source of the opening is carried in the advertiser field.
void PlumoTrackingEventHelper::addPublisherGWOpen(const std::string& source) {
    addEventAndGroupAndPublisherIdAndAdvertiserIdAndP4AndP1AndP2AndP3AndServingIdAndCampaignIdAndAdUnitId(
        "OPEN", OFFERING_EXTRAS_2, m_appId, source, 0, "", "", 0, "", 0, kGameWallAd);
}
// Goes through the form without an ad unit, so unlike the game wall events it does not trigger a
// priority send.
void PlumoTrackingEventHelper::addPublisherAppImpression() {
    addEventAndGroupAndPublisherIdAndAdvertiserIdAndP4AndP1AndP2AndP3AndServingIdAndCampaignId(
        "IMPRESSION_APP", OFFERING_EXTRAS_2, m_appId, "", 0, "", "", 0, "", 0);
}

// The duration is stored as given, not derived from the two times: start 1000, end 5000 and
// duration 3000 become p3 = 1000, p4 = 5000 and p2 = "3000".
void PlumoTrackingEventHelper::addPublisherAppSessionEndTimeDuration(std::int64_t start, std::int64_t end,
                                                                     std::uint64_t duration) {
    addEventAndGroupAndPublisherIdAndAdvertiserIdAndP4AndP1AndP2AndP3AndServingIdAndCampaignId(
        "CLIENT_PUBLISHER_SESSION", PUBLISHER_SESSION, m_appId, "", end, "", std::to_string(duration), start, "", 0);
}

// The only add method here that fills p5 and p6: p1 holds the error code as text, p2 the reason,
// p5 the error message and p6 the URL. The four l-values stay -1 because they do not apply.
void PlumoTrackingEventHelper::addPublisherClickUrlFailed(const std::string& offer, const std::string& servingId,
                                                          std::int64_t campaignId, const std::string& reason,
                                                          std::int64_t errorCode, const std::string& errorMsg,
                                                          const std::string& clickUrl, const std::string& adUnitId) {
    addEventAndGroupAndPublisherIdAndAdvertiserIdAndP4AndP1AndP2AndP3AndServingIdAndCampaignIdAndP5AndP6AndLoAndLuAndLxAndLyAndAdUnitId(
        "CLICK_URL_FAILED", CLICK_URL, m_appId, offer, 0, std::to_string(errorCode), reason, 0, servingId, campaignId,
        errorMsg, clickUrl, -1, -1, -1, -1, adUnitId);
}

// Progress goes into p3 and reward into p4. This event has a group of its own, while the other
// video events share the extras group, so it can be recorded with those switched off.
void PlumoTrackingEventHelper::addPublisherVideoWatchedEvent(const std::string& offer, const std::string& adUnitId,
                                                             std::int64_t progress, std::int64_t reward,
                                                             const std::string& servingId, std::int64_t campaignId) {
    addEventAndGroupAndPublisherIdAndAdvertiserIdAndP4AndP1AndP2AndP3AndServingIdAndCampaignIdAndAdUnitId(
        "VIDEO_PREQUALIFICATION_WATCHED", VIDEO_PREQUALIFICATION, m_appId, offer, reward, "", "", progress, servingId,
        campaignId, adUnitId);
}

// p3 tells an automatic start (1) from one that was not automatic (0).
void PlumoTrackingEventHelper::addPublisherVideoStartEvent(const std::string& offer, const std::string& adUnitId,
                                                           bool autoPlay, const std::string& servingId,
                                                           std::int64_t campaignId) {
    addEventAndGroupAndPublisherIdAndAdvertiserIdAndP4AndP1AndP2AndP3AndServingIdAndCampaignIdAndAdUnitId(
        "VIDEO_PREQUALIFICATION_START", VIDEO_PREQUALIFICATION_EXTRAS, m_appId, offer, 0, "", "", autoPlay ? 1 : 0,
        servingId, campaignId, adUnitId);
}

// The error text takes p2, the field the other failure events use for their reason.
void PlumoTrackingEventHelper::addPublisherVideoFailedEvent(const std::string& offer, const std::string& adUnitId,
                                                            const std::string& errorStr, const std::string& servingId,
                                                            std::int64_t campaignId) {
    addEventAndGroupAndPublisherIdAndAdvertiserIdAndP4AndP1AndP2AndP3AndServingIdAndCampaignIdAndAdUnitId(
        "VIDEO_PREQUALIFICATION_FAILED", VIDEO_PREQUALIFICATION_EXTRAS, m_appId, offer, 0, "", errorStr, 0, servingId,
        campaignId, adUnitId);
}

// One event type covers both directions; p3 is 1 for muted and 0 for unmuted.
void PlumoTrackingEventHelper::addpublisherVideoMuteEvent(const std::string& offer, const std::string& adUnitId,
                                                          bool muted, const std::string& servingId,
                                                          std::int64_t campaignId) {
    addEventAndGroupAndPublisherIdAndAdvertiserIdAndP4AndP1AndP2AndP3AndServingIdAndCampaignIdAndAdUnitId(
        "VIDEO_PREQUALIFICATION_MUTE", VIDEO_PREQUALIFICATION_EXTRAS, m_appId, offer, 0, "", "", muted ? 1 : 0,
        servingId, campaignId, adUnitId);
}

// Takes no ad unit, unlike the other video events, so the stored ad unit is empty.
void PlumoTrackingEventHelper::addPublisherVideoFullscreenEvent(const std::string& offer, const std::string& servingId,
                                                                std::int64_t campaignId) {
    addEventAndGroupAndPublisherIdAndAdvertiserIdAndP4AndP1AndP2AndP3AndServingIdAndCampaignId(
        "VIDEO_PREQUALIFICATION_FULLSCREEN", VIDEO_PREQUALIFICATION_EXTRAS, m_appId, offer, 0, "", "", 0, servingId,
        campaignId);
}

void PlumoTrackingEventHelper::addPublisherVideoReplayEvent(const std::string& offer, const std::string& adUnitId,
                                                            const std::string& servingId, std::int64_t campaignId) {
    addEventAndGroupAndPublisherIdAndAdvertiserIdAndP4AndP1AndP2AndP3AndServingIdAndCampaignIdAndAdUnitId(
        "VIDEO_PREQUALIFICATION_REPLAY", VIDEO_PREQUALIFICATION_EXTRAS, m_appId, offer, 0, "", "", 0, servingId,
        campaignId, adUnitId);
}

// The appId argument fills the advertiser field, where the other video events put the offer; the
// publisher is still m_appId. The played amount goes into p3.
void PlumoTrackingEventHelper::addPublisherVideoPausedEvent(std::int64_t played, const std::string& appId,
                                                            const std::string& adUnitId, const std::string& servingId,
                                                            std::int64_t campaignId) {
    addEventAndGroupAndPublisherIdAndAdvertiserIdAndP4AndP1AndP2AndP3AndServingIdAndCampaignIdAndAdUnitId(
        "VIDEO_PREQUALIFICATION_PAUSED", VIDEO_PREQUALIFICATION_EXTRAS, m_appId, appId, 0, "", "", played, servingId,
        campaignId, adUnitId);
}

void PlumoTrackingEventHelper::addPublisherVideoClosedEvent(const std::string& offer, const std::string& adUnitId,
                                                            const std::string& servingId, std::int64_t campaignId) {
    addEventAndGroupAndPublisherIdAndAdvertiserIdAndP4AndP1AndP2AndP3AndServingIdAndCampaignIdAndAdUnitId(
        "VIDEO_PREQUALIFICATION_CLOSED", VIDEO_PREQUALIFICATION_EXTRAS, m_appId, offer, 0, "", "", 0, servingId,
        campaignId, adUnitId);
}

// Both types are written as text into p1 and p2, and only the action is a number, in p3.
void PlumoTrackingEventHelper::addPublisherBannerNotificationActionEvent(int bannerType, int layoutType, int action) {
    addEventAndGroupAndPublisherIdAndAdvertiserIdAndP4AndP1AndP2AndP3AndServingIdAndCampaignId(
        "BANNER_NOTIFICATION_ACTION", BANNER_NOTIFICATION, m_appId, "", 0, std::to_string(bannerType),
        std::to_string(layoutType), action, "", 0);
}

// The enabled state is the text "true" or "false" in p2, not a 1 or 0 in p3 as with the video
// flags. p1 is "onSchedule" or empty.
void PlumoTrackingEventHelper::addPublisherNotificationsEnabledEventOnSchedule(bool enabled, bool onSchedule) {
    addEventAndGroupAndPublisherIdAndAdvertiserIdAndP4AndP1AndP2AndP3AndServingIdAndCampaignId(
        "NOTIFICATIONS_ENABLED", NOTIFICATIONS, m_appId, "", 0, onSchedule ? "onSchedule" : "",
        enabled ? "true" : "false", 0, "", 0);
}

// Forwards to the longest form with neutral values. The -1 for the four l-values equals their
// default in PlumoTrackingEvent, and the empty ad unit keeps the event out of the priority check.
void PlumoTrackingEventHelper::
    addEventAndGroupAndPublisherIdAndAdvertiserIdAndP4AndP1AndP2AndP3AndServingIdAndCampaignId(
        const std::string& type, int group, const std::string& publisherId, const std::string& advertiserId,
        std::int64_t p4, const std::string& p1, const std::string& p2, std::int64_t p3, const std::string& servingId,
        std::int64_t campaignId) {
    addEventAndGroupAndPublisherIdAndAdvertiserIdAndP4AndP1AndP2AndP3AndServingIdAndCampaignIdAndP5AndP6AndLoAndLuAndLxAndLyAndAdUnitId(
        type, group, publisherId, advertiserId, p4, p1, p2, p3, servingId, campaignId, "", "", -1, -1, -1, -1, "");
}

// Differs from the shorter form only in passing an ad unit on, which is what can give the event
// priority.
void PlumoTrackingEventHelper::
    addEventAndGroupAndPublisherIdAndAdvertiserIdAndP4AndP1AndP2AndP3AndServingIdAndCampaignIdAndAdUnitId(
        const std::string& type, int group, const std::string& publisherId, const std::string& advertiserId,
        std::int64_t p4, const std::string& p1, const std::string& p2, std::int64_t p3, const std::string& servingId,
        std::int64_t campaignId, const std::string& adUnitId) {
    addEventAndGroupAndPublisherIdAndAdvertiserIdAndP4AndP1AndP2AndP3AndServingIdAndCampaignIdAndP5AndP6AndLoAndLuAndLxAndLyAndAdUnitId(
        type, group, publisherId, advertiserId, p4, p1, p2, p3, servingId, campaignId, "", "", -1, -1, -1, -1,
        adUnitId);
}

void PlumoTrackingEventHelper::
    addEventAndGroupAndPublisherIdAndAdvertiserIdAndP4AndP1AndP2AndP3AndServingIdAndCampaignIdAndP5AndP6(
        const std::string& type, int group, const std::string& publisherId, const std::string& advertiserId,
        std::int64_t p4, const std::string& p1, const std::string& p2, std::int64_t p3, const std::string& servingId,
        std::int64_t campaignId, const std::string& p5, const std::string& p6) {
    addEventAndGroupAndPublisherIdAndAdvertiserIdAndP4AndP1AndP2AndP3AndServingIdAndCampaignIdAndP5AndP6AndLoAndLuAndLxAndLyAndAdUnitId(
        type, group, publisherId, advertiserId, p4, p1, p2, p3, servingId, campaignId, p5, p6, -1, -1, -1, -1, "");
}

// All named add methods end here, so the checks and the common values need to be kept in this one
// place only.
void PlumoTrackingEventHelper::
    addEventAndGroupAndPublisherIdAndAdvertiserIdAndP4AndP1AndP2AndP3AndServingIdAndCampaignIdAndP5AndP6AndLoAndLuAndLxAndLyAndAdUnitId(
        const std::string& type, int group, const std::string& publisherId, const std::string& advertiserId,
        std::int64_t p4, const std::string& p1, const std::string& p2, std::int64_t p3, const std::string& servingId,
        std::int64_t campaignId, const std::string& p5, const std::string& p6, std::int32_t lo, std::int32_t lu,
        std::int32_t lx, std::int32_t ly, const std::string& adUnitId) {
    // An event refused here is dropped, not kept for later: enabling tracking or a group
    // afterwards does not bring it back. The caller gets no result, only the log shows it.
    if (!hasBeenEnabledAndSetup() || !isEventGroupEnabled(group)) {
        PlumoLogger::debug("Tracking events not enabled or configured");
        return;
    }
    PlumoTrackingEvent e;
    e.network = PlumoUtils::networkValue();
    // Network state and time describe the moment of recording; the event may be sent much later.
    e.timestamp = PlumoUtils::currentTimeMillis();
    // The number serves the check above, while the record stores the group's name.
    e.groupId = PlumoEventGroupName(group);
    e.type = type;
    e.publisherId = publisherId;
    e.advertiserId = advertiserId;
    e.paramater1 = p1;
    e.paramater2 = p2;
    e.paramater5 = p5;
    e.paramater6 = p6;
    e.servingId = servingId;
    e.paramater3 = p3;
    e.paramater4 = p4;
    e.campaignId = campaignId;
    e.lo = lo;
    e.lu = lu;
    e.lx = lx;
    e.ly = ly;
    e.adUnitId = adUnitId;
    e.platform = PlumoUtils::getPlatform();
    e.osVersion = PlumoUtils::osVersion();
    e.deviceModel = PlumoUtils::deviceModel();
    // These ids are copied as they are now, so a later change affects new events only and leaves
    // stored ones alone.
    e.advertisingId = m_advertisingId;
    e.reportingId = m_reportingId;
    e.appId = m_appId;
    e.appVersion = m_appVersion;
    e.sdkVersion = m_sdkVersion;
    e.data = "";
    // Pass-through texts are looked up by event type. Without a map, or without an entry for this
    // type, pt stays none.
    if (m_passThrough)
        if (auto it = m_passThrough->find(type); it != m_passThrough->end())
            e.pt = it->second;
    addEvent(e);
}

// Does not check the enabled state or the group itself; its caller above has done that. A failure
// to save is only logged, so the add methods cannot report it.
void PlumoTrackingEventHelper::addEvent(const PlumoTrackingEvent& event) {
    PlumoLogger::debug("Saving event ...");
    std::optional<pf::Error> error;
    m_database->executeInTransaction(
        [&](sqlite3* db, std::optional<pf::Error>& e) -> std::any {
            // putValue returns just a bool, so the reason is taken from the connection here,
            // inside the transaction, before another statement can replace it.
            if (!m_database->eventTable().putValue(event, db))
                e = PlumoDatabaseSupport::prepareLastErrorForDatabase(db);
            return {};
        },
        error);
    if (error)
        PlumoLogger::error(error, "Failed to save event");
    else
        PlumoLogger::debug("Event saved");
}

// None stands for an empty table as well as for a failed read; only the log tells them apart.
std::optional<std::vector<PlumoTrackingEvent>> PlumoTrackingEventHelper::getAllEvents() {
    PlumoLogger::debug("Getting events ...");
    std::optional<pf::Error> error;
    const auto result = m_database->executeInTransaction(
        [&](sqlite3* db, std::optional<pf::Error>& e) -> std::any {
            return m_database->eventTable().getAllValuesFromDatabase(db, e);
        },
        error);
    if (error) {
        PlumoLogger::error(error, "Failed to fetch events");
        return std::nullopt;
    }
    PlumoLogger::debug("Events fetched");
    // The pointer form of any_cast gives null on a type mismatch instead of throwing. The type
    // named must be exactly what the lambda returns, the optional included, or the events would be
    // lost silently.
    if (const auto* events = std::any_cast<std::optional<std::vector<PlumoTrackingEvent>>>(&result))
        return *events;
    return std::nullopt;
}

// The limited counterpart of getAllEvents, with the same meaning of none. It hands out the oldest
// events first, so repeated rounds work through the table in order.
std::optional<std::vector<PlumoTrackingEvent>> PlumoTrackingEventHelper::getEvents(std::size_t limit) {
    std::optional<pf::Error> error;
    const auto result = m_database->executeInTransaction(
        [&](sqlite3* db, std::optional<pf::Error>& e) -> std::any {
            return m_database->eventTable().getValuesFromDatabase(db, limit, e);
        },
        error);
    if (error) {
        PlumoLogger::error(error, "Failed to fetch events");
        return std::nullopt;
    }
    if (const auto* events = std::any_cast<std::optional<std::vector<PlumoTrackingEvent>>>(&result))
        return *events;
    return std::nullopt;
}

bool PlumoTrackingEventHelper::hasAdUnitEvent() {
    std::optional<pf::Error> error;
    const auto result = m_database->executeInTransaction(
        [&](sqlite3* db, std::optional<pf::Error>& e) -> std::any {
            return m_database->eventTable().hasAdUnitEventInDatabase(db, e);
        },
        error);
    // The error is tested first, so after a failure the cast is not reached and the answer is no.
    return !error && std::any_cast<bool>(result);
}

// Used for the number of rows read, for the test whether a batch is full and for the cut in
// sendEvents; the three have to agree.
std::size_t PlumoTrackingEventHelper::batchSize() const {
    // 0 would send empty batches while events remain: it means the default.
    return m_eventsBatchSize == 0 ? 50 : m_eventsBatchSize;
}

// True means that a batch was sent and more events remain, so the caller can call again. False
// covers everything else: not set up, nothing stored, not yet due, sent completely, or failed.
bool PlumoTrackingEventHelper::sendEventsToBackEnd(bool force, bool checkPriority) {
    if (!hasBeenEnabledAndSetup())
        return false;
    // Only the batch is read: fewer rows than a batch also means fewer are stored.
    const auto batch = getEvents(batchSize());
    if (!batch || batch->empty())
        return false;
    // The batch in memory is searched first and the database asked only if nothing is found. An ad
    // unit event behind the batch, say the 60th with a batch size of 50, thus counts too; the
    // older events still go first.
    const bool priority =
        checkPriority &&
        (std::any_of(batch->begin(), batch->end(), [](const PlumoTrackingEvent& e) { return !e.adUnitId.empty(); }) ||
         hasAdUnitEvent());
    // Any one of four reasons suffices: priority, force, a full batch or elapsed time. With a
    // batch size of 50, 50 stored events go at once, while 12 wait for the interval. sendTime
    // stands last because it reads the state store.
    if (!priority && !force && batch->size() < batchSize() && !sendTime())
        return false;
    return sendEvents(*batch);
}

// Tells whether the send interval has passed since the last saved send. If that time cannot be
// loaded the answer is no, and only the other reasons can start a send.
bool PlumoTrackingEventHelper::sendTime() {
    std::optional<pf::Error> error;
    const std::int64_t last = m_stateStore->loadTrackingEventsSendTimestamp(error);
    if (error) {
        PlumoLogger::error(error, "Failed to loadTrackingEventsSendTimestamp");
        return false;
    }
    // The interval in milliseconds, capped at one minute on the development backend: 300 seconds
    // become 300000, or 60000 there, while 30 seconds stay 30000 on both. The cast before the
    // multiplication gives a 64-bit product.
    const std::int64_t step = (PlumoUtils::isDevBackendEnabled() && m_eventIntervalSeconds > 60)
                                  ? 60000
                                  : static_cast<std::int64_t>(m_eventIntervalSeconds) * 1000;
    return PlumoUtils::currentTimeMillis() >= last + step;
}

// The order is post, remove, save the time. Removing first would lose events if the post failed;
// in this order a failed removal leaves posted events stored, and a later round posts them again.
bool PlumoTrackingEventHelper::sendEvents(const std::vector<PlumoTrackingEvent>& events) {
    PlumoLogger::debug("Sending events");
    // Cuts a longer list to one batch. From sendEventsToBackEnd the list already fits, so nothing
    // is cut there.
    const std::vector<PlumoTrackingEvent> batch(
        events.begin(), events.begin() + static_cast<long>(std::min(batchSize(), events.size())));
    std::optional<pf::Error> error;
    // On failure nothing has been removed and no time saved, so the next round starts with the
    // same rows.
    if (!m_backendCommunication->sendTrackingEvents(batch, m_appType == 1 ? "advertiser" : "publisher", false, error)) {
        PlumoLogger::error(error, "Failed to send events");
        return false;
    }
    // Whether more are stored is asked in the same step as the removal, without reading them.
    const auto more = m_database->executeInTransaction(
        [&](sqlite3* db, std::optional<pf::Error>& e) -> std::any {
            // Deletes exactly the posted rows by sequence number; events added in the meantime
            // have other numbers and remain.
            if (!m_database->eventTable().removeEventsFromDatabase(db, batch)) {
                e = PlumoDatabaseSupport::prepareLastErrorForDatabase(db);
                // The empty result is not looked at: the error set above makes sendEvents return
                // before its final cast.
                return {};
            }
            return m_database->eventTable().hasValuesInDatabase(db, e);
        },
        error);
    if (error) {
        PlumoLogger::error(error, "Failed to remove sent events");
        return false;
    }
    PlumoLogger::debug("Events sent");
    // The time counts from the completed send, and each sent batch restarts the interval. If
    // saving fails, the events are already gone from the table; false merely stops the caller from
    // going on.
    if (auto saveError = m_stateStore->saveTrackingEventsSendTimestamp(PlumoUtils::currentTimeMillis())) {
        PlumoLogger::error(saveError, "Failed to save tracking event send timestamp");
        return false;
    }
    // With 120 events passed and a batch of 50 the first test already gives true. If the list
    // fitted, the answer comes from the check made after the removal.
    return batch.size() < events.size() || std::any_cast<bool>(more);
}

// Without a set, or with an empty one, no group is enabled; groups have to be listed to be
// recorded.
bool PlumoTrackingEventHelper::isEventGroupEnabled(int group) const {
    return m_activeEventGroups && !m_activeEventGroups->empty() && m_activeEventGroups->count(group);
}

// Guards both recording and sending. An interval of 0 counts as not configured, not as "send at
// once", and app type 0 means that neither id setter has taken effect.
bool PlumoTrackingEventHelper::hasBeenEnabledAndSetup() const {
    return m_enabled && m_eventIntervalSeconds != 0 && m_appType != 0;
}
