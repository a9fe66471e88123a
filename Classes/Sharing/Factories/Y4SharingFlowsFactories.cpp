// The video, link and image flow factories.
#include <cctype>
#include <functional>

#include <nlohmann/json.hpp>

#include "Classes/Game/AppsGridNews.h"
#include "Classes/Sharing/Factories/Y4ImageSharingFlowsFactory.h"
#include "Classes/Sharing/Factories/Y4SharingPromoTexts.h"
#include "Classes/Sharing/Factories/Y4TextSharingFlowsFactory.h"
#include "Classes/Sharing/Factories/Y4VideoSharingFlowsFactory.h"
#include "Classes/Sharing/Flows/Y4MailImageSharingFlow.h"
#include "Classes/Sharing/Flows/Y4MailTextSharingFlow.h"
#include "Classes/Sharing/Flows/Y4MailVideoSharingFlow.h"
#include "Classes/Sharing/Flows/Y4OnlineSharingFlows.h"
#include "Classes/Sharing/Flows/Y4PhotosImageSharingFlow.h"
#include "Classes/Sharing/Flows/Y4PhotosVideoSharingFlow.h"
#include "Classes/Sharing/Flows/Y4TestSharingFlow.h"
#include "Classes/Sharing/Online/Y4YouTubeVideoGaeReporter.h"
#include "Classes/Sharing/Y4FacebookSsoManager.h"

namespace {
using FlowList = std::vector<std::shared_ptr<Y4SharingFlow>>;

// Tells whether there is anything to show: an absent text, "" and "  " all answer false, since one
// character that is not white space is needed.
bool sharingFlowsFactoriesHasText(const std::optional<std::string>& s) {
    if (!s)
        return false;
    // The bytes are taken as unsigned char because std::isspace is undefined for negative values,
    // which the bytes of a non-ASCII character can be where char is signed.
    for (unsigned char c : *s)
        if (!std::isspace(c))
            return true;
    return false;
}

// The system-account flow when the server switch is on and it is available, else the client one.
template <class System, class Client, class... Args>
std::shared_ptr<Y4SharingFlow> facebookFlow(bool systemSwitch, Args&&... clientArgs) {
    // The system flow has to be built before it can be asked whether it is available; if it is
    // not, it is dropped and the client flow made instead. The arguments reach the client class
    // alone, so System needs a constructor without any. Callers that must configure the client
    // flow find out by a cast which of the two they got.
    if (systemSwitch) {
        auto system = std::make_shared<System>();
        if (system->isAvailable())
            return system;
    }
    return std::make_shared<Client>(std::forward<Args>(clientArgs)...);
}

// Replaces just an entirely empty list. A list holding nothing but unknown ids is kept as it is,
// and the factories then build no flow from it.
std::vector<std::string> orDefault(const std::vector<std::string>& list, std::vector<std::string> fallback) {
    return list.empty() ? fallback : list;
}

// The system Facebook switch of the app's grid (off under a plain grid).
bool facebookSystemSharing() {
    auto grid = AppsGridNews::sharedAppGrid();
    return grid && grid->isiOSFBSharingEnabled();
}
} // namespace

// ---- Video ---------------------------------------------------------------------------------------

std::optional<std::string> Y4VideoSharingFlowsFactory::findMessageForFlowId(const std::string& key) {
    // The same lookup serves flow ids and the extra keys "MAILSUBJECT" and "VIDEOTITLE", so those
    // two also fall back to the default texts when they have none of their own.
    return Y4SharingPromoTexts::messageForKey("video", key);
}

std::optional<std::string> Y4VideoSharingFlowsFactory::findPlaceholderMessageForFlowId(const std::string& key) {
    return Y4SharingPromoTexts::placeholderForKey("video", key);
}

// Walks the ids in order, makes the flow for each and sets what is particular to its class, then
// drops the unavailable ones and gives the rest their common data. The order of the list is
// therefore the order of the result, and an id listed twice gives two flows.
FlowList
Y4VideoSharingFlowsFactory::createStandardVideoSharingFlowsWithNiceVideoFileNameYouTubeKeywordsFacebookSsoManager(
    const std::string& niceVideoFileName, const std::string& youTubeKeywords,
    const std::shared_ptr<Y4FacebookSsoManager>& facebookSsoManager) {
    auto grid = AppsGridNews::sharedAppGrid();
    FlowList flows;
    for (const auto& id : orDefault(grid ? grid->shareVideoPriorityList() : std::vector<std::string>{},
                                    {"PHOTOS", "MAIL", "FB", "YT"})) {
        // Stays null for an id that no branch knows, so a new id from the server is skipped below
        // and does no harm to the others.
        std::shared_ptr<Y4AbstractVideoSharingFlow> flow;
        if (id == "PHOTOS") {
            flow = std::make_shared<Y4PhotosVideoSharingFlow>();
        } else if (id == "MAIL") {
            auto mail = std::make_shared<Y4MailVideoSharingFlow>();
            mail->setNiceShareFileName(niceVideoFileName);
            mail->setMailSubject(findMessageForFlowId("MAILSUBJECT").value_or(std::string()));
            flow = mail;
        } else if (id == "FB") {
            // Asked before anything is built, so neither the system nor the client flow is made
            // where Facebook is not supported.
            if (!Y4FacebookSsoManager::isFacebookSupported())
                continue;
            auto made = facebookFlow<Y4FacebookIos6VideoSharingFlow, Y4FacebookVideoSharingFlow>(
                facebookSystemSharing(), facebookSsoManager);
            // The placeholder is set on the client flow alone; for the system flow this cast gives
            // null and the step is passed over.
            if (auto client = std::dynamic_pointer_cast<Y4FacebookVideoSharingFlow>(made))
                client->setMessagePlaceholder(findPlaceholderMessageForFlowId("FBTT"));
            // The helper answers the general flow type, while the video title set below needs the
            // video base, hence the second cast.
            flow = std::dynamic_pointer_cast<Y4AbstractVideoSharingFlow>(made);
        } else if (id == "YT") {
            auto yt = std::make_shared<Y4YouTubeVideoSharingFlow>();
            yt->setGaeReporter(std::make_shared<Y4YouTubeVideoGaeReporter>());
            yt->setKeywords(youTubeKeywords);
            yt->setCategory("Entertainment");
            flow = yt;
        }
        // One check covers both an unknown id and a flow that cannot be used now. It comes before
        // the common data is set, so nothing is looked up for a flow that is dropped.
        if (!flow || !flow->isAvailable())
            continue;
        flow->setId(id);
        const auto title = findMessageForFlowId("VIDEOTITLE");
        // A title that is missing or only white space becomes "Video", so the flow is not handed a
        // blank title. The message below has no such stand-by and becomes empty when there is no
        // text.
        flow->setVideoTitle(sharingFlowsFactoriesHasText(title) ? *title : "Video");
        flow->setMessage(findMessageForFlowId(id).value_or(std::string()));
        flows.push_back(flow);
    }
    return flows;
}

// ---- Link ----------------------------------------------------------------------------------------

std::optional<std::string> Y4TextSharingFlowsFactory::findMessageForFlowId(const std::string& key) {
    return Y4SharingPromoTexts::messageForKey("videoLink", key);
}

std::optional<std::string>
Y4TextSharingFlowsFactory::findMessageForFlowIdAndMessageSubtitute(const std::string& key,
                                                                   const std::optional<std::string>& substitute) {
    const auto text = findMessageForFlowId(key);
    // No text stays distinct from an empty text here; the callers in this factory turn it into an
    // empty message.
    if (!text)
        return std::nullopt;
    return Y4SharingPromoTexts::substitute(*text, substitute);
}

namespace {
// The loop shared by both link factories. The Facebook flow comes from a callback because only the
// caller knows the title and picture it needs; the callback runs at most once for each "FB" in the
// ids, and an empty one leaves Facebook out.
FlowList linkFlows(const std::vector<std::string>& ids, const std::string& link,
                   const std::function<std::shared_ptr<Y4AbstractTextSharingFlow>()>& facebook) {
    FlowList flows;
    for (const auto& id : ids) {
        std::shared_ptr<Y4AbstractTextSharingFlow> flow;
        if (id == "MAIL") {
            auto mail = std::make_shared<Y4MailTextSharingFlow>();
            mail->setMailSubject(
                Y4TextSharingFlowsFactory::findMessageForFlowId("MAILSUBJECT").value_or(std::string()));
            flow = mail;
        } else if (id == "FB") {
            if (!Y4FacebookSsoManager::isFacebookSupported() || !facebook)
                continue;
            flow = facebook();
        } else if (id == "TW") {
            // The newer Twitter flow is preferred and the older one made only when that is
            // unavailable. The older one still has to pass the availability check below, so
            // Twitter can be missing altogether.
            auto tw6 = std::make_shared<Y4TwitterIos6TextSharingFlow>();
            flow = tw6->isAvailable() ? std::static_pointer_cast<Y4AbstractTextSharingFlow>(tw6)
                                      : std::make_shared<Y4TwitterIos5TextSharingFlow>();
        } else if (id == "SW") {
            flow = std::make_shared<Y4SinaWeiboTextSharingFlow>();
        }
        if (!flow || !flow->isAvailable())
            continue;
        flow->setId(id);
        flow->setShareLink(link);
        // The link serves twice: as the flow's own link and as the value for "%s". With the link
        // L, the text "Watch %s now" gives the message "Watch L now".
        flow->setMessage(
            Y4TextSharingFlowsFactory::findMessageForFlowIdAndMessageSubtitute(id, link).value_or(std::string()));
        flows.push_back(flow);
    }
    return flows;
}
} // namespace

FlowList Y4TextSharingFlowsFactory::createStandardLinkSharingFlowsWithVideoTitleLinkLinkPictureUrlFacebookSsoManager(
    const std::string& videoTitle, const std::string& link, const std::optional<std::string>& linkPictureUrl,
    const std::shared_ptr<Y4FacebookSsoManager>& facebookSsoManager) {
    // Read before the loop and captured by reference. That is sound because linkFlows calls the
    // lambda before it returns and does not keep it.
    const bool systemSwitch = facebookSystemSharing();
    return linkFlows({"MAIL", "FB", "TW"}, link, [&]() -> std::shared_ptr<Y4AbstractTextSharingFlow> {
        auto made =
            facebookFlow<Y4FacebookIos6TextSharingFlow, Y4FacebookTextSharingFlow>(systemSwitch, facebookSsoManager);
        // Name, description and picture are fields of the client flow only; the system flow gets
        // just the link and message set in linkFlows.
        if (auto client = std::dynamic_pointer_cast<Y4FacebookTextSharingFlow>(made)) {
            client->linkName = videoTitle;
            client->linkDescription = findMessageForFlowId("FB").value_or(std::string());
            client->linkPictureUrl = linkPictureUrl;
        }
        return std::dynamic_pointer_cast<Y4AbstractTextSharingFlow>(made);
    });
}

FlowList Y4TextSharingFlowsFactory::createStandardLinkSharingFlowsWithLink(const std::string& link) {
    // The empty callback matches the list without "FB"; adding that id alone would change nothing,
    // as linkFlows skips it when there is no callback.
    return linkFlows({"MAIL", "TW"}, link, {});
}

// ---- Image ---------------------------------------------------------------------------------------

std::optional<std::string> Y4ImageSharingFlowsFactory::findMessageForFlowIdWithKey(const std::string& key,
                                                                                   const std::string& group) {
    return Y4SharingPromoTexts::messageForKey(group, key);
}

std::optional<std::string> Y4ImageSharingFlowsFactory::findMessageForFlowIdWithKeyAndMessageSubtitute(
    const std::string& key, const std::string& group, const std::optional<std::string>& substitute) {
    // The parameters here run key then group, while the promo texts take group then key; the call
    // below this one does the swap.
    const auto text = findMessageForFlowIdWithKey(key, group);
    if (!text)
        return std::nullopt;
    return Y4SharingPromoTexts::substitute(*text, substitute);
}

FlowList Y4ImageSharingFlowsFactory::createStandardImageSharingFlowsForImagePathSubstituteMessageFacebookSsoManager(
    const std::string& imagePath, const std::optional<std::string>& substitute,
    const std::shared_ptr<Y4FacebookSsoManager>& facebookSsoManager) {
    return createStandardImageSharingFlowsForImagePathSubstituteMessageOfMessageKeyFacebookSsoManager(
        imagePath, substitute, kDefaultMessageKey, facebookSsoManager);
}

FlowList
Y4ImageSharingFlowsFactory::createStandardImageSharingFlowsForImagePathSubstituteMessageOfMessageKeyFacebookSsoManager(
    const std::string& imagePath, const std::optional<std::string>& substitute, const std::string& messageKey,
    const std::shared_ptr<Y4FacebookSsoManager>& facebookSsoManager) {
    // The server's list wins whenever it has an entry; no grid and an empty list both lead to the
    // five defaults.
    const auto ids = orDefault(AppsGridNews::sharedAppGrid() ? AppsGridNews::sharedAppGrid()->shareImagePriorityList()
                                                             : std::vector<std::string>{},
                               {"PHOTOS", "MAIL", "FB", "TW", "SW"});
    return createImageSharingFlowsForImagePathWithSubstituteMessageOfMessageKeyAndWithFacebookSsoManager(
        ids, imagePath, substitute, messageKey, facebookSsoManager);
}

// Makes the flows for the given ids in their order, skipping unknown and unavailable ones. Unlike
// the video loop, each branch works out its own message first, because the length limits differ,
// and the common part after the branches hands it over with the file.
FlowList Y4ImageSharingFlowsFactory::
    createImageSharingFlowsForImagePathWithSubstituteMessageOfMessageKeyAndWithFacebookSsoManager(
        const std::vector<std::string>& ids, const std::string& imagePath, const std::optional<std::string>& substitute,
        const std::string& messageKey, const std::shared_ptr<Y4FacebookSsoManager>& facebookSsoManager) {
    const bool systemSwitch = facebookSystemSharing();
    // Both helpers capture the parameters by reference and are used only inside this call. A
    // missing text comes out as an empty string.
    auto messageOf = [&](const std::string& key) {
        return findMessageForFlowIdWithKeyAndMessageSubtitute(key, messageKey, substitute).value_or(std::string());
    };
    // The length is measured after "%s" has been replaced, so a long substitute can push a short
    // text over. With the limit 115, a message counted as 115 is kept and one of 116 gives way to
    // the substitute, or to an empty message without one.
    auto shortOr = [&](const std::string& key, std::size_t limit) {
        const std::string m = messageOf(key);
        return y4CharacterCount(m) <= limit ? m : substitute.value_or(std::string());
    };
    FlowList flows;
    for (const auto& id : ids) {
        std::shared_ptr<Y4SharingFlow> flow;
        std::string message;
        if (id == "PHOTOS") {
            flow = std::make_shared<Y4PhotosImageSharingFlow>();
        } else if (id == "MAIL") {
            auto mail = std::make_shared<Y4MailImageSharingFlow>();
            mail->setMailSubject(messageOf("MAILSUBJECT"));
            flow = mail;
            message = messageOf(id);
        } else if (id == "FB") {
            if (!Y4FacebookSsoManager::isFacebookSupported())
                continue;
            flow = facebookFlow<Y4FacebookIos6ImageSharingFlow, Y4FacebookImageSharingFlow>(systemSwitch,
                                                                                            facebookSsoManager);
            message = messageOf(id);
        } else if (id == "TW") {
            auto tw6 = std::make_shared<Y4TwitterIos6ImageSharingFlow>();
            flow = tw6->isAvailable() ? std::static_pointer_cast<Y4SharingFlow>(tw6)
                                      : std::make_shared<Y4TwitterIos5ImageSharingFlow>();
            message = shortOr(id, 115);
        } else if (id == "SW") {
            flow = std::make_shared<Y4SinaWeiboImageSharingFlow>();
            message = shortOr(id, 140);
        } else if (id == "TEST") {
            // Not among the default ids, so this flow is made only for a list that names it.
            flow = std::make_shared<Y4TestSharingFlow>();
            message = messageOf(id);
        }
        if (!flow || !flow->isAvailable())
            continue;
        flow->setId(id);
        // The common flow base throws on setShareFile, so a flow class added to the branches above
        // must override it, as the image base does.
        flow->setShareFile(imagePath);
        // The photos branch leaves the message unset, so the flow keeps the one it was made with.
        if (id != "PHOTOS")
            flow->setMessage(message);
        flows.push_back(flow);
    }
    return flows;
}
