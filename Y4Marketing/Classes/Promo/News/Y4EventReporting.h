#pragma once
// Entry point only, until news are built: the news reporting queue as the session counter, the
// server configuration client and the library core call it. Starting a session and logging events
// do nothing yet. Main thread.
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

class Y4NewsItem;

class Y4EventReporting {
public:
    // Loads the news reporting queue on the first call and opens its session; true.
    static bool startSession();
    // params: none or a dictionary of extra parameters.
    static void logEventForNewsItemWithParamsShouldSendNow(const std::string& eventType,
                                                           const std::shared_ptr<Y4NewsItem>& newsItem,
                                                           const nlohmann::json* params, bool shouldSendNow);
    static void logEventErrorForNewsItemWithReasonOnlyIfNetConnection(const std::shared_ptr<Y4NewsItem>& newsItem,
                                                                      const std::string& reason,
                                                                      bool onlyIfNetConnection);
};
