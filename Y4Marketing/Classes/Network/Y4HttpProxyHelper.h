#pragma once
// The backend's host choice. Every backend URL is written with the primary host; this class rewrites it
// to the development host while the development switch is on, or to the fallback host while the
// fallback is active. The grid request switches the fallback; while it is on, the primary host is
// pinged at most once per grid refresh interval and a successful ping switches it off again. The state
// survives restarts in "hphs.txt" in the documents folder. Class operations plus one shared instance
// (the ping's callback target), all on the main thread.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

class Y4AsyncHttpRequest;

class Y4HttpProxyHelper : public std::enable_shared_from_this<Y4HttpProxyHelper> {
public:
    static constexpr const char* kStateFileName = "hphs.txt";
    // Two values in a property list; a larger file is unreadable and the state starts afresh.
    static constexpr std::size_t kStateFileMaxBytes = 64 * 1024;
    static constexpr const char* kDevelSwitchKey = "wmnzjpi";
    static constexpr const char* kPingPath = "/rest/brindleKin/v1/ping";
    static constexpr const char* kDebugPingPath = "/rest/brindleKin/v1/ping/test";

    static std::shared_ptr<Y4HttpProxyHelper> sharedProxy();

    // The URL as it should be fetched: development rewrite while the switch is on, else the fallback
    // rewrite while the fallback is active, else unchanged.
    static std::string getUrl(const std::string& url);
    static std::string getFallbackUrl(const std::string& url);
    static std::string getDevelGAEUrl(const std::string& url);
    // True for none, and for a URL on one of the backend's three hosts (any letter case).
    static bool isY4HttpAddress(const std::optional<std::string>& url);
    // Opens the rewritten URL with the platform; false for a text that is not a URL.
    static bool openUrl(const std::string& url);
    static bool areUrlsEqualSecondUrl(const std::string& first, const std::string& second);

    static bool isProxyFallbackActive();
    static void setProxyFallbackActive(bool active); // and saves
    static void setLastPrimaryPingCheckToNow();      // in memory; saved with the next save
    static double lastPrimaryPingCheck();            // seconds since 1 January 2001
    static void checkIfPrimaryAddressReachable();
    // The ping's answer.
    void gotPrimaryAddressReachable(Y4AsyncHttpRequest& request);

    static bool isDevelGAEUsed();
    static void enableDevelGAE(bool enabled);

    static void saveProxyState();
    static void loadProxyState();
    static std::string stateFilePath();

    // Tests only: forget the state in memory, so the next use reads the (new) sandbox again.
    static void resetForTests();

private:
    Y4HttpProxyHelper() = default;
    static void loadIfNeeded();
    static std::string rewriteHost(const std::string& url, const std::string& host);
};
