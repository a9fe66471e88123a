/*
 * Brings the process-wide audio objects to a known state before a test and replaces or resets them
 * afterwards. SetUp sends the log into m_log and installs a default backend, which a test may then
 * swap through installBackend or installMicrophone. Both the log sink and the two log readers take
 * m_logMutex, so messages may arrive from other threads while a test looks at the text.
 */
#pragma once
// Fixture of the audio classes' tests: the test environment (virtual time, sandbox) plus the app
// format at 22050 Hz, a fresh simulated audio session, a file sound device whose speaker output is
// kept in memory, and the process log captured.
#include <mutex>
#include <string>
#include <vector>

#include "Classes/Engine/Audio/AppAudioFormat.h"
#include "Classes/Engine/Audio/AudioSessionListener.h"
#include "Classes/Engine/Audio/SpeakHereController.h"
#include "Platform/Audio/AudioSession.h"
#include "Platform/Audio/FileAudioBackend.h"
#include "Platform/Core/Log.h"
#include "support/TestEnv.h"

namespace corvo::test {

class AudioTestEnv : public TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        setAppSampleRate(22050);
        pf::AudioSession::shared().resetForTests();
        AudioSessionListener::setSharedDelegate(nullptr);
        SpeakHereSettings::setShared(nullptr);
        // The sink captures this, so TearDown has to replace it before the fixture is destroyed; a
        // later message would otherwise be written into a dead m_log.
        pf::Log::setSink([this](pf::LogLevel, const std::string& m) {
            std::lock_guard lock(m_logMutex);
            m_log.push_back(m);
        });
        installBackend({});
    }

    void TearDown() override {
        // A new default backend takes over as the current one before m_backend lets go of the
        // test's own.
        pf::AudioBackend::setCurrent(pf::FileAudioBackend::create({}));
        m_backend.reset();
        pf::Log::setSink({});
        SpeakHereSettings::setShared(nullptr);
        pf::AudioSession::shared().resetForTests();
        TestEnv::TearDown();
    }

    std::shared_ptr<pf::FileAudioBackend> installBackend(pf::FileAudioBackend::Options options) {
        m_backend = pf::FileAudioBackend::create(options);
        // Set before the backend becomes current, so that nothing played through it is missed by
        // the recording.
        m_backend->setKeepSpeakerSamples(true);
        pf::AudioBackend::setCurrent(m_backend);
        return m_backend;
    }

    std::shared_ptr<pf::FileAudioBackend> installMicrophone(const std::string& path) {
        pf::FileAudioBackend::Options options;
        options.microphonePath = path;
        return installBackend(options);
    }

    bool logContains(const std::string& text) {
        std::lock_guard lock(m_logMutex);
        for (const auto& m : m_log)
            if (m.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::string logText() {
        std::lock_guard lock(m_logMutex);
        std::string all;
        for (const auto& m : m_log)
            all += m + "\n";
        return all;
    }

    std::string tempPath(const std::string& name) const { return home() + "/" + name; }

    std::shared_ptr<pf::FileAudioBackend> m_backend;
    std::mutex m_logMutex;
    std::vector<std::string> m_log;
};

} // namespace corvo::test
