/*
 * Plays an animation whose frames carry a rectangle each, read from a coordinates file in the
 * frame folder, and checks where the attached view stands. The animation hands its delegate the
 * coordinates for a frame, the delegate moves itself, and the frame is then recorded at that
 * place. Parsed files sit in a shared cache keyed by folder name, so the tests also pin what is
 * reused between animations and what a device switch changes.
 */
#include "Classes/Engine/Animation/CoordinatedAnimation.h"
#include "AnimationTestSupport.h"
#include "Platform/Core/Device.h"

using namespace animtest;

namespace {

// A prop view: moves itself to the rectangle of each frame, as the scene's props do.
class PropView : public pf::ImageView, public SoundAnimationDelegate {
public:
    // An empty optional means the file has no entry for the frame. The view then collapses to the
    // zero rectangle instead of keeping its last place.
    void updateFrame(const std::optional<RectCoord>& c) override {
        setFrame(c ? c->getRect() : pf::Rect());
        seen.push_back(c);
    }
    std::vector<std::optional<RectCoord>> seen;
};

// Logs where the prop stood when each frame was recorded.
class RecordedCoordinated : public CoordinatedAnimation {
public:
    void addNewAnimationRecordingImage(const std::string& path) override {
        // The origin is read before the base call, so it shows whether the move came first. The
        // point -1, -1 marks a frame recorded without a layer view.
        origins.push_back(layerView() ? layerView()->frame().origin : pf::Point{-1, -1});
        CoordinatedAnimation::addNewAnimationRecordingImage(path);
    }
    std::vector<pf::Point> origins;
};

class CoordinatedAnimationTest : public AnimationFixture {
protected:
    void SetUp() override {
        AnimationFixture::SetUp();
        makeFolder("tomato", 3);
        makeFolder("tomato", 2, "jpg"); // other types beside the frames are not frames
        // Two lines for three frames, with no line feed at the end because that would add a third,
        // empty entry. The coords.csv beside it is a decoy: its 99s would show up if a tablet read
        // the wrong file.
        writeText(pf::joinPath(folderPath("tomato"), "coordsIpad.csv"), "10,0,20,20,1\n30,5,20,20,2");
        writeText(pf::joinPath(folderPath("tomato"), "coords.csv"), "99,99,1,1");
    }
    std::shared_ptr<PropView> m_prop = pf::View::make<PropView>();
};

TEST_F(CoordinatedAnimationTest, MovesItsPropBeforeEachFrameAndZeroesPastTheFile) {
    auto a = std::make_shared<RecordedCoordinated>();
    a->initWithFolderWithSounds("tomato", {});
    ASSERT_EQ(a->frameCount(), 3); // PNG frames, whatever the PNG flag says
    // Repeats the last frame twice, giving 3 + 2 = 5 frames. Indices 2 to 4 then lie past the two
    // lines of the file.
    a->extendAnimationAtEndWithLastFramesRepeat(1, 2);
    a->setDelegate(m_prop);
    a->setLayerIndex(3);
    a->play(m_prop);
    runTicks(5);
    ASSERT_EQ(m_prop->seen.size(), 5u);
    ASSERT_TRUE(m_prop->seen[0] && m_prop->seen[1]);
    // The file says y = 0; on a tablet 20 is added, so the prop stands at y = 20, and the second
    // line's 5 becomes 25.
    EXPECT_EQ(m_prop->seen[0]->getRect(), pf::Rect(10, 20, 20, 20));
    EXPECT_EQ(m_prop->seen[1]->zIndex(), 2);
    for (int i = 2; i < 5; ++i)
        EXPECT_FALSE(m_prop->seen[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(m_prop->frame(), pf::Rect());
    // Each frame is recorded where the prop stood for it.
    ASSERT_GE(a->origins.size(), 2u);
    EXPECT_EQ(a->origins[0], (pf::Point{10, 20}));
    EXPECT_EQ(a->origins[1], (pf::Point{30, 25}));
    EXPECT_EQ(warningsContaining("coordsIpad.csv"), 0);
}

TEST_F(CoordinatedAnimationTest, PropsOfOneFolderShareOneParsedFile) {
    auto first = CoordinatedAnimation::animationWithFolderWithSounds("tomato", {});
    auto second = CoordinatedAnimation::animationWithFolderWithSounds("tomato", {});
    auto other = pf::View::make<PropView>();
    first->setDelegate(m_prop);
    second->setDelegate(other);
    first->play(m_prop);
    const auto parsed = CoordinatedFrameCoords::sharedCoords().cachedCoordsForKey("tomato");
    ASSERT_NE(parsed, nullptr);
    // Rewritten between the two runs: if the second animation parsed the file again, its prop
    // would land at 1, 21 rather than 10, 20.
    writeText(pf::joinPath(folderPath("tomato"), "coordsIpad.csv"), "1,1,1,1\n");
    second->play(other);
    EXPECT_EQ(CoordinatedFrameCoords::sharedCoords().cachedCoordsForKey("tomato"), parsed);
    EXPECT_EQ(other->frame(), pf::Rect(10, 20, 20, 20));
    EXPECT_EQ(CoordinatedFrameCoords::sharedCoords().addonsDir(), SoundAnimation::getAnimationsFolderFullPath());
}

TEST_F(CoordinatedAnimationTest, PhonesReadCoordsCsvAndAMissingFileGivesZeroRectangles) {
    pf::Device::setProfile(pf::DeviceProfile::Phone);
    // The reset comes after the profile switch so that the shared reader is rebuilt for the phone.
    // The folder is made again because the animations folder differs by device.
    CoordinatedFrameCoords::resetSharedForTests();
    makeFolder("tomato", 1);
    writeText(pf::joinPath(folderPath("tomato"), "coords.csv"), "5,20,7,7");
    makeFolder("plain", 2);
    for (const char* name : {"tomato", "plain"}) {
        auto prop = pf::View::make<PropView>();
        auto a = CoordinatedAnimation::animationWithFolderWithSounds(name, {});
        a->setDelegate(prop);
        a->play(prop);
        ASSERT_EQ(prop->seen.size(), 1u);
        if (std::string(name) == "tomato") {
            // A phone takes 14 off y, so 20 in the file becomes 6.
            EXPECT_EQ(prop->frame(), pf::Rect(5, 6, 7, 7));
        } else {
            EXPECT_FALSE(prop->seen[0]);
            EXPECT_EQ(prop->frame(), pf::Rect());
        }
    }
    EXPECT_EQ(warningsContaining(pf::joinPath(folderPath("plain"), "coords.csv")), 1);
}

} // namespace
