/*
 * Turns what the user does on the sharing screen into analytics events. A handler settles on an
 * event name, builds a one-entry JSON object that maps the share type to that name, and hands it
 * to the analytics hook. Close and playback use fixed names, while the flow events take theirs
 * from one table keyed by the flow's id. The class keeps no state, so the handlers do not depend
 * on the order they are called in. An unknown share type or flow id throws before anything is
 * sent.
 */
#include "Classes/Sharing/Y4AnalyticsSharingEventObserver.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "Classes/Sharing/Flows/Y4MailVideoSharingFlow.h"
#include "Classes/Sharing/Flows/Y4OnlineSharingFlows.h"
#include "Classes/Sharing/Flows/Y4PhotosVideoSharingFlow.h"
#include "Y4Marketing/Classes/Events/Y4Analitics.h"
#include "Y4Marketing/Classes/Events/Y4CatAnalitics.h"

// These strings become the keys of the event arguments, so changing one changes what is reported.
// A new share type needs its own case here, or reporting it throws.
std::string Y4AnalyticsSharingEventObserver::shareTypeName(unsigned shareType) {
    switch (shareType) {
    case Y4ShareTypeImage:
        return "image";
    case Y4ShareTypeVideo:
        return "video";
    case Y4ShareTypeLink:
        return "link";
    default:
        throw std::invalid_argument("Unknown shareType=" + std::to_string(shareType));
    }
}

// None and an exception mean different things here: none marks a flow that is deliberately left
// unreported, an exception an id the table does not know. A new flow id must be added here before
// its flow can be reported.
std::optional<std::string> Y4AnalyticsSharingEventObserver::eventNameForFlow(const Y4SharingFlow& flow) {
    const std::string& id = flow.id();
    if (id == "PHOTOS")
        return "library";
    if (id == "MAIL")
        return "email";
    if (id == "FBMESSENGER")
        return "FBMESSENGER";
    if (id == "FB") {
        // Several flow classes answer to the id "FB", so the id cannot tell them apart and the
        // object's class decides.
        const bool system = dynamic_cast<const Y4FacebookIos6TextSharingFlow*>(&flow) ||
                            dynamic_cast<const Y4FacebookIos6ImageSharingFlow*>(&flow) ||
                            dynamic_cast<const Y4FacebookIos6VideoSharingFlow*>(&flow);
        return system ? "facebookIos6" : "facebook";
    }
    if (id == "TW") {
        if (flow.shareType() == Y4ShareTypeVideo)
            throw std::invalid_argument("Unknown shareType=" + std::to_string(flow.shareType()));
        return "twitter";
    }
    if (id == "YT")
        return "youtube";
    if (id == "RR")
        return "renren";
    if (id == "SW")
        return "sinaWeibo";
    // The handlers return early on none, so a test flow leaves no event.
    if (id == "TEST")
        return std::nullopt;
    throw std::invalid_argument("Unknown eventName for flow " + id);
}

std::optional<std::string>
Y4AnalyticsSharingEventObserver::findOnFlowSelectEventNameForFlow(const Y4SharingFlow& flow) {
    return eventNameForFlow(flow);
}

std::optional<std::string>
Y4AnalyticsSharingEventObserver::findOnPublishFinishEventNameForFlow(const Y4SharingFlow& flow) {
    return eventNameForFlow(flow);
}

void Y4AnalyticsSharingEventObserver::putShareTypeEntry(nlohmann::json& arguments, const std::string& name,
                                                        unsigned shareType) {
    // A JSON array or number would throw on a string key, so a value that is not an object is
    // replaced by an empty one and its content is lost.
    if (!arguments.is_object())
        arguments = nlohmann::json::object();
    // Other entries of the object stay, and a second entry for the same share type overwrites the
    // first. A video flow named "youtube" gives {"video": "youtube"}.
    arguments[shareTypeName(shareType)] = name;
}

void Y4AnalyticsSharingEventObserver::fillOnSharingCloseEventArgumentsWithEventNameForShareType(
    nlohmann::json& arguments, const std::string& name, unsigned shareType) {
    putShareTypeEntry(arguments, name, shareType);
}

void Y4AnalyticsSharingEventObserver::fillOnSharingPlaybackEventArgumentsWithEventNameForShareType(
    nlohmann::json& arguments, const std::string& name, unsigned shareType) {
    putShareTypeEntry(arguments, name, shareType);
}

void Y4AnalyticsSharingEventObserver::fillOnFlowSelectEventArgumentsWithEventNameForFlow(nlohmann::json& arguments,
                                                                                         const std::string& name,
                                                                                         const Y4SharingFlow& flow) {
    putShareTypeEntry(arguments, name, flow.shareType());
}

void Y4AnalyticsSharingEventObserver::fillOnPublishFinishEventArgumentsWithEventNameForFlow(nlohmann::json& arguments,
                                                                                            const std::string& name,
                                                                                            const Y4SharingFlow& flow) {
    putShareTypeEntry(arguments, name, flow.shareType());
}

void Y4AnalyticsSharingEventObserver::onSharingClose(unsigned shareType) {
    nlohmann::json arguments = nlohmann::json::object();
    // The share type is told by the key alone: closing the screen for an image sends {"image":
    // "close"}.
    fillOnSharingCloseEventArgumentsWithEventNameForShareType(arguments, "close", shareType);
    Y4Analitics::eventWithArgs("ShareMenuClicked", arguments);
}

void Y4AnalyticsSharingEventObserver::onSharingPlayback(unsigned shareType) {
    // The check stands first, so a replay reported for an image or a link throws with nothing
    // built or sent.
    if (shareType != Y4ShareTypeVideo)
        throw std::invalid_argument("Unknown shareType=" + std::to_string(shareType));
    nlohmann::json arguments = nlohmann::json::object();
    fillOnSharingPlaybackEventArgumentsWithEventNameForShareType(arguments, "play", shareType);
    Y4Analitics::eventWithArgs("ShareMenuClicked", arguments);
}

void Y4AnalyticsSharingEventObserver::onFlowSelect(const Y4SharingFlow& flow) {
    const auto name = findOnFlowSelectEventNameForFlow(flow);
    if (!name)
        return;
    nlohmann::json arguments = nlohmann::json::object();
    fillOnFlowSelectEventArgumentsWithEventNameForFlow(arguments, *name, flow);
    Y4Analitics::eventWithArgs("ShareMenuClicked", arguments);
}

void Y4AnalyticsSharingEventObserver::onPublishFinishForFlow(const Y4SharingFlow& flow) {
    const auto name = findOnPublishFinishEventNameForFlow(flow);
    if (!name)
        return;
    nlohmann::json arguments = nlohmann::json::object();
    fillOnPublishFinishEventArgumentsWithEventNameForFlow(arguments, *name, flow);
    Y4Analitics::eventWithArgs("ShareMenuCompleted", arguments);
    // The flow's class decides, not its share type, so a video flow of another class goes to the
    // hook only. A Y4PhotosVideoSharingFlow with id "PHOTOS" and the video type sends {"video":
    // "library"} to the hook, then "video-share" with "library" to the event queue.
    const bool videoShare = dynamic_cast<const Y4YouTubeVideoSharingFlow*>(&flow) ||
                            dynamic_cast<const Y4FacebookVideoSharingFlow*>(&flow) ||
                            dynamic_cast<const Y4MailVideoSharingFlow*>(&flow) ||
                            dynamic_cast<const Y4PhotosVideoSharingFlow*>(&flow);
    if (videoShare)
        Y4CatAnalitics::logY4EventWithEidAndGidAndP1AndP2AndIsOnDemand("share", "video-share", std::nullopt, *name,
                                                                       true);
}
