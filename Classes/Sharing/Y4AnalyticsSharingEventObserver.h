#pragma once
// The sharing screen's default observer: choices, closes, replays and finished publishes go to the
// analytics hook ("ShareMenuClicked", "ShareMenuCompleted"), and a finished share of the video by
// the photo library, mail, YouTube or Facebook's client library also to the event queue as "share"
// of "video-share" with the destination's name. Owned by the sharing screen; main thread.
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Classes/Sharing/Y4SharingEventObserver.h"

class Y4AnalyticsSharingEventObserver : public Y4SharingEventObserver {
public:
    void onSharingClose(unsigned shareType) override;
    void onSharingPlayback(unsigned shareType) override;
    void onFlowSelect(const Y4SharingFlow& flow) override;
    void onPublishFinishForFlow(const Y4SharingFlow& flow) override;

    // "image", "video", "link"; std::invalid_argument "Unknown shareType=N" otherwise.
    static std::string shareTypeName(unsigned shareType);
    // The destination's event name for a choice and for a finished publish (one table); none for the
    // test flow; std::invalid_argument for an unknown id ("Unknown eventName for flow ID") or a
    // Twitter video ("Unknown shareType=1").
    static std::optional<std::string> findOnFlowSelectEventNameForFlow(const Y4SharingFlow& flow);
    static std::optional<std::string> findOnPublishFinishEventNameForFlow(const Y4SharingFlow& flow);

    // Each puts one entry into the arguments: the share type's name (of the flow's share type for
    // the flow forms) to the event name.
    static void fillOnSharingCloseEventArgumentsWithEventNameForShareType(nlohmann::json& arguments,
                                                                          const std::string& name, unsigned shareType);
    static void fillOnSharingPlaybackEventArgumentsWithEventNameForShareType(nlohmann::json& arguments,
                                                                             const std::string& name,
                                                                             unsigned shareType);
    static void fillOnFlowSelectEventArgumentsWithEventNameForFlow(nlohmann::json& arguments, const std::string& name,
                                                                   const Y4SharingFlow& flow);
    static void fillOnPublishFinishEventArgumentsWithEventNameForFlow(nlohmann::json& arguments,
                                                                      const std::string& name,
                                                                      const Y4SharingFlow& flow);

private:
    static std::optional<std::string> eventNameForFlow(const Y4SharingFlow& flow);
    static void putShareTypeEntry(nlohmann::json& arguments, const std::string& name, unsigned shareType);
};
