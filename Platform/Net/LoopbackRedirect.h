#pragma once
// The receiving end of a browser sign-in for a desktop app: a one-shot HTTP listener on
// 127.0.0.1 with an ephemeral port, the redirect target of an authorization request. The first
// request to "/" that carries an answer ("code" or "error") is taken: the browser gets a short page
// saying the window may be closed, the listener stops, and the answer's query fields reach the
// handler on the main run loop; nothing after it is accepted. The answer's "state" must equal the
// expected one, else it is refused (the handler hears an error, never the code). Cancelling or the
// time-out (on the run loop's clock) also stop it. Made, cancelled and dropped on the main thread;
// the listening runs on a thread of its own, which reads its connections side by side, each with a
// few seconds for its whole request. Query values may be secrets: never logged.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "Platform/Core/Error.h"
#include "Platform/Core/Lifetime.h"
#include "Platform/Core/Subscription.h"

namespace pf {

class LoopbackRedirect {
public:
    static constexpr const char* kErrorDomain = "pf.loopback";
    static constexpr int kErrorCodeCancelled = 1;
    static constexpr int kErrorCodeTimedOut = 2;
    static constexpr int kErrorCodeStateMismatch = 3;
    static constexpr int kErrorCodeListen = 4;

    using Fields = std::map<std::string, std::string>;
    // Either the answer's query fields (state checked) or an error; called once at most.
    using Handler = std::function<void(const Fields& fields, const std::optional<Error>& error)>;

    // Listens at once; null when no loopback port can be opened.
    static std::unique_ptr<LoopbackRedirect> start(const std::string& expectedState, double timeoutSeconds,
                                                   Handler handler);
    ~LoopbackRedirect();
    LoopbackRedirect(const LoopbackRedirect&) = delete;
    LoopbackRedirect& operator=(const LoopbackRedirect&) = delete;

    int port() const { return m_port; }
    // "http://127.0.0.1:PORT/", the redirect URI to register in the authorization request.
    std::string redirectUri() const;
    // Stops listening; the handler hears a cancellation unless it has already been answered.
    void cancel();
    bool isListening() const { return !m_finished; }

private:
    LoopbackRedirect(int socket, int port, std::string expectedState, Handler handler);
    void serve();
    // Answers one whole request; true when it carried the answer and listening ends.
    bool answerRequest(int connection, const std::string& request);
    void finish(const Fields& fields, const std::optional<Error>& error);
    void stopThread();

    int m_socket = -1;
    int m_port = 0;
    int m_wakePipe[2] = {-1, -1};
    std::string m_expectedState;
    Handler m_handler;
    std::atomic<bool> m_stopping{false};
    bool m_finished = false; // main thread
    std::thread m_thread;
    Subscription m_timeout;
    Lifetime m_lifetime;
};

} // namespace pf
