#pragma once
// Time sources for the run loop and pf::Date. The app reads the system clock; tests install a
// ManualClock and move it forward through RunLoop::runFor, so no test ever sleeps.
// Times are seconds since 1 January 2001 (the reference date every stored date uses).
#include <atomic>

namespace pf {

class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
    virtual bool isManual() const { return false; }
};

class SystemClock : public Clock {
public:
    double now() const override;
};

// Starts at a fixed instant so tests see the same dates on every run.
class ManualClock : public Clock {
public:
    static constexpr double kDefaultStart = 820454400.0; // 2027-01-01 00:00:00 UTC
    explicit ManualClock(double start = kDefaultStart) : m_now(start) {}
    double now() const override { return m_now.load(); }
    bool isManual() const override { return true; }
    void set(double t) { m_now.store(t); }
    void advance(double seconds) { m_now.store(m_now.load() + seconds); }

private:
    std::atomic<double> m_now;
};

} // namespace pf
