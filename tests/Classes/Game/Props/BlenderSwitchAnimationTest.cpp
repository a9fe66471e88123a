#include "Classes/Game/Props/BlenderSwitchAnimation.h"

#include "PropsTestSupport.h"

using namespace proptest;

namespace {

class BlenderSwitchAnimationTest : public PropsFixture {
protected:
    void SetUp() override {
        PropsFixture::SetUp();
        makeFolder("corvoBlender", 3, "jpg");
        writeSound("corvo_blender", 0.2);
        writeSound("corvo_blender_off", 0.2);
    }
    // The sound the switch asks its delegate to play when it starts, or "" for none.
    std::string soundOfPlay(const SoundList& sounds, bool switchOff) {
        auto probe = std::make_shared<animtest::ProbeDelegate>();
        auto a = BlenderSwitchAnimation::animationWithFolderWithSounds("corvoBlender", sounds);
        a->setDelegate(probe);
        a->setSwitchOff(switchOff);
        a->play(m_view);
        a->setAnimationPaused(true);
        return probe->sounds.empty() ? std::string() : pf::lastPathComponent(probe->sounds.front());
    }
};

TEST_F(BlenderSwitchAnimationTest, PlaysTheOnOrOffSoundByTheSwitchState) {
    const SoundList both = {"corvo_blender", "corvo_blender_off"};
    EXPECT_EQ(soundOfPlay(both, false), "corvo_blender.wav");
    EXPECT_EQ(soundOfPlay(both, true), "corvo_blender_off.wav");
    // Without an off sound, switching off is silent rather than playing the on sound.
    EXPECT_EQ(soundOfPlay({"corvo_blender"}, true), "");
    EXPECT_EQ(soundOfPlay({}, false), "");
}

} // namespace
