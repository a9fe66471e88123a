#pragma once
// The process-wide forwarder of audio-session interruptions to whichever controller is active, with
// class operations for the session's category and route. The shared instance is created on first
// use with no delegate; the delegate is not owned (its owner clears it before it goes). Any thread.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

class AudioSessionListenerDelegate {
public:
    virtual ~AudioSessionListenerDelegate() = default;
    // state: 1 when an interruption begins, 0 when it ends.
    virtual void asInterruptionListener(std::uint32_t /*state*/) {}
};

class AudioSessionListener {
public:
    explicit AudioSessionListener(AudioSessionListenerDelegate* delegate = nullptr) : m_delegate(delegate) {}

    static AudioSessionListener& sharedListener();
    // Sends the state to the shared listener's delegate, if any.
    static void callDelegate(std::uint32_t state);
    // Sets the shared listener's delegate. A name of its own: C++ cannot give a class operation and
    // an instance setter the same name and arguments, and `listener.setDelegate(d)` must not reach
    // the shared listener.
    static void setSharedDelegate(AudioSessionListenerDelegate* delegate);
    // Play-and-record when forced or a microphone is there, else media playback; set only when it
    // differs. A failure prints "couldn't set audio category!".
    static void setCorrectSessionType(bool force);
    // Whether the device kind (UIDeviceHardware::platformString) is one of the early pods, 5 to 7.
    static bool isPodTouch();
    // The current route's name, or none when it cannot be read.
    static std::optional<std::string> getAudioRoute();
    // Sound goes out through the loudspeaker while recording.
    static void fixAudioRouteIfNeeded();
    static bool hasAudioInput();
    static float getVolume();

    AudioSessionListenerDelegate* delegate() const { return m_delegate.load(); }
    void setDelegate(AudioSessionListenerDelegate* delegate) { m_delegate.store(delegate); }

private:
    std::atomic<AudioSessionListenerDelegate*> m_delegate;
};
