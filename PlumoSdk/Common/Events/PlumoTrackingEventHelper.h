/*
 * Turns typed calls into rows of one general event shape: a type, a group number, the ids and the
 * slots p1 to p6, lo to ly and an ad unit. Events wait in the database until a send removes them
 * in batches, so adding and sending are separate steps. The constructor takes only the three
 * collaborators and the test flag; the app's identity, the enabled flag, the groups and the batch
 * size arrive later through setters. Adds and sends share this state with the setters and there is
 * no lock among the fields, so configuration changes belong on the same queue.
 */
#pragma once
// Builds the SDK's tracking events, drops those whose group the configuration has not switched on,
// stores the rest in the side's events table and sends them to the backend in batches: when a batch
// is full, when the send interval has passed, when forced, or at once for ad-unit events when the
// caller asks for priority. One per worker, called only on the worker's serial queue.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "PlumoSdk/Common/Database/PlumoAbstractStateStore.h"
#include "PlumoSdk/Common/Events/PlumoTrackingEvent.h"

// A forward declaration is enough to hold the shared pointer; code that calls through
// backendCommunication() must include the full definition itself.
class PlumoAbstractBackendCommunication;

// What an event needs of a reward (its points, its app id and campaign id).
struct PlumoEventReward {
    // The defaults are also legal values, so a default reward cannot be told from a real one of
    // zero points. Methods that may have no reward take an optional instead.
    std::uint32_t plumoPoints = 0;
    std::string appId;
    std::int64_t campaignId = 0;
};

// Holds its collaborators by shared ownership and its configuration by value. A new helper starts
// disabled, with no group set and empty app and reporting ids, so the setters have to run before
// its events carry useful values.
class PlumoTrackingEventHelper {
public:
    PlumoTrackingEventHelper(std::shared_ptr<PlumoAbstractDatabase> database,
                             std::shared_ptr<PlumoAbstractStateStore> stateStore,
                             std::shared_ptr<PlumoAbstractBackendCommunication> backendCommunication, bool testMode);
    ~PlumoTrackingEventHelper();

    // No field or getter here matches the publisher id or the advertiser id, so neither can be
    // read back from this object. The advertiser id is also not the advertising id, which has its
    // own setter and field.
    void setPublisherId(const std::string& id);
    void setAdvertiserId(const std::string& id);

    // Reward events.
    void addAdvertiserRewardEarn(const PlumoEventReward& reward);
    // The reward is optional because a failure can come before any reward is known; pass nullopt
    // then, not a default reward.
    void addAdvertiserRewardEarnFailAndReason(const std::optional<PlumoEventReward>& reward, const std::string& reason);
    void addAdvertiserAppSessionStartTimeEndTime(const std::string& publisherId, std::int64_t start, std::int64_t end);
    void addPublisherRewardClaimedAndIsHidden(const PlumoEventReward& reward, bool hidden);
    void addPublisherRewardClaimedFailAndReason(const std::optional<PlumoEventReward>& reward,
                                                const std::string& reason);
    // Offer and game-wall events; `offer` is the offer's app id.
    void addPublisherImpresionAndResAndServingIdAndPosAndCampaignId(const std::string& offer, std::int64_t res,
                                                                    const std::string& servingId, std::int64_t pos,
                                                                    std::int64_t campaignId);
    // The four layout numbers are signed because -1 is what the shorter general adds store for
    // them; a real -1 would look the same as a value not given.
    void addPublisherImpresion(const std::string& offer, std::int64_t res, const std::string& servingId,
                               std::int64_t campaignId, bool video, std::int32_t lo, std::int32_t lu, std::int32_t lx,
                               std::int32_t ly, const std::string& adUnitId);
    void addPublisherGWImpression();
    void addPublisherGWCloseImpression();
    void addPublisherGWButtonImpression();
    void addPublisherGWOpen(const std::string& source);
    void addPublisherAppImpression();
    // The duration is passed separately and is unsigned, so a caller that derives it must check
    // the order first: start 100 and end 90 give -10, which would arrive as 18446744073709551606.
    void addPublisherAppSessionEndTimeDuration(std::int64_t start, std::int64_t end, std::uint64_t duration);
    // Most arguments are strings, so two of them swapped still compile; check the order at the
    // call, above all reason, error message and click URL.
    void addPublisherClickUrlFailed(const std::string& offer, const std::string& servingId, std::int64_t campaignId,
                                    const std::string& reason, std::int64_t errorCode, const std::string& errorMsg,
                                    const std::string& clickUrl, const std::string& adUnitId);
    // Progress and reward are neighbours of the same type, so a swap compiles unnoticed.
    void addPublisherVideoWatchedEvent(const std::string& offer, const std::string& adUnitId, std::int64_t progress,
                                       std::int64_t reward, const std::string& servingId, std::int64_t campaignId);
    void addPublisherVideoStartEvent(const std::string& offer, const std::string& adUnitId, bool autoPlay,
                                     const std::string& servingId, std::int64_t campaignId);
    void addPublisherVideoFailedEvent(const std::string& offer, const std::string& adUnitId,
                                      const std::string& errorStr, const std::string& servingId,
                                      std::int64_t campaignId);
    void addpublisherVideoMuteEvent(const std::string& offer, const std::string& adUnitId, bool muted,
                                    const std::string& servingId, std::int64_t campaignId);
    // Unlike the other video events, this one takes no ad unit id.
    void addPublisherVideoFullscreenEvent(const std::string& offer, const std::string& servingId,
                                          std::int64_t campaignId);
    void addPublisherVideoReplayEvent(const std::string& offer, const std::string& adUnitId,
                                      const std::string& servingId, std::int64_t campaignId);
    // The played amount comes first here, ahead of the app id, unlike the order in the other video
    // events.
    void addPublisherVideoPausedEvent(std::int64_t played, const std::string& appId, const std::string& adUnitId,
                                      const std::string& servingId, std::int64_t campaignId);
    void addPublisherVideoClosedEvent(const std::string& offer, const std::string& adUnitId,
                                      const std::string& servingId, std::int64_t campaignId);
    void addPublisherBannerNotificationActionEvent(int bannerType, int layoutType, int action);
    void addPublisherNotificationsEnabledEventOnSchedule(bool enabled, bool onSchedule);

    // The general add, in four forms with the same leading arguments; the forms without them store
    // p5 and p6 empty, lo to ly -1 and no ad unit. The full form is the one every other calls.
    void addEventAndGroupAndPublisherIdAndAdvertiserIdAndP4AndP1AndP2AndP3AndServingIdAndCampaignId(
        const std::string& type, int group, const std::string& publisherId, const std::string& advertiserId,
        std::int64_t p4, const std::string& p1, const std::string& p2, std::int64_t p3, const std::string& servingId,
        std::int64_t campaignId);
    void addEventAndGroupAndPublisherIdAndAdvertiserIdAndP4AndP1AndP2AndP3AndServingIdAndCampaignIdAndAdUnitId(
        const std::string& type, int group, const std::string& publisherId, const std::string& advertiserId,
        std::int64_t p4, const std::string& p1, const std::string& p2, std::int64_t p3, const std::string& servingId,
        std::int64_t campaignId, const std::string& adUnitId);
    // The two last strings are p5 and p6, not an ad unit; an event that needs both must use the
    // full form.
    void addEventAndGroupAndPublisherIdAndAdvertiserIdAndP4AndP1AndP2AndP3AndServingIdAndCampaignIdAndP5AndP6(
        const std::string& type, int group, const std::string& publisherId, const std::string& advertiserId,
        std::int64_t p4, const std::string& p1, const std::string& p2, std::int64_t p3, const std::string& servingId,
        std::int64_t campaignId, const std::string& p5, const std::string& p6);
    void
    addEventAndGroupAndPublisherIdAndAdvertiserIdAndP4AndP1AndP2AndP3AndServingIdAndCampaignIdAndP5AndP6AndLoAndLuAndLxAndLyAndAdUnitId(
        const std::string& type, int group, const std::string& publisherId, const std::string& advertiserId,
        std::int64_t p4, const std::string& p1, const std::string& p2, std::int64_t p3, const std::string& servingId,
        std::int64_t campaignId, const std::string& p5, const std::string& p6, std::int32_t lo, std::int32_t lu,
        std::int32_t lx, std::int32_t ly, const std::string& adUnitId);
    void addEvent(const PlumoTrackingEvent& event);

    // Has no limit, so it can load a large backlog into memory; getEvents bounds the read.
    std::optional<std::vector<PlumoTrackingEvent>> getAllEvents();
    // The first `limit` stored events, oldest first; none when there are none or the read failed.
    std::optional<std::vector<PlumoTrackingEvent>> getEvents(std::size_t limit);
    // YES when stored events remain after a successful send of one batch.
    bool sendEventsToBackEnd(bool force, bool checkPriority);
    bool sendTime();
    // Sends the first batch of the events and removes it; YES when events remain stored.
    bool sendEvents(const std::vector<PlumoTrackingEvent>& events);
    // The most events one send carries: the configuration's batch size, 50 for 0.
    std::size_t batchSize() const;
    // Group numbers are compared as plain ints, the element type of the active set.
    bool isEventGroupEnabled(int group) const;
    bool hasBeenEnabledAndSetup() const;

    unsigned appType() const { return m_appType; }
    const std::string& appId() const { return m_appId; }
    bool enabled() const { return m_enabled; }
    // Only flips the flag; events already stored are not touched by this call.
    void setEnabled(bool v) { m_enabled = v; }
    std::uint32_t eventIntervalSeconds() const { return m_eventIntervalSeconds; }
    void setEventIntervalSeconds(std::uint32_t v) { m_eventIntervalSeconds = v; }
    // An absent set and an empty set are different states, so check the optional before reading
    // it.
    const std::optional<std::set<int>>& activeEventGroups() const { return m_activeEventGroups; }
    void setActiveEventGroups(std::optional<std::set<int>> v) { m_activeEventGroups = std::move(v); }
    const std::string& reportingId() const { return m_reportingId; }
    void setReportingId(const std::string& v) { m_reportingId = v; }
    // Returns the configured number as set, which may be 0; use batchSize() for the number a send
    // goes by.
    std::uint32_t eventsBatchSize() const { return m_eventsBatchSize; }
    void setEventsBatchSize(std::uint32_t v) { m_eventsBatchSize = v; }
    void setPassThrough(std::optional<std::map<std::string, std::string>> v) { m_passThrough = std::move(v); }
    const std::string& advertisingId() const { return m_advertisingId; }
    void setAdvertisingId(const std::string& v) { m_advertisingId = v; }
    const std::string& appVersion() const { return m_appVersion; }
    const std::string& sdkVersion() const { return m_sdkVersion; }
    const std::optional<std::map<std::string, std::string>>& passThrough() const { return m_passThrough; }
    std::shared_ptr<PlumoAbstractDatabase> database() const { return m_database; }
    // Only replaces the pointer: events stored in the previous database are not carried over.
    void setDatabase(std::shared_ptr<PlumoAbstractDatabase> v) { m_database = std::move(v); }
    std::shared_ptr<PlumoAbstractStateStore> stateStore() const { return m_stateStore; }
    void setStateStore(std::shared_ptr<PlumoAbstractStateStore> v) { m_stateStore = std::move(v); }
    std::shared_ptr<PlumoAbstractBackendCommunication> backendCommunication() const { return m_backendCommunication; }
    void setBackendCommunication(std::shared_ptr<PlumoAbstractBackendCommunication> v) {
        m_backendCommunication = std::move(v);
    }
    bool testModeEnabled() const { return m_testModeEnabled; }
    void setTestModeEnabled(bool v) { m_testModeEnabled = v; }
    void setAppType(unsigned v) { m_appType = v; }
    void setAppId(const std::string& v) { m_appId = v; }
    void setAppVersion(const std::string& v) { m_appVersion = v; }
    void setSdkVersion(const std::string& v) { m_sdkVersion = v; }

private:
    bool hasAdUnitEvent();
    // Shared ownership keeps the collaborators alive as long as the helper; one that held the
    // helper by shared pointer in turn would keep both alive for good.
    std::shared_ptr<PlumoAbstractDatabase> m_database;
    std::shared_ptr<PlumoAbstractStateStore> m_stateStore;
    std::shared_ptr<PlumoAbstractBackendCommunication> m_backendCommunication;
    // The only plain value without a default here, so any constructor must set it.
    bool m_testModeEnabled;
    unsigned m_appType = 0;
    std::string m_appId;
    std::string m_appVersion;
    std::string m_sdkVersion;
    bool m_enabled = false;
    std::uint32_t m_eventIntervalSeconds = 0;
    // Absent until a configuration is set, which is not the same as a configuration with no
    // groups.
    std::optional<std::set<int>> m_activeEventGroups;
    std::string m_reportingId;
    std::uint32_t m_eventsBatchSize = 50;
    std::optional<std::map<std::string, std::string>> m_passThrough;
    std::string m_advertisingId;
};
