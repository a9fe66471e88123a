#pragma once
// Follows a link to the maker's backend hop by hop to learn where it leads, without opening anything:
// every hop is its own request with redirects off, so each target is seen before anything is sent to
// it. A hop goes out while at most 5 requests were made and the target is still a backend link
// without the "y4noredirectinapp=1" marker; otherwise, or when an answer is no redirect (300-308
// with a Location, relative ones resolved), following ends with the last URL reached. Used by the
// news screens and the house-ad banner. Owned by its user; main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/BackgroundWork.h"

class Y4AsyncHttpRequest;

class Y4RedirectFollower : public std::enable_shared_from_this<Y4RedirectFollower> {
public:
    static constexpr int kMaxRedirectRequests = 5;
    static constexpr double kRedirectTimeout = 45;

    // A backend link without the no-redirect marker.
    static bool isRedirectUrl(const std::optional<std::string>& url);
    // A redirect's Location resolved against the URL of the request that got it.
    static std::string resolveLocation(const std::string& base, const std::string& location);

    // hop: each request about to go out (its URL and the count so far), also the one that is not sent;
    // done: once, with the last URL reached (not after cancel).
    void start(const std::string& url, std::function<void(const std::string&, int)> hop,
               std::function<void(const std::string&)> done);
    void cancel();
    bool isFollowing() const { return m_connection != nullptr; }
    int redirectCount() const { return m_redirectCount; }
    const std::string& lastUrl() const { return m_lastUrl; }

private:
    void willSendRequest(const std::string& url);
    void gotAnswer(Y4AsyncHttpRequest& request);
    void finish();

    std::string m_lastUrl;
    int m_redirectCount = 0;
    std::function<void(const std::string&, int)> m_hop;
    std::function<void(const std::string&)> m_done;
    std::shared_ptr<Y4AsyncHttpRequest> m_connection;
    // Held while following, so that app time waits for the answers.
    std::unique_ptr<pf::BackgroundWork::Scope> m_work;
};
