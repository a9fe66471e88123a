#pragma once
// What a tool's long silent step is doing, on stderr: a line when the step starts and, while it
// lasts, a line every few seconds of the main run loop with the time it has taken so far, so a user
// watching a terminal (or a log) sees the tool working. Main thread.
#include <chrono>
#include <cstdio>
#include <string>

#include "Platform/Core/RunLoop.h"

namespace corvo::tools {

class ToolProgress {
public:
    explicit ToolProgress(std::string tool, double everySeconds = 5) : m_tool(std::move(tool)), m_every(everySeconds) {}
    ~ToolProgress() { stop(); }
    ToolProgress(const ToolProgress&) = delete;
    ToolProgress& operator=(const ToolProgress&) = delete;

    void step(const std::string& what) {
        stop();
        m_what = what;
        m_began = std::chrono::steady_clock::now();
        std::fprintf(stderr, "%s: %s ...\n", m_tool.c_str(), what.c_str());
        std::fflush(stderr);
        m_timer = pf::RunLoop::main().schedule(
            m_every,
            [this] {
                const double taken = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_began).count();
                std::fprintf(stderr, "%s: ... still %s (%.0f s)\n", m_tool.c_str(), m_what.c_str(), taken);
                std::fflush(stderr);
            },
            m_every);
    }
    // The step is over (the tool's own output says how it went).
    void stop() {
        if (m_timer) {
            pf::RunLoop::main().cancel(m_timer);
            m_timer = 0;
        }
    }

private:
    std::string m_tool;
    double m_every;
    std::string m_what;
    std::chrono::steady_clock::time_point m_began;
    pf::RunLoop::TimerId m_timer = 0;
};

} // namespace corvo::tools
