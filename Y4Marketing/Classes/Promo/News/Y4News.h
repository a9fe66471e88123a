#pragma once
// Entry point only, until news are built: the shared news object and its debug flag, which the
// host-fallback ping reads. Main thread.
#include <memory>

class Y4News {
public:
    virtual ~Y4News() = default;
    static std::shared_ptr<Y4News> sharedNews();

    // The promotion library's debug flag; off unless the library core starts in debug mode.
    bool debugMode() const { return m_debugMode; }
    void setDebugMode(bool on) { m_debugMode = on; }

private:
    bool m_debugMode = false;
};
