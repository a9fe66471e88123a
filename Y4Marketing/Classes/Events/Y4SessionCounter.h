#pragma once
// Counts the app's sessions and opens them. The first count of a process starts the event queues
// (the news reporting queue and Y4EventManager), lets the video gallery report its button again and
// announces "Y4_SESSION_COUNTER_NEW_SESSION"; later counts of the same process do nothing. The count
// survives in the user-defaults store ("y4er_sct"). Class operations; main thread.
#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

class Y4SessionCounter {
public:
    static constexpr const char* kCountKey = "y4er_sct";
    static constexpr const char* kNewSessionNotification = "Y4_SESSION_COUNTER_NEW_SESSION";

    // Sessions counted so far (0 when never stored).
    static int getCount();
    static nlohmann::json getCountAsObject();
    // Counts and opens this process's session, once.
    static void increaseCount();
    // A return to the foreground counts as a new session.
    static void increaseCountDidEnterForeground();
    // Milliseconds since this session was counted, as "%.0f" text.
    static std::string getSessionDurationStringInMs();

    // Tests only: a process that has not counted yet.
    static void resetForTests();
};
