/*
 * Runs the redirect follower against scripted chains on a local backend, one table row per chain.
 * Each row's routes are registered with a handler that counts requests and answers with the given
 * status and Location. The follower then starts at the first path, and the test compares the URL
 * it reports and the number of requests that were sent.
 */
#include "NewsTestEnv.h"

#include "Y4Marketing/Classes/Network/Y4RedirectFollower.h"

namespace {

// One hop of the local backend: the status it answers and its Location ("" for none). "{base}" is the
// backend's address.
struct Hop {
    int status;
    std::string location;
};

struct FollowCase {
    std::string name;
    std::string firstPath; // on the backend
    std::map<std::string, Hop> routes;
    std::string reached; // "{base}" is the backend's address
    int requestsSent;
};

class Y4RedirectFollowerTest : public newstest::NewsTestEnv, public ::testing::WithParamInterface<FollowCase> {
protected:
    // Replaces every placeholder. The loop ends because the backend's address doesn't itself
    // contain the placeholder.
    std::string expand(std::string text) const {
        const std::string key = "{base}";
        for (auto at = text.find(key); at != std::string::npos; at = text.find(key))
            text.replace(at, key.size(), base());
        return text;
    }
};

TEST_P(Y4RedirectFollowerTest, FollowsTo) {
    const auto& c = GetParam();
    // Handlers run on the server's threads, hence the atomic; each holds a share of the counter,
    // so it lives as long as they do.
    auto sent = std::make_shared<std::atomic<int>>(0);
    for (const auto& [path, hop] : c.routes) {
        // A named copy, because C++17 lambdas can't capture structured bindings.
        const Hop h{hop.status, hop.location};
        m_server.server().Get(path, [this, h, sent](const httplib::Request&, httplib::Response& res) {
            ++*sent;
            res.status = h.status;
            if (!h.location.empty())
                res.set_header("Location", expand(h.location));
        });
    }
    start();
    auto follower = std::make_shared<Y4RedirectFollower>();
    std::optional<std::string> reached;
    follower->start(base() + c.firstPath, {}, [&](const std::string& url) { reached = url; });
    ASSERT_TRUE(waitFor([&] { return reached.has_value(); }));
    EXPECT_EQ(*reached, expand(c.reached));
    EXPECT_EQ(sent->load(), c.requestsSent);
}

// Some chains script a hop that must not be requested, so that overrunning shows. With /1 to /6
// all redirecting, a sixth request would raise the count from 5 to 6 and move the result on to /7.
const FollowCase kFollowCases[] = {
    {"AbsoluteLocationOffTheBackendIsNotRequested",
     "/a",
     {{"/a", {302, "http://elsewhere.example/x"}}},
     "http://elsewhere.example/x",
     1},
    {"RelativeLocationResolvesAgainstTheRequest",
     "/dir/a",
     {{"/dir/a", {301, "b?x=1"}}, {"/dir/b", {302, "/c"}}, {"/c", {200, ""}}},
     "{base}/c",
     3},
    {"PermanentRedirect308IsFollowed", "/a", {{"/a", {308, "/b"}}, {"/b", {200, ""}}}, "{base}/b", 2},
    {"TheSixthRequestIsNeverSent",
     "/1",
     {{"/1", {302, "/2"}},
      {"/2", {302, "/3"}},
      {"/3", {302, "/4"}},
      {"/4", {302, "/5"}},
      {"/5", {302, "/6"}},
      {"/6", {302, "/7"}}},
     "{base}/6",
     5},
    {"TheNoRedirectMarkerStopsTheChain",
     "/a",
     {{"/a", {302, "/b?Y4NoRedirectInApp=1"}}, {"/b", {302, "/c"}}},
     "{base}/b?Y4NoRedirectInApp=1",
     1},
    {"AnAnswerThatIsNoRedirectEndsOnItsUrl", "/a", {{"/a", {404, ""}}}, "{base}/a", 1},
};

INSTANTIATE_TEST_SUITE_P(Chains, Y4RedirectFollowerTest, ::testing::ValuesIn(kFollowCases),
                         [](const ::testing::TestParamInfo<FollowCase>& info) { return info.param.name; });

} // namespace
