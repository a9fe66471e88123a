#include "Classes/Sharing/Y4AnalyticsSharingEventObserver.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "Classes/Sharing/Flows/Y4MailVideoSharingFlow.h"
#include "Classes/Sharing/Flows/Y4OnlineSharingFlows.h"
#include "Classes/Sharing/Flows/Y4PhotosVideoSharingFlow.h"
#include "Y4Marketing/Classes/Events/Y4Analitics.h"
#include "Y4Marketing/Classes/Events/Y4CatAnalitics.h"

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

std::optional<std::string> Y4AnalyticsSharingEventObserver::eventNameForFlow(const Y4SharingFlow& flow) {
    const std::string& id = flow.id();
    if (id == "PHOTOS")
        return "library";
    if (id == "MAIL")
        return "email";
    if (id == "FBMESSENGER")
        return "FBMESSENGER";
    if (id == "FB") {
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
    if (id == "TEST")
        return std::nullopt;
    throw std::invalid_argument("Unknown eventName for flow " + id);
}

void Y4AnalyticsSharingEventObserver::onSharingClose(unsigned shareType) {
    Y4Analitics::eventWithArgs("ShareMenuClicked", {{shareTypeName(shareType), "close"}});
}

void Y4AnalyticsSharingEventObserver::onSharingPlayback(unsigned shareType) {
    if (shareType != Y4ShareTypeVideo)
        throw std::invalid_argument("Unknown shareType=" + std::to_string(shareType));
    Y4Analitics::eventWithArgs("ShareMenuClicked", {{"video", "play"}});
}

void Y4AnalyticsSharingEventObserver::onFlowSelect(const Y4SharingFlow& flow) {
    if (const auto name = eventNameForFlow(flow))
        Y4Analitics::eventWithArgs("ShareMenuClicked", {{shareTypeName(flow.shareType()), *name}});
}

void Y4AnalyticsSharingEventObserver::onPublishFinishForFlow(const Y4SharingFlow& flow) {
    const auto name = eventNameForFlow(flow);
    if (!name)
        return;
    Y4Analitics::eventWithArgs("ShareMenuCompleted", {{shareTypeName(flow.shareType()), *name}});
    const bool videoShare = dynamic_cast<const Y4YouTubeVideoSharingFlow*>(&flow) ||
                            dynamic_cast<const Y4FacebookVideoSharingFlow*>(&flow) ||
                            dynamic_cast<const Y4MailVideoSharingFlow*>(&flow) ||
                            dynamic_cast<const Y4PhotosVideoSharingFlow*>(&flow);
    if (videoShare)
        Y4CatAnalitics::logY4EventWithEidAndGidAndP1AndP2AndIsOnDemand("share", "video-share", std::nullopt, *name,
                                                                       true);
}
