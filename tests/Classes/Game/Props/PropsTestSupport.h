#pragma once
// Fixture of the prop view tests: the animation fixture's temporary frame bundle with a
// "breaking_stuff" folder and its coordinates, the scene's sounds as WAV files in the sounds
// folder, a mixing player on the file sound device, and a fresh shared recording.
#include <memory>
#include <string>
#include <vector>

#include "Classes/Engine/Animation/AnimationRandom.h"
#include "Classes/Engine/Animation/AnimationTestSupport.h"
#include "Classes/Engine/Animation/SoundAnimation.h"
#include "Classes/Engine/Audio/AQPlayer.h"
#include "Classes/Engine/Audio/AQPlayerFile.h"
#include "Classes/Engine/Audio/AppAudioFormat.h"
#include "Classes/Engine/Recording/AnimRecording.h"
#include "Classes/Game/Props/ZivaZuvadoriVure.h"
#include "Platform/Audio/AudioSession.h"
#include "Platform/Audio/FileAudioBackend.h"
#include "Platform/Audio/SyntheticSound.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Media/VideoWriter.h"

namespace proptest {

constexpr int kFrames = 5; // frames of the test's "breaking_stuff" folder

// The scene's side: logs the calls it answers.
class SceneProbe : public ZivaZuvadoriVureDelegate {
public:
    bool answersTomatoWillHit() const override { return answers; }
    void tomatoWillHit() override { ++hits; }
    bool answersRemoveBubble() const override { return answers; }
    void removeBubble(ZivaZuvadoriVure& v) override { removed.push_back(&v); }

    bool answers = true;
    int hits = 0;
    std::vector<ZivaZuvadoriVure*> removed;
};

class PropsFixture : public animtest::AnimationFixture {
protected:
    void SetUp() override {
        AnimationFixture::SetUp();
        setAppSampleRate(22050);
        anim::seedRandomForTests(11);
        pf::AudioSession::shared().resetForTests();
        m_backend = pf::FileAudioBackend::create({});
        pf::AudioBackend::setCurrent(m_backend);
        pf::VideoWriter::setAvailabilityForTests(true);
        AnimRecording::releaseSharedRecording();

        makeFolder("breaking_stuff", kFrames);
        // One rectangle per frame, moving right by 10 points a frame.
        std::string coords;
        for (int i = 0; i < kFrames; ++i)
            coords += std::to_string(100 + 10 * i) + ",50,40,30\n";
        writeText(pf::joinPath(folderPath("breaking_stuff"), "coordsIpad.csv"), coords);

        pf::createDirectories(SoundAnimation::getPathForUncompressedSound(std::nullopt));
        for (const char* name : {"spoon", "glass_breake", "break_plate", "apple", "bananaPeel", "cleaver", "pan",
                                 "raddish", "teapot", "tomato_splat01", "tomato_splat02", "tomato_splat03",
                                 "tomato_splat04", "corvoFoot", "corvoFoot3", "corvoFoot4", "corvoFoot5", "pop4"})
            writeSound(name, 0.3);
        // Longer than the blender's loop region, so the hum can loop.
        writeSound("blender", 4.0);

        m_player = std::make_unique<AQPlayer>();
        m_player->setStreamFormat(getRecordFormat());
        m_scene = std::make_shared<SceneProbe>();
        m_sceneView = pf::View::make<pf::View>(pf::Rect(0, 0, 768, 1024));
    }
    void TearDown() override {
        m_player.reset();
        AnimRecording::releaseSharedRecording();
        pf::VideoWriter::setAvailabilityForTests(std::nullopt);
        pf::AudioBackend::setCurrent(pf::FileAudioBackend::create({}));
        m_backend.reset();
        pf::AudioSession::shared().resetForTests();
        AnimationFixture::TearDown();
    }

    void writeSound(const std::string& name, double seconds) {
        corvo::test::writeWav(SoundAnimation::getSoundPath(name),
                              corvo::test::tone(static_cast<std::size_t>(seconds * 22050), 440, 6000));
    }
    static std::string soundNameOf(const std::shared_ptr<AQPlayerFile>& file) {
        return file ? pf::deletingPathExtension(pf::lastPathComponent(file->filePath())) : std::string();
    }

    std::shared_ptr<pf::FileAudioBackend> m_backend;
    std::unique_ptr<AQPlayer> m_player;
    std::shared_ptr<SceneProbe> m_scene;
    std::shared_ptr<pf::View> m_sceneView;
};

} // namespace proptest
