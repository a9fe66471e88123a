/*
 * Uploads a video with an HTTP form request that carries the access token, without the client
 * library. The file is read first, then the request is filled in, tied to a feedback adapter and
 * started. The adapter passes events on to the caller, but on completion it reads the body, so a
 * request that completed can still end in onError.
 */
#include "Classes/Sharing/Online/Y4FacebookVideoPostHelper.h"

#include <any>
#include <variant>

#include <nlohmann/json.hpp>

#include "Classes/Sharing/Online/Y4FacebookSdkPostHelper.h"
#include "Classes/Sharing/Online/Y4SharingConfig.h"
#include "Platform/Core/BoundedJson.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/RunLoop.h"
#include "Y4Marketing/Classes/Utils/task/Y4BlockProgressTaskFeedback.h"

std::shared_ptr<Y4FacebookVideoPostHelper> Y4FacebookVideoPostHelper::create() {
    return std::shared_ptr<Y4FacebookVideoPostHelper>(new Y4FacebookVideoPostHelper());
}

// Gives the video's link or an error. Errors are looked for before the id, so a body with both
// counts as refused; a body that does not parse falls through to the last line.
std::variant<std::string, pf::Error> Y4FacebookVideoPostHelper::readAnswer(const std::string& body) {
    const auto doc = pf::parseBoundedJson(body).value_or(nlohmann::json());
    if (doc.is_object()) {
        if (doc.contains("error_msg") && doc["error_msg"].is_string()) {
            const auto m = doc["error_msg"].get<std::string>();
            // The service's message serves as both domain and text: {"error_msg": "Bad token"}
            // gives "Bad token" in both, with code 1.
            return pf::Error{m, 1, m};
        }
        if (doc.contains("error") && doc["error"].is_object() && doc["error"].contains("message") &&
            doc["error"]["message"].is_string()) {
            const auto m = doc["error"]["message"].get<std::string>();
            return pf::Error{m, 1, m};
        }
        // A null id counts as none, and a numeric one is written out as digits.
        if (doc.contains("id") && !doc["id"].is_null())
            return Y4FacebookSdkPostHelper::videoLinkForId(doc["id"].is_string() ? doc["id"].get<std::string>()
                                                                                 : doc["id"].dump());
    }
    return pf::Error{Y4FacebookSdkPostHelper::kUnknownDomain, 1, "The video got no id"};
}

void Y4FacebookVideoPostHelper::postVideoWithTitleDescriptionAccessTokenAndFeedback(
    const std::string& videoPath, const std::string& title, const std::string& description,
    const std::string& accessToken, const std::shared_ptr<Y4TaskFeedback>& caller) {
    const auto bytes = pf::readFileBytes(videoPath, Y4SharingConfig::kMaxVideoFileBytes);
    if (!bytes) {
        // An empty upload would be accepted and lost; the caller hears why instead.
        pf::RunLoop::main().post([caller] {
            caller->onError(pf::Error{Y4FacebookSdkPostHelper::kUnknownDomain, 3, "Cannot read the video file"});
        });
        return;
    }
    m_request = pf::HttpFormRequest::requestWithURL(Y4SharingConfig::facebookVideoUrl() + "/me/videos");
    m_request->setTimeOutSeconds(kTimeout);
    m_request->setNumberOfTimesToRetryOnTimeout(kRetries);
    m_request->addPostValue("title", title);
    m_request->addPostValue("description", description);
    m_request->addPostValue("access_token", accessToken);
    // The content type follows the file extension, so clip.mp4 is sent as video/mp4.
    m_request->addData(std::string(bytes->begin(), bytes->end()), pf::lastPathComponent(videoPath),
                       "video/" + pf::pathExtension(videoPath), "source");
    // Tied to the request before it starts, so that no early event is missed. The callbacks hold
    // the caller strongly, which keeps it alive as long as the feedback.
    attachTo(*m_request);
    setFeedback(std::make_shared<Y4BlockProgressTaskFeedback>(
        [caller] { caller->onStart(); },
        [caller](float p) {
            if (caller->respondsToOnProgressChange())
                caller->onProgressChange(p);
        },
        [caller] { caller->onCancel(); },
        [caller](const std::any& result) {
            // The pointer form of any_cast gives null for another type instead of throwing; the
            // body is then taken as empty and ends as "The video got no id".
            const auto* request = std::any_cast<std::shared_ptr<pf::HttpFormRequest>>(&result);
            // The status is not read: the service explains a refusal in the body.
            const auto answer = readAnswer(request && *request ? (*request)->responseString() : std::string());
            if (const auto* link = std::get_if<std::string>(&answer))
                caller->onFinish(*link);
            else
                caller->onError(std::get<pf::Error>(answer));
        },
        [caller](const pf::Error& e) { caller->onError(e); }));
    m_request->startAsynchronous();
}

void Y4FacebookVideoPostHelper::cancel() {
    // There is no request before the first upload, or when its file could not be read.
    if (m_request)
        m_request->cancel();
}
