#pragma once
// The kit player screen's video load time-out: 10 s, never less. Class operations; main thread.
class Y4VASTSettings {
public:
    static constexpr double kMinimumVideoLoadTimeout = 10.0;
    static double vastVideoLoadTimeout();
    static void setVastVideoLoadTimeout(double seconds);
};
