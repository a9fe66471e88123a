/*
 * Each log call builds an event from an id and a group id, attaches the parameters it was given,
 * and hands the event to one shared queueing step. That step captures the event in a block for the
 * main thread, so a log call returns before the event manager has received anything, even when the
 * caller is already on the main thread. The calls fall into two families: those with no p5 or
 * custom data keep the active-groups filter on a forced send, while those that take p5 or custom
 * data bypass it. Without force send both families are filtered.
 */
#include "Y4Marketing/Classes/Promo/News/Y4NativeNewsAnalytics.h"

#include "Platform/Core/DispatchQueue.h"
#include "Y4Marketing/Classes/Events/Y4EventItem.h"
#include "Y4Marketing/Classes/Events/Y4EventManager.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace {
std::shared_ptr<Y4EventItem> makeEvent(const std::string& eid, const std::string& gid) {
    return Y4EventManager::eventWithIdAndGroudId(eid, gid);
}

// An absent value leaves the key out of the event altogether. The test is for presence, not
// content, so an empty string is still added.
void addText(Y4EventItem& event, const char* key, const Y4NativeNewsAnalytics::OptString& value) {
    if (value)
        event.addParamForKey(value, std::string(key));
}
} // namespace

// A present value that holds JSON null is not the same as no data: it goes on to the serialiser,
// and only an empty optional returns early.
Y4NativeNewsAnalytics::OptString Y4NativeNewsAnalytics::dataToJsonString(const OptJson& data) {
    if (!data)
        return std::nullopt;
    return Y4Utils::jsonStringWithObject(*data);
}

// filterWhenForced matters only when forceSend is true: (false, true) and (false, false) take the
// same filtered path, whereas (true, true) filters and (true, false) does not.
void Y4NativeNewsAnalytics::queue(const std::shared_ptr<Y4EventItem>& event, bool forceSend, bool filterWhenForced) {
    // The shared pointer is captured by value, which keeps the event alive until the block runs.
    // Parameters must be complete before this point, since the block may run on another thread at
    // once.
    pf::DispatchQueue::main().async([event, forceSend, filterWhenForced] {
        if (!forceSend)
            Y4EventManager::addEventUseActiveEventGroupsListFilter(event, true);
        else if (filterWhenForced)
            Y4EventManager::addEventAndSendAfterDelayUseActiveEventGroupsListFilter(event, 0, true);
        else
            Y4EventManager::addEventAndSendAfterDelay(event, 0);
    });
}

void Y4NativeNewsAnalytics::logY4EventWithEidAndGidAndForceSend(const std::string& eid, const std::string& gid,
                                                                bool forceSend) {
    queue(makeEvent(eid, gid), forceSend, true);
}

void Y4NativeNewsAnalytics::logY4EventWithEidAndGidAndP3AndForceSend(const std::string& eid, const std::string& gid,
                                                                     int p3, bool forceSend) {
    auto event = makeEvent(eid, gid);
    event->addIntParamForKey(p3, std::string("p3"));
    queue(event, forceSend, true);
}

void Y4NativeNewsAnalytics::logY4EventWithEidAndGidAndLongLongP3AndForceSend(const std::string& eid,
                                                                             const std::string& gid, std::int64_t p3,
                                                                             bool forceSend) {
    auto event = makeEvent(eid, gid);
    // The nested braces make a JSON object with one key, and the number stays a 64-bit integer:
    // 5000000000 arrives whole, though it would not fit a 32-bit int.
    event->addParams(nlohmann::json{{"p3", p3}});
    queue(event, forceSend, true);
}

void Y4NativeNewsAnalytics::logY4EventWithEidAndGidAndP5AndForceSend(const std::string& eid, const std::string& gid,
                                                                     const OptString& p5, bool forceSend) {
    // Going through the p2 variant also picks its forced path, so a forced event with only p5
    // skips the group filter, unlike one with only p3.
    logY4EventWithEidAndGidAndP2AndP5AndCustomDataAndForceSend(eid, gid, std::nullopt, p5, std::nullopt, forceSend);
}

void Y4NativeNewsAnalytics::logY4EventWithEidAndGidAndP5AndCustomDataAndForceSend(const std::string& eid,
                                                                                  const std::string& gid,
                                                                                  const OptString& p5,
                                                                                  const OptJson& data, bool forceSend) {
    logY4EventWithEidAndGidAndP2AndP5AndCustomDataAndForceSend(eid, gid, std::nullopt, p5, data, forceSend);
}

void Y4NativeNewsAnalytics::logY4EventWithEidAndGidAndP2AndP5AndCustomDataAndForceSend(
    const std::string& eid, const std::string& gid, const OptString& p2, const OptString& p5, const OptJson& data,
    bool forceSend) {
    auto event = makeEvent(eid, gid);
    addText(*event, "p2", p2);
    addText(*event, "p5", p5);
    addText(*event, "data", dataToJsonString(data));
    queue(event, forceSend, false);
}

void Y4NativeNewsAnalytics::logY4EventWithEidAndGidAndP4AndP5AndCustomDataAndForceSend(
    const std::string& eid, const std::string& gid, int p4, const OptString& p5, const OptJson& data, bool forceSend) {
    auto event = makeEvent(eid, gid);
    // p4 is a plain int and is therefore sent even when it is 0, unlike the optional values below.
    event->addIntParamForKey(p4, std::string("p4"));
    addText(*event, "p5", p5);
    addText(*event, "data", dataToJsonString(data));
    queue(event, forceSend, false);
}

void Y4NativeNewsAnalytics::logY4EventWithEidAndGidAndP2AndP3AndP5AndCustomDataAndForceSend(
    const std::string& eid, const std::string& gid, const OptString& p2, int p3, const OptString& p5,
    const OptJson& data, bool forceSend) {
    auto event = makeEvent(eid, gid);
    addText(*event, "p2", p2);
    event->addIntParamForKey(p3, std::string("p3"));
    addText(*event, "p5", p5);
    addText(*event, "data", dataToJsonString(data));
    queue(event, forceSend, false);
}

void Y4NativeNewsAnalytics::logY4EventWithEidAndGidAndP3AndP4AndP5AndCustomDataAndForceSend(
    const std::string& eid, const std::string& gid, int p3, int p4, const OptString& p5, const OptJson& data,
    bool forceSend) {
    auto event = makeEvent(eid, gid);
    event->addIntParamForKey(p3, std::string("p3"));
    event->addIntParamForKey(p4, std::string("p4"));
    addText(*event, "p5", p5);
    addText(*event, "data", dataToJsonString(data));
    queue(event, forceSend, false);
}
