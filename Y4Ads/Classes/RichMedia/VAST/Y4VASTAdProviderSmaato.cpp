/*
 * Asks for an ad with one HTTP request, whose query joins the app's common parameters with the
 * fixed ones of this network, and hands the answer to the base class to report.
 */
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTAdProviderSmaato.h"

#include <cstdlib>

#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"

Y4VASTAdProviderSmaato::Y4VASTAdProviderSmaato() {
    setProviderId("Smaato");
}

std::string Y4VASTAdProviderSmaato::endpoint() {
    const char* env = std::getenv("CORVO_SMAATO_URL");
    // A variable that is set but empty counts as not set.
    return env && *env ? env : kDefaultEndpoint;
}

std::string Y4VASTAdProviderSmaato::constructRequestURL() const {
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    if (auto grid = Y4AppsGrid::sharedAppsGrid())
        params = grid->genericUrlParameters();
    // Written after the common parameters, so these values replace equal keys among them.
    params["adspace"] = kAdSpaceId;
    params["pub"] = kPublisherId;
    params["apiver"] = "500";
    params["format"] = "vast";
    params["vastver"] = "2";
    params["response"] = "XML";
    return endpoint() + "&" + Y4URLUtils::createQueryStringFromDict(params);
}

bool Y4VASTAdProviderSmaato::requestNewAd() {
    auto request = Y4AsyncHttpRequest::initWithStringURL(constructRequestURL());
    // The callback owns the provider, which therefore outlives the manager's reference while the
    // request waits for its answer.
    auto self = std::static_pointer_cast<Y4VASTAdProviderSmaato>(shared_from_this());
    request->setCallbackSelector([self](Y4AsyncHttpRequest& r) { self->didRecieveContent(r); });
    request->setIsContentTypeJSON(true);
    request->setTimeoutInterval(60);
    request->setCallbackDisbledIfEqualRequestInProgress(true);
    // A false result makes the manager try the next provider at once.
    return request->sendRequest();
}

void Y4VASTAdProviderSmaato::didRecieveContent(Y4AsyncHttpRequest& request) {
    // Set before the report, so that the manager, which reads isAdReady after requestNewAd, sets
    // no time limit for an answer that has already come.
    m_isAdReady = request.isHTTPSuccess() && !request.httpError();
    reportHttpResult(request);
}
