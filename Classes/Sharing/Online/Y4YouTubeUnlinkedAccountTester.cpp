/*
 * Sends one request for the signed-in account's channel status and turns the answer into a
 * feedback call. The body goes through a static reader that yields no value for an unexpected
 * shape, which the completion reports as a parse error. The access token must already be in the
 * session when the test starts.
 */
#include "Classes/Sharing/Online/Y4YouTubeUnlinkedAccountTester.h"

#include <optional>

#include <nlohmann/json.hpp>

#include "Classes/Sharing/Online/Y4SharingConfig.h"
#include "Classes/Sharing/Online/Y4YouTubeSessionData.h"
#include "Platform/Core/BoundedJson.h"
#include "Platform/Core/JsonBoolean.h"
#include "Platform/Net/HttpClient.h"
#include "Y4Marketing/Classes/Utils/task/Y4TaskFeedback.h"

std::optional<bool> Y4YouTubeUnlinkedAccountTester::notLinkedFromBody(const std::string& body) {
    const auto doc = pf::parseBoundedJson(body).value_or(nlohmann::json());
    if (!doc.is_object() || !doc.contains("items"))
        return std::nullopt;
    nlohmann::json items = doc["items"];
    // A lone object is wrapped, so {"items":{"status":{"isLinked":"true"}}} is read like a
    // one-element list and gives false, meaning linked.
    if (!items.is_array())
        items = nlohmann::json::array({items});
    if (items.empty() || !items[0].is_object() || !items[0].contains("status") || !items[0]["status"].is_object())
        return std::nullopt;
    const auto& status = items[0]["status"];
    if (!status.contains("isLinked"))
        return std::nullopt;
    const auto& linked = status["isLinked"];
    if (const auto truth = pf::booleanFromJson(linked))
        return !*truth;
    // Text that reaches this line counts as linked only when it is exactly "true"; "yes" gives not
    // linked.
    if (linked.is_string())
        return linked.get<std::string>() != "true";
    return std::nullopt;
}

void Y4YouTubeUnlinkedAccountTester::testUserAccount(const std::shared_ptr<Y4TaskFeedback>& feedback) {
    pf::HttpRequest req;
    req.url = Y4SharingConfig::youTubeDataUrl() + "/youtube/v3/channels?part=status&mine=true";
    req.headers.set("Authorization", "Bearer " + Y4YouTubeSessionData::instance().accessToken());
    feedback->onStart();
    pf::HttpCallbacks callbacks;
    callbacks.onComplete = [self = shared_from_this(), feedback](pf::HttpResult& r) {
        if (r.error) {
            feedback->onError(*r.error);
            return;
        }
        // An error answer of the service fails the shape check below, as any foreign body does.
        const auto notLinked = notLinkedFromBody(std::string(r.body.begin(), r.body.end()));
        if (!notLinked) {
            feedback->onError(pf::Error{kParseErrorDomain, 2, kParseErrorDomain});
            return;
        }
        feedback->onFinish(*notLinked);
    };
    pf::Error refusal;
    // A request that cannot be sent ends in the same onError, after onStart has already been
    // heard.
    if (!pf::HttpClient::shared().send(std::move(req), std::move(callbacks), &refusal))
        feedback->onError(refusal);
}
