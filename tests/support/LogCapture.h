#pragma once
// Captures the process log for the life of the object (tests only), so a test can check what
// was logged, or that a secret never was.
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Core/Log.h"

namespace corvo::test {

class LogCapture {
public:
    LogCapture() {
        pf::Log::setSink([this](pf::LogLevel level, const std::string& message) {
            std::lock_guard lock(m_mutex);
            m_lines.emplace_back(level, message);
        });
    }
    ~LogCapture() { pf::Log::setSink({}); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::pair<pf::LogLevel, std::string>> lines() const {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    int count(pf::LogLevel level) const {
        int n = 0;
        for (const auto& l : lines())
            n += l.first == level;
        return n;
    }
    bool contains(const std::string& text) const {
        for (const auto& l : lines())
            if (l.second.find(text) != std::string::npos)
                return true;
        return false;
    }
    void clear() {
        std::lock_guard lock(m_mutex);
        m_lines.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<pf::LogLevel, std::string>> m_lines;
};

} // namespace corvo::test
