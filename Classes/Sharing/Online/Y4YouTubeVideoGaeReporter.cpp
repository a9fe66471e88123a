/*
 * Builds and sends one signed report of an uploaded video. Device and app scheme go into the path,
 * the descriptive values and the signature into the query, and the video service's raw answer into
 * the body. The values come from the parameters shared with the apps grid push.
 */
#include "Classes/Sharing/Online/Y4YouTubeVideoGaeReporter.h"

#include <nlohmann/json.hpp>

#include "Classes/Sharing/Online/Y4SharingConfig.h"
#include "Platform/Core/Device.h"
#include "Platform/Net/ServiceUrl.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridItem.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridPush.h"
#include "Y4Marketing/Classes/Config/Y4ClientConfig.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"

void Y4YouTubeVideoGaeReporter::reportSuccessfulUploadToGaeWithResponseBody(const std::string& videoUrl,
                                                                            const std::string& responseBody) {
    const auto p = Y4AppsGridPush::genericPushParameters();
    auto str = [&](const char* key) {
        // A missing or non-string parameter becomes an empty text; a number is not converted, and
        // the report is still sent.
        return p.contains(key) && p[key].is_string() ? p[key].get<std::string>() : std::string();
    };
    const std::string device = pf::Device::isPad() ? "iPad" : "iPhone";
    const std::string addOns;
    // The pieces are joined without separators, so their order and spelling are part of the
    // signature. The app name is signed although it is not among the query parameters.
    const std::string sig =
        Y4URLUtils::sha1StringWithString("YouTube" + device + str("appname") + videoUrl + str("uid") + str("lc") +
                                         str("v") + str("model") + addOns + Y4SharingConfig::uploadReportSalt());
    nlohmann::ordered_json params;
    params["videoUrl"] = videoUrl;
    params["uid"] = str("uid");
    params["lc"] = str("lc");
    params["yv"] = "3";
    params["v"] = str("v");
    params["model"] = str("model");
    params["addOns"] = addOns;
    params["sig"] = sig;
    // If the scheme cannot be made into a path segment, that segment stays empty.
    const std::string base = "http://" + Y4ClientConfig::primaryBackendHost() +
                             "/rest/brindleKin/v1/video/register-upload/YouTube/" + device + "/" +
                             pf::urlPathSegment(Y4AppsGridItem::getAppURLScheme()).value_or("") + "/";
    auto request =
        Y4AsyncHttpRequest::initWithURLHttpMethod(Y4URLUtils::urlStringWithParametersWithParams(base, params), "POST");
    request->setIsContentTypeJSON(false);
    // The pending request does not keep the reporter alive; an answer that comes after it is gone
    // is dropped.
    std::weak_ptr<Y4YouTubeVideoGaeReporter> weak = weak_from_this();
    request->setCallbackSelector([weak](Y4AsyncHttpRequest& r) {
        if (auto self = weak.lock())
            self->asyncGaeRequestFinished(r);
    });
    request->sendRequestWithBody(responseBody);
}

void Y4YouTubeVideoGaeReporter::asyncGaeRequestFinished(Y4AsyncHttpRequest&) {
    // The backend's answer changes nothing: the user already has the link.
}
