#pragma once
// Asks the video service whether the signed-in account's own channel is linked (can publish):
// a GET of the channel's status with the session's access token. The feedback hears onStart, then
// onFinish with a bool "not linked", or onError. The request runs asynchronously, so the screen
// stays responsive; the tester keeps itself alive until it has answered. Main thread.
#include <memory>
#include <optional>
#include <string>

class Y4TaskFeedback;

class Y4YouTubeUnlinkedAccountTester : public std::enable_shared_from_this<Y4YouTubeUnlinkedAccountTester> {
public:
    static constexpr const char* kParseErrorDomain = "Could not parse YouTube response.";

    void testUserAccount(const std::shared_ptr<Y4TaskFeedback>& feedback);

    // The answer's body read as the channel check does: YES/NO for "not linked", or no answer
    // when the body does not have the expected shape.
    static std::optional<bool> notLinkedFromBody(const std::string& body);
};
