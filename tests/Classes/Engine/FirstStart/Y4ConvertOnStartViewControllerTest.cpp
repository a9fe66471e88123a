/*
 * Fills a made-up app bundle, runs the first-start controller over it and checks what ends up in
 * the documents folder, the log, the stored version and the fatal error line. A test usually calls
 * newStart(), then hasTasksToDo(), which clears outdated files and sets up the tasks, and then
 * runPreparation(), which turns the run loop until the delegate or the alert reports. Work passes
 * through folders under the tmp path before it reaches the documents, so tests plant leftovers and
 * obstacles in both places. Another newStart() in the same test stands for the next launch on the
 * same disk. A few tests run a single task without the controller.
 */
#include "Classes/Engine/FirstStart/Y4ConvertOnStartViewController.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "Classes/Engine/FirstStart/Y4AnimationConvertToLowResOperation.h"
#include "Classes/Engine/FirstStart/Y4AnimationExtractOperation.h"
#include "Classes/Engine/FirstStart/Y4OperationQueue.h"
#include "Classes/Engine/FirstStart/Y4SoundsConvertOperation.h"
#include "Classes/Engine/FirstStart/Y4StartupProgressViews.h"
#include "Classes/Utils/LZMASDK/Util/7z/SevenZipFixture.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Application.h"
#include "Y4Marketing/Classes/UI/Dialogs/Y4AlertPopupDialog.h"
#include "support/LogCapture.h"
#include "support/MediaTestSupport.h"
#include "support/OwnerPermissions.h"
#include "support/SlowBuild.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace corvo::test {
namespace {

class RecordingDelegate : public Y4ConvertOnStartDelegate {
public:
    // A count instead of a flag, so that a second notice for the same run can be noticed;
    // runPreparation() accepts exactly one.
    void Y4ConvertOnStartDone() override { ++done; }
    int done = 0;
};

class RecordingProgressView : public Y4StartupProgressView {
public:
    RecordingProgressView() : Y4StartupProgressView({}) {}
    // Values are kept in the order they arrive and are not passed to the base view, so a test can
    // check the whole course of the bar.
    void setProgress(float p) override { values.push_back(p); }
    std::vector<float> values;
};

std::string readAll(const std::string& path) {
    // A missing file reads as empty text. Comparisons then fail with a readable message, but a
    // missing file and an empty one look the same here.
    return pf::readFileText(path).value_or("");
}

class Y4ConvertOnStartViewControllerTest : public TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        m_bundle = makeTempDir("corvo-firststart-bundle");
        pf::Sandbox::setBundlePath(m_bundle);
        pf::createDirectories(pf::joinPath(m_bundle, "SoundsM4A"));
    }
    void TearDown() override {
        // The controller goes first, while the application object, the bundle and the sandbox it
        // works with are still there.
        m_controller.reset();
        pf::Application::resetForTests(); // a failed preparation reported a fatal error
        fs::remove_all(m_bundle);
        TestEnv::TearDown();
    }

    void addSound(const std::string& name, double seconds = 0.2) {
        const std::string out = pf::joinPath(m_bundle, "SoundsM4A/" + name + ".m4a");
        // Needs ffmpeg with its AAC encoder on the path. The output path stands in single quotes
        // for the shell, so neither the sound's name nor the bundle path may contain one.
        const std::string cmd =
            "ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440:duration=" + std::to_string(seconds) +
            " -c:a aac '" + out + "' >/dev/null 2>&1";
        // A fatal assertion in a helper leaves the helper only; the calling test goes on with the
        // sound missing from its bundle.
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    void addJunkSound(const std::string& name) {
        // The extension puts it among the sounds to convert, while the content cannot be decoded.
        ASSERT_TRUE(pf::writeFileAtomically(pf::joinPath(m_bundle, "SoundsM4A/" + name + ".m4a"), "not a sound"));
    }
    static std::string jpeg(int w, int h) {
        auto data = pf::Image::filled(w, h, pf::Color{0.2, 0.4, 0.6, 1})->jpegData(0.8);
        return std::string(data.begin(), data.end());
    }
    static std::string png(int w, int h, double alpha) {
        // The alpha is a parameter so that a test can check whether transparency survives the
        // halving of a frame.
        auto data = pf::Image::filled(w, h, pf::Color{0.9, 0.1, 0.1, alpha})->pngData();
        return std::string(data.begin(), data.end());
    }
    void writeArchive(const std::string& name, const std::vector<SevenZipFixtureEntry>& entries) {
        ASSERT_TRUE(writeSevenZipFixture(pf::joinPath(m_bundle, name), entries));
    }
    std::vector<SevenZipFixtureEntry> frames() {
        // The sizes are chosen for the half-size test: 640x1136, 200x100 and 60x40 halve evenly,
        // while the line, one pixel wide, cannot be halved. The CSV has to come through unchanged.
        // Folder entries stand before the files inside them.
        return {{"idle", "", SevenZipFixtureEntry::Folder}, {"idle/0001.jpg", jpeg(640, 1136)},
                {"idle/coords.csv", "1,2\n3,4\n"},          {"props", "", SevenZipFixtureEntry::Folder},
                {"props/promo_01.jpg", jpeg(200, 100)},     {"props/sink_01.png", png(60, 40, 0.5)},
                {"props/line.png", png(1, 30, 1)}};
    }
    void writeDefaultBundle(const std::string& archive) {
        addSound("hello");
        addSound("bye");
        writeArchive(archive, frames());
    }

    std::shared_ptr<Y4ConvertOnStartViewController> newStart() {
        // Replaces the fixture's controller, delegate and progress view, so the counts and values
        // of the earlier start are gone afterwards. Call hasTasksToDo() on the result before
        // runPreparation(), as the tests here do.
        m_controller = pf::ViewController::make<Y4ConvertOnStartViewController>();
        m_delegate = std::make_shared<RecordingDelegate>();
        m_controller->setDelegate(m_delegate);
        m_progress = pf::View::make<RecordingProgressView>();
        m_controller->setProgressCharacterView(m_progress);
        return m_controller;
    }
    // Runs the preparation to its end; true on success.
    bool runPreparation() {
        m_controller->startTasks();
        // Success is reported through the delegate and failure through the alert, so either one
        // ends the wait. If neither comes in time, the expectation below fails.
        const bool ended =
            pf::RunLoop::main().runUntil([&] { return m_delegate->done > 0 || m_controller->spaceAlert() != nullptr; },
                                         30.0 * corvo::test::kSlowBuildFactor);
        EXPECT_TRUE(ended);
        // Let the cancelled tasks and late notices drain.
        pf::RunLoop::main().runUntil(
            [&] { return !m_controller->operationQueue() || m_controller->operationQueue()->operations().empty(); },
            10.0 * corvo::test::kSlowBuildFactor);
        // A little more time after the queue is empty lets a surplus notice arrive, which the
        // check for exactly one would then catch.
        pf::RunLoop::main().runFor(0.1);
        return m_delegate->done == 1 && !m_controller->spaceAlert();
    }
    std::string docs(const std::string& sub) { return pf::joinPath(pf::Sandbox::documentsPath(), sub); }
    std::vector<std::pair<std::string, float>> taskTable() {
        std::vector<std::pair<std::string, float>> out;
        // The list has its content once hasTasksToDo() has been called. The order matters to the
        // tests: sounds, then the unpacking, then, on some phones, the half-size frames.
        for (const auto& t : m_controller->tasks())
            out.emplace_back(t->opName(), t->jobWeight());
        return out;
    }

    std::string m_bundle;
    std::shared_ptr<Y4ConvertOnStartViewController> m_controller;
    std::shared_ptr<RecordingDelegate> m_delegate;
    std::shared_ptr<RecordingProgressView> m_progress;
};

using Tasks = std::vector<std::pair<std::string, float>>;

TEST_F(Y4ConvertOnStartViewControllerTest, TabletFirstStartPreparesEverythingAndTheSecondStartHasNothingToDo) {
    writeDefaultBundle("AnimationsCorvoIpad.7z");
    auto c = newStart();
    ASSERT_TRUE(c->hasTasksToDo());
    EXPECT_EQ(taskTable(), (Tasks{{"Sound conversion aac to wav task", 0.3f}, {"Animation extract task", 1.0f}}));
    // Started by hand instead of through runPreparation(), because the idle timer has to be looked
    // at between the start and the end of the run.
    c->startTasks();
    EXPECT_TRUE(pf::Application::shared().isIdleTimerDisabled());
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return m_delegate->done > 0 || c->spaceAlert(); },
                                             30.0 * corvo::test::kSlowBuildFactor));
    ASSERT_EQ(m_delegate->done, 1);
    EXPECT_FALSE(c->spaceAlert());
    EXPECT_FALSE(pf::Application::shared().isIdleTimerDisabled());

    // A WAV file opens with the four letters "RIFF"; the checks on converted sounds in these tests
    // go by them.
    for (const char* s : {"Sounds/hello.wav", "Sounds/bye.wav"})
        EXPECT_EQ(readAll(docs(s)).substr(0, 4), "RIFF") << s;
    EXPECT_TRUE(pf::fileExists(docs("Animations/AnimationsCorvoIpad/idle/0001.jpg")));
    EXPECT_EQ(readAll(docs("Animations/AnimationsCorvoIpad/idle/coords.csv")), "1,2\n3,4\n");
    EXPECT_TRUE(pf::isExcludedFromBackup(docs("Sounds")));
    EXPECT_TRUE(pf::isExcludedFromBackup(docs("Animations/AnimationsCorvoIpad")));
    // The stored version is what tells a later start that the prepared files have the current
    // layout.
    EXPECT_EQ(pf::UserDefaults::standard().doubleForKey("animations_version"), 3.0);

    // Progress notices only move forward, within the bar.
    ASSERT_FALSE(m_progress->values.empty());
    for (std::size_t i = 0; i < m_progress->values.size(); ++i) {
        EXPECT_GE(m_progress->values[i], 0.0f);
        EXPECT_LE(m_progress->values[i], 1.0f);
        if (i > 0) {
            // Equal neighbours are allowed, so a value may be repeated, but the bar may never step
            // back.
            EXPECT_GE(m_progress->values[i], m_progress->values[i - 1]);
        }
    }

    // This replaces m_progress and m_delegate, so the checks on the first run's values have to
    // come before it.
    auto second = newStart();
    EXPECT_FALSE(second->hasTasksToDo());
    EXPECT_FALSE(second->activityView()) << "the screen shows no activity indicator of its own";
    auto spinner = pf::View::make<pf::ActivityIndicatorView>();
    second->setActivityView(spinner);
    EXPECT_EQ(second->activityView(), spinner);
}

// The prepared sounds are the bundle's: a file of the user's beside them stays.
TEST_F(Y4ConvertOnStartViewControllerTest, AMissingVersionDeletesThePreparedFilesAndPreparesAgain) {
    writeDefaultBundle("AnimationsCorvoIpad.7z");
    auto c = newStart();
    ASSERT_TRUE(c->hasTasksToDo());
    ASSERT_TRUE(runPreparation());
    // With the version gone, the files on disk count as an outdated layout although they are
    // complete.
    pf::UserDefaults::standard().removeObjectForKey("animations_version");
    // The deletion happens while the start looks for work, before any task runs; the next line
    // relies on that.
    ASSERT_TRUE(newStart()->hasTasksToDo());
    EXPECT_FALSE(pf::fileExists(docs("Sounds"))) << "a folder of the app's sounds alone goes with them";

    ASSERT_TRUE(runPreparation());
    // Added after the preparation, this file makes the folder no longer the app's alone, so the
    // clean-up must pick out its own files and leave the folder.
    ASSERT_TRUE(pf::writeFileAtomically(docs("Sounds/my-recording.wav"), "mine"));
    pf::UserDefaults::standard().removeObjectForKey("animations_version");
    auto again = newStart();
    ASSERT_TRUE(again->hasTasksToDo());
    EXPECT_EQ(again->tasks().size(), 2u);
    EXPECT_FALSE(pf::fileExists(docs("Sounds/hello.wav")));
    EXPECT_FALSE(pf::fileExists(docs("Animations/AnimationsCorvoIpad")));
    // The version is back before the tasks have run: the clean-up stores it, not the finished
    // preparation. Whether work remains is then judged by the files that are missing.
    EXPECT_EQ(pf::UserDefaults::standard().doubleForKey("animations_version"), 3.0);
    ASSERT_TRUE(runPreparation());
    EXPECT_TRUE(pf::fileExists(docs("Sounds/hello.wav")));
    EXPECT_EQ(readAll(docs("Sounds/my-recording.wav")), "mine");
}

// The sounds are judged by what is there: a "Sounds" folder that lacks some of them (emptied, or made
// before the first start) is converted again, as a missing one is. The sounds go in beside what the
// user keeps there, which stays.
TEST_F(Y4ConvertOnStartViewControllerTest, ASoundsFolderLackingSoundsIsConvertedAgain) {
    writeDefaultBundle("AnimationsCorvoIpad.7z");
    ASSERT_TRUE(pf::createDirectories(docs("Sounds")));
    // It starts with "RIFF" like a converted sound, so its content cannot tell it apart; what does
    // is that the bundle has no sound of that name.
    ASSERT_TRUE(pf::writeFileAtomically(docs("Sounds/my-recording.wav"), "RIFF mine"));
    ASSERT_TRUE(pf::writeFileAtomically(docs("Sounds/readme.txt"), "notes"));
    const auto usersFilesStay = [&] {
        EXPECT_EQ(readAll(docs("Sounds/my-recording.wav")), "RIFF mine");
        EXPECT_EQ(readAll(docs("Sounds/readme.txt")), "notes");
    };
    auto first = newStart();
    ASSERT_TRUE(first->hasTasksToDo());
    EXPECT_EQ(taskTable(), (Tasks{{"Sound conversion aac to wav task", 0.3f}, {"Animation extract task", 1.0f}}));
    ASSERT_TRUE(runPreparation());
    usersFilesStay();

    // Each round removes sounds that the preparation before it had put there, so the order of the
    // rounds is free, but each needs its predecessor to have succeeded.
    for (const bool emptied : {true, false}) {
        SCOPED_TRACE(emptied ? "emptied" : "one sound missing");
        ASSERT_TRUE(pf::removeAll(docs("Sounds/bye.wav")));
        if (emptied) {
            ASSERT_TRUE(pf::removeAll(docs("Sounds/hello.wav")));
        }
        auto again = newStart();
        ASSERT_TRUE(again->hasTasksToDo());
        // The frames and the version are still in place, so the unpacking must not be listed again
        // for the sake of a missing sound.
        EXPECT_EQ(taskTable(), (Tasks{{"Sound conversion aac to wav task", 0.3f}}));
        ASSERT_TRUE(runPreparation());
        for (const char* sound : {"Sounds/hello.wav", "Sounds/bye.wav"})
            EXPECT_EQ(readAll(docs(sound)).substr(0, 4), "RIFF") << sound;
        usersFilesStay();
    }
    EXPECT_FALSE(newStart()->hasTasksToDo());
}

TEST_F(Y4ConvertOnStartViewControllerTest, APhoneWithoutRetinaMakesHalfSizeFramesAndDropsTheFullSizeOnes) {
    // The profile has to be set before the start is made, since the choice of archive and tasks
    // depends on the device.
    pf::Device::setProfile(pf::DeviceProfile::Phone);
    ASSERT_TRUE(Y4ConvertOnStartViewController::hasNative480Res());
    writeDefaultBundle("AnimationsCorvo.7z");
    auto c = newStart();
    ASSERT_TRUE(c->hasTasksToDo());
    // With the half-size task behind it, the unpacking has a weight of 3.2 instead of the 1.0 it
    // has on a tablet or a retina phone.
    EXPECT_EQ(taskTable(), (Tasks{{"Sound conversion aac to wav task", 0.3f},
                                  {"Animation extract task", 3.2f},
                                  {"Convert anim to low res task", 12.0f}}));
    ASSERT_EQ(c->tasks()[2]->dependencies().size(), 1u);
    // The halving reads what the unpacking writes, so it must not begin before that task has
    // ended.
    EXPECT_EQ(c->tasks()[2]->dependencies()[0], c->tasks()[1]);
    ASSERT_TRUE(runPreparation());

    const std::string low = docs("Animations/AnimationsCorvoLow");
    // Gone once the half-size copies exist. The later start below must find nothing to do without
    // it, so the low folder alone has to count as prepared.
    EXPECT_FALSE(pf::fileExists(docs("Animations/AnimationsCorvo")));
    auto frame = pf::Image::fromFile(pf::joinPath(low, "idle/0001.jpg"));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), (pf::Size{320, 568}));
    // The first bytes are compared because the name alone would not show a JPEG saved in another
    // format; the PNG gets the same check below.
    EXPECT_EQ(readAll(pf::joinPath(low, "idle/0001.jpg")).substr(0, 2), "\xFF\xD8"); // JPEG
    auto promo = pf::Image::fromFile(pf::joinPath(low, "props/promo_01.jpg"));
    ASSERT_TRUE(promo);
    EXPECT_EQ(promo->size(), (pf::Size{100, 50}));
    auto sink = pf::Image::fromFile(pf::joinPath(low, "props/sink_01.png"));
    ASSERT_TRUE(sink);
    EXPECT_EQ(sink->size(), (pf::Size{30, 20}));
    EXPECT_EQ(readAll(pf::joinPath(low, "props/sink_01.png")).substr(1, 3), "PNG");
    // The middle pixel of the 30x20 picture. Its alpha must still be near the 0.5 it was drawn
    // with, so the scaling may not flatten transparency.
    EXPECT_NEAR(sink->pixelColor(15, 10).a, 0.5, 0.05);
    auto line = pf::Image::fromFile(pf::joinPath(low, "props/line.png"));
    ASSERT_TRUE(line);
    // Half of one pixel would leave no width, so the line keeps both its sizes and is not squeezed
    // to 1x15.
    EXPECT_EQ(line->size(), (pf::Size{1, 30}));
    EXPECT_EQ(readAll(pf::joinPath(low, "idle/coords.csv")), "1,2\n3,4\n");

    EXPECT_FALSE(newStart()->hasTasksToDo());
}

TEST_F(Y4ConvertOnStartViewControllerTest, ARetinaPhoneUnpacksFullSizeFramesOnly) {
    pf::Device::setProfile(pf::DeviceProfile::RetinaPhone);
    EXPECT_FALSE(Y4ConvertOnStartViewController::hasNative480Res());
    writeDefaultBundle("AnimationsCorvo.7z");
    auto c = newStart();
    ASSERT_TRUE(c->hasTasksToDo());
    EXPECT_EQ(taskTable(), (Tasks{{"Sound conversion aac to wav task", 0.3f}, {"Animation extract task", 1.0f}}));
    ASSERT_TRUE(runPreparation());
    // The frame keeps its 640 pixels: the phone shares its archive with the one without retina,
    // but no halving follows.
    EXPECT_EQ(pf::Image::fromFile(docs("Animations/AnimationsCorvo/idle/0001.jpg"))->pixelWidth(), 640);
    EXPECT_FALSE(pf::fileExists(docs("Animations/AnimationsCorvoLow")));
}

TEST_F(Y4ConvertOnStartViewControllerTest, AStartAfterAKilledOneMovesNoLeftoversIntoPlace) {
    writeDefaultBundle("AnimationsCorvoIpad.7z");
    // What a start killed halfway leaves in the work folders: files unpacked so far, a partial
    // file of each kind, a sound converted whole, and one from an older bundle.
    const std::string extract = pf::joinPath(pf::Sandbox::tmpPath(), "Extract7z");
    const std::string sounds = pf::joinPath(pf::Sandbox::tmpPath(), "tmpSoundConvert");
    // This leftover has the right name and would be a usable frame, yet the preparation still has
    // to succeed with it lying in the work folder.
    ASSERT_TRUE(pf::writeFileAtomically(extract + "/idle/0001.jpg", jpeg(640, 1136)));
    ASSERT_TRUE(pf::writeFileAtomically(extract + "/idle/.y4extract-Ab12Cd", "half a frame"));
    // No such entry is in the archive, so moving the work folder into place without emptying it
    // would bring this file along.
    ASSERT_TRUE(pf::writeFileAtomically(extract + "/gone/0001.jpg", "frame of an older bundle"));
    ASSERT_TRUE(pf::writeFileAtomically(sounds + "/hello.wav.part-Xy34Zw", "RIFF half"));
    // Whole, but the bundle has no sound of this name, so it must not travel into "Sounds" with
    // the others.
    ASSERT_TRUE(pf::writeFileAtomically(sounds + "/old.wav", "RIFF old"));
    // It starts with "RIFF" and has its final name, which is enough to count as whole; a partial
    // file carries a ".part-" ending. The odd text lets the test recognise these very bytes later.
    const std::string converted = "RIFF kept because it is whole";
    ASSERT_TRUE(pf::writeFileAtomically(sounds + "/bye.wav", converted));

    ASSERT_TRUE(newStart()->hasTasksToDo());
    ASSERT_TRUE(runPreparation());
    std::vector<std::string> files;
    // Lists every regular file under the documents, so a stray one shows up wherever it landed.
    // The iteration order is unspecified, hence the sorting before the comparison.
    for (fs::recursive_directory_iterator it(pf::Sandbox::documentsPath()), end; it != end; ++it)
        if (it->is_regular_file())
            files.push_back(fs::relative(it->path(), pf::Sandbox::documentsPath()).string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files,
              (std::vector<std::string>{
                  "Animations/AnimationsCorvoIpad/idle/0001.jpg", "Animations/AnimationsCorvoIpad/idle/coords.csv",
                  "Animations/AnimationsCorvoIpad/props/line.png", "Animations/AnimationsCorvoIpad/props/promo_01.jpg",
                  "Animations/AnimationsCorvoIpad/props/sink_01.png", "Sounds/bye.wav", "Sounds/hello.wav"}));
    EXPECT_EQ(readAll(docs("Sounds/bye.wav")), converted); // a whole WAV is not converted again
    EXPECT_EQ(readAll(docs("Sounds/hello.wav")).substr(0, 4), "RIFF");
}

// Something of the user's where the sounds go: "Sounds" itself, or one sound's place in it. The
// preparation gets past each, and keeps the user's thing: a link is replaced as an entry (what it
// points to stays), anything else is set aside beside it, and the log says where.
enum class OddKind { File, Folder, Fifo, LinkToFolder, LinkToFile, DanglingLink };

struct ConvertOnStartOddEntryCase {
    // Becomes the last part of the test's name, so letters and digits only.
    const char* name;
    bool atSoundsFolder; // else at the place of "hello.wav" in it
    OddKind kind;
};

class Y4ConvertOnStartViewControllerOddEntryTest : public Y4ConvertOnStartViewControllerTest,
                                                   public ::testing::WithParamInterface<ConvertOnStartOddEntryCase> {};

TEST_P(Y4ConvertOnStartViewControllerOddEntryTest, GetsPastItKeepingWhatIsTheUsers) {
    const auto& param = GetParam();
    writeDefaultBundle("AnimationsCorvoIpad.7z");
    const std::string outside = pf::joinPath(home(), "users-things");
    ASSERT_TRUE(pf::writeFileAtomically(outside + "/folder/note.txt", "user's note"));
    ASSERT_TRUE(pf::writeFileAtomically(outside + "/sound.wav", "RIFF user's sound"));
    // At a sound's place the folder is there with the other sound in it already converted.
    if (!param.atSoundsFolder) {
        // "RIFF" at the start makes it count as converted, which leaves the place of "hello.wav"
        // as the one reason for the conversion to run.
        ASSERT_TRUE(pf::writeFileAtomically(docs("Sounds/bye.wav"), "RIFF converted"));
    }
    // The one path each case tampers with. The name it is set aside under and the log lines are
    // derived from it further down.
    const std::string odd = docs(param.atSoundsFolder ? "Sounds" : "Sounds/hello.wav");
    switch (param.kind) {
    case OddKind::File:
        ASSERT_TRUE(pf::writeFileAtomically(odd, "user's file"));
        break;
    case OddKind::Folder:
        ASSERT_TRUE(pf::writeFileAtomically(odd + "/inside.txt", "user's folder"));
        break;
    case OddKind::Fifo:
        ASSERT_EQ(::mkfifo(odd.c_str(), 0600), 0);
        break;
    case OddKind::LinkToFolder:
        fs::create_directory_symlink(outside + "/folder", odd);
        break;
    case OddKind::LinkToFile:
        // The target is a file that starts with "RIFF", so following the link would make the sound
        // look converted already.
        fs::create_symlink(outside + "/sound.wav", odd);
        break;
    case OddKind::DanglingLink:
        fs::create_symlink(outside + "/nothing-here", odd);
        break;
    }

    // Created before the start, so that messages from the search for work are caught as well as
    // those of the tasks.
    LogCapture log;
    auto c = newStart();
    ASSERT_TRUE(c->hasTasksToDo());
    EXPECT_EQ(c->tasks().front()->opName(), "Sound conversion aac to wav task") << "a link is no converted sound";
    ASSERT_TRUE(runPreparation()) << pf::Application::shared().fatalError().value_or("");

    // symlink_status() looks at the entry itself. A plain status() would follow a link to a folder
    // and report a directory although the link was still there.
    EXPECT_EQ(fs::symlink_status(docs("Sounds")).type(), fs::file_type::directory);
    for (const char* sound : {"Sounds/hello.wav", "Sounds/bye.wav"}) {
        EXPECT_EQ(fs::symlink_status(docs(sound)).type(), fs::file_type::regular) << sound;
        EXPECT_EQ(readAll(docs(sound)).substr(0, 4), "RIFF") << sound;
    }
    // Nothing outside was touched, through a link or otherwise.
    EXPECT_EQ(readAll(outside + "/folder/note.txt"), "user's note");
    EXPECT_EQ(readAll(outside + "/sound.wav"), "RIFF user's sound");
    // Would exist if the sounds had been written through the link to the folder; the next line
    // checks the same for the dangling link, whose target a write could have created.
    EXPECT_FALSE(fs::exists(outside + "/folder/hello.wav"));
    EXPECT_FALSE(fs::exists(outside + "/nothing-here"));
    const std::string aside = odd + ".set-aside";
    switch (param.kind) {
    case OddKind::File:
        EXPECT_EQ(readAll(aside), "user's file");
        break;
    case OddKind::Folder:
        EXPECT_EQ(readAll(aside + "/inside.txt"), "user's folder");
        break;
    case OddKind::Fifo:
        EXPECT_EQ(fs::symlink_status(aside).type(), fs::file_type::fifo);
        break;
    default:
        // Asking by symlink_status() matters here: a dangling link that had been set aside would
        // look absent to a plain exists().
        EXPECT_FALSE(fs::exists(fs::symlink_status(aside))) << "a link is replaced, not kept";
        break;
    }
    const bool setAside = param.kind == OddKind::File || param.kind == OddKind::Folder || param.kind == OddKind::Fifo;
    // The two messages exclude each other: a file, folder or fifo must be reported as kept, and a
    // link as replaced, never both.
    EXPECT_EQ(log.contains("it is kept as " + aside), setAside);
    EXPECT_EQ(log.contains(odd + " was a link (to " + outside), !setAside) << "a replaced link is told too";
    EXPECT_FALSE(newStart()->hasTasksToDo());
}

// The first four cases put the odd entry at "Sounds" and the last four at "hello.wav" inside it. A
// folder at "Sounds" is the normal layout and so is no case here.
INSTANTIATE_TEST_SUITE_P(
    UsersThings, Y4ConvertOnStartViewControllerOddEntryTest,
    ::testing::Values(ConvertOnStartOddEntryCase{"SoundsIsAFile", true, OddKind::File},
                      ConvertOnStartOddEntryCase{"SoundsIsAFifo", true, OddKind::Fifo},
                      ConvertOnStartOddEntryCase{"SoundsLinksToAFolder", true, OddKind::LinkToFolder},
                      ConvertOnStartOddEntryCase{"SoundsIsADanglingLink", true, OddKind::DanglingLink},
                      ConvertOnStartOddEntryCase{"AFolderWhereASoundGoes", false, OddKind::Folder},
                      ConvertOnStartOddEntryCase{"AFifoWhereASoundGoes", false, OddKind::Fifo},
                      ConvertOnStartOddEntryCase{"ALinkToAFileWhereASoundGoes", false, OddKind::LinkToFile},
                      ConvertOnStartOddEntryCase{"ADanglingLinkWhereASoundGoes", false, OddKind::DanglingLink}),
    [](const ::testing::TestParamInfo<ConvertOnStartOddEntryCase>& info) { return std::string(info.param.name); });

// A link of the user's in place of the frames' folder, to a folder that holds frames of an earlier
// run's: they are neither taken as the app's nor cleared, the link is replaced as the sounds' is, and
// the frames are unpacked into a folder of the app's own.
TEST_F(Y4ConvertOnStartViewControllerTest, ALinkInPlaceOfTheFramesFolderIsReplacedAndWhatItPointsToKept) {
    writeDefaultBundle("AnimationsCorvoIpad.7z");
    const std::string outside = pf::joinPath(home(), "users-frames");
    // Seen through the link, this lies exactly where the app keeps its frames, so a check that
    // follows links would find them already unpacked.
    ASSERT_TRUE(pf::writeFileAtomically(outside + "/AnimationsCorvoIpad/idle/0001.jpg", "user's frame"));
    // Creating a link does not create the folder it goes into, so the documents folder has to be
    // there first.
    pf::createDirectories(pf::Sandbox::documentsPath());
    fs::create_directory_symlink(outside, docs("Animations"));

    LogCapture log;
    ASSERT_TRUE(newStart()->hasTasksToDo());
    ASSERT_TRUE(runPreparation()) << pf::Application::shared().fatalError().value_or("");
    EXPECT_EQ(fs::symlink_status(docs("Animations")).type(), fs::file_type::directory);
    EXPECT_NE(readAll(docs("Animations/AnimationsCorvoIpad/idle/0001.jpg")), "user's frame");
    EXPECT_TRUE(fs::is_regular_file(docs("Animations/AnimationsCorvoIpad/props/line.png")));
    std::vector<std::string> outsideLeft;
    // The complete listing is compared, so both a frame removed from the user's folder and one
    // unpacked into it would be noticed.
    for (const auto& entry : fs::recursive_directory_iterator(outside))
        outsideLeft.push_back(fs::relative(entry.path(), outside).string());
    std::sort(outsideLeft.begin(), outsideLeft.end());
    EXPECT_EQ(outsideLeft, (std::vector<std::string>{"AnimationsCorvoIpad", "AnimationsCorvoIpad/idle",
                                                     "AnimationsCorvoIpad/idle/0001.jpg"}));
    EXPECT_EQ(readAll(outside + "/AnimationsCorvoIpad/idle/0001.jpg"), "user's frame");
    EXPECT_TRUE(log.contains(docs("Animations") + " was a link (to " + outside + ")"));
    EXPECT_FALSE(newStart()->hasTasksToDo());
}

// An older layout with a folder of the user's named like a sound: the clean-up removes the app's files
// only, and stores the new version once only the user's remain, so the frames are unpacked once.
TEST_F(Y4ConvertOnStartViewControllerTest, TheCleanUpStoresItsVersionWhenOnlyTheUsersEntriesRemain) {
    writeDefaultBundle("AnimationsCorvoIpad.7z");
    ASSERT_TRUE(newStart()->hasTasksToDo());
    ASSERT_TRUE(runPreparation());
    ASSERT_TRUE(pf::removeAll(docs("Sounds/hello.wav")));
    // Now a folder has the name of a sound. It holds the user's file, so the clean-up may not
    // delete it just because the name matches.
    ASSERT_TRUE(pf::writeFileAtomically(docs("Sounds/hello.wav/take1.txt"), "user's"));
    pf::UserDefaults::standard().removeObjectForKey("animations_version");

    ASSERT_TRUE(newStart()->hasTasksToDo());
    // "Sounds" still exists at this point, so the version may not wait for the folder to
    // disappear; otherwise the next start would clean up and unpack again.
    EXPECT_EQ(pf::UserDefaults::standard().doubleForKey("animations_version"), 3.0);
    EXPECT_FALSE(pf::fileExists(docs("Sounds/bye.wav")));
    EXPECT_EQ(readAll(docs("Sounds/hello.wav/take1.txt")), "user's");
    ASSERT_TRUE(runPreparation()) << pf::Application::shared().fatalError().value_or("");
    // The clean-up left the folder where it was; the conversion then needs its place for
    // "hello.wav" and moves it aside.
    EXPECT_EQ(readAll(docs("Sounds/hello.wav.set-aside/take1.txt")), "user's");
    EXPECT_FALSE(newStart()->hasTasksToDo());
    EXPECT_TRUE(pf::fileExists(docs("Animations/AnimationsCorvoIpad/idle/0001.jpg")));
}

// A "Sounds" folder that cannot be written is told as such: nothing is in the way to move elsewhere.
TEST_F(Y4ConvertOnStartViewControllerTest, ASoundsFolderThatCannotBeWrittenIsSaidSo) {
    addSound("hello");
    addSound("pan");
    ASSERT_TRUE(pf::writeFileAtomically(docs("Sounds/pan.wav"), "RIFF an older pan"));
    // Without the write bit the folder can still be entered and read, so "pan.wav" is found but
    // "hello.wav" cannot be added.
    ASSERT_EQ(::chmod(docs("Sounds").c_str(), 0500), 0);
    auto task = std::make_shared<Y4SoundsConvertOperation>("Sound conversion aac to wav task");
    bool converted = true;
    {
        const corvo::test::OwnerPermissionsOnly asOwner;
        // The conversion is called directly, without queue or controller, so that its result and
        // its failure reason can be read from the task itself.
        converted = task->convertCompressedSoundsToWAVE("SoundsM4A");
    }
    // The permissions come back before the results are checked, so a failing check does not leave
    // a folder that the teardown cannot empty.
    ASSERT_EQ(::chmod(docs("Sounds").c_str(), 0700), 0);
    EXPECT_FALSE(converted);
    EXPECT_EQ(task->failureReason(), "Corvo could not put its sounds in place: " + docs("Sounds") +
                                         " cannot be written (Permission denied). Make it writable and start "
                                         "Corvo again.");
    EXPECT_EQ(readAll(docs("Sounds/pan.wav")), "RIFF an older pan");
}

// When the user's thing cannot be set aside, the line says which entry is in the way, not the disk.
TEST_F(Y4ConvertOnStartViewControllerTest, AnEntryThatCannotBeSetAsideIsNamed) {
    writeDefaultBundle("AnimationsCorvoIpad.7z");
    ASSERT_TRUE(pf::writeFileAtomically(docs("Sounds"), "user's file"));
    ASSERT_TRUE(pf::writeFileAtomically(docs("Sounds.set-aside"), "taken"));
    // Together with the plain name, the endings -2 to -10 make ten names, all taken, so there is
    // nowhere left to move the user's file.
    for (int n = 2; n <= 10; ++n)
        ASSERT_TRUE(pf::writeFileAtomically(docs("Sounds.set-aside-" + std::to_string(n)), "taken"));
    ASSERT_TRUE(newStart()->hasTasksToDo());
    EXPECT_FALSE(runPreparation());
    const auto& line = pf::Application::shared().fatalError();
    ASSERT_TRUE(line);
    EXPECT_NE(line->find(docs("Sounds") + " is in the way"), std::string::npos) << *line;
    // Blaming a full disk would send the user looking in the wrong place, so that wording must not
    // appear.
    EXPECT_EQ(line->find("room on the disk"), std::string::npos) << *line;
    EXPECT_EQ(readAll(docs("Sounds")), "user's file");
}

// Bad input: each case fails the preparation with the alert, leaves nothing a later start takes
// as done, and a later start with good input succeeds.
struct ConvertOnStartViewControllerFailureCase {
    const char* name;
    pf::DeviceProfile profile;
    // A plain function pointer, so the lambdas in the table may not capture anything; what they
    // need comes in as the fixture and the bundle path.
    void (*spoil)(Y4ConvertOnStartViewControllerTest&, const std::string& bundle);
};

class Y4ConvertOnStartViewControllerFailureTest
    : public Y4ConvertOnStartViewControllerTest,
      public ::testing::WithParamInterface<ConvertOnStartViewControllerFailureCase> {
public:
    using Y4ConvertOnStartViewControllerTest::addJunkSound;
    using Y4ConvertOnStartViewControllerTest::writeArchive;
};

TEST_P(Y4ConvertOnStartViewControllerFailureTest, FailsCleanlyShowsTheAlertAndTheNextStartTriesAgain) {
    const auto& param = GetParam();
    pf::Device::setProfile(param.profile);
    // Asks the device, so the profile has to be set on the line before.
    const std::string archive = pf::Device::isPad() ? "AnimationsCorvoIpad.7z" : "AnimationsCorvo.7z";
    writeDefaultBundle(archive);
    // Runs on a bundle that is already good. A case may overwrite the archive, add a sound or
    // block a folder, and the rest stays valid, so the failure can be traced to the one change.
    param.spoil(*this, m_bundle);

    auto c = newStart();
    ASSERT_TRUE(c->hasTasksToDo());
    EXPECT_FALSE(runPreparation());
    EXPECT_EQ(m_delegate->done, 0);
    ASSERT_TRUE(c->spaceAlert());
    EXPECT_EQ(c->spaceAlert()->title().value_or(""), "Error");
    EXPECT_EQ(c->spaceAlert()->buttons(), std::vector<std::string>{"OK"});
    // Unpacked in "Extract7z" under the tmp path, an entry named "../../evil.txt" would climb to
    // the folder above tmp. The documents folder is checked too.
    EXPECT_FALSE(pf::fileExists(pf::joinPath(pf::Sandbox::home(), "evil.txt")));
    EXPECT_FALSE(pf::fileExists(pf::joinPath(pf::Sandbox::documentsPath(), "evil.txt")));
    // One line says what failed, and the run cannot go on; no half-unpacked work folder stays.
    ASSERT_TRUE(pf::Application::shared().fatalError());
    // The failure lines end by asking the user to start Corvo again, so this part is looked for
    // whatever the cause was.
    EXPECT_NE(pf::Application::shared().fatalError()->find("Corvo again"), std::string::npos)
        << *pf::Application::shared().fatalError();
    EXPECT_FALSE(pf::fileExists(pf::joinPath(pf::Sandbox::tmpPath(), "Extract7z")));

    // The next start sees the work still to do; with good input it succeeds.
    fs::remove_all(m_bundle);
    pf::createDirectories(pf::joinPath(m_bundle, "SoundsM4A"));
    // In one case this is a plain file that blocks the work folder, and a good bundle alone would
    // not get past it.
    pf::removeAll(pf::joinPath(pf::Sandbox::tmpPath(), "tmpSoundConvert"));
    pf::removeAll(docs("Animations"));
    writeDefaultBundle(archive);
    auto next = newStart();
    ASSERT_TRUE(next->hasTasksToDo());
    EXPECT_TRUE(runPreparation());
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, Y4ConvertOnStartViewControllerFailureTest,
    ::testing::Values(
        ConvertOnStartViewControllerFailureCase{
            "SoundDoesNotDecode", pf::DeviceProfile::Tablet,
            [](Y4ConvertOnStartViewControllerTest& t, const std::string&) {
                // The cast is valid because spoil is called with the failure fixture itself. It is
                // needed because the helpers are protected in the base and made public in that
                // class.
                static_cast<Y4ConvertOnStartViewControllerFailureTest&>(t).addJunkSound("broken");
            }},
        ConvertOnStartViewControllerFailureCase{"TruncatedArchive", pf::DeviceProfile::Tablet,
                                                [](Y4ConvertOnStartViewControllerTest&, const std::string& bundle) {
                                                    const std::string a =
                                                        pf::joinPath(bundle, "AnimationsCorvoIpad.7z");
                                                    // Half the length keeps the beginning of a real
                                                    // archive, while the part behind the cut is lost.
                                                    fs::resize_file(a, fs::file_size(a) / 2);
                                                }},
        ConvertOnStartViewControllerFailureCase{"DamagedArchive", pf::DeviceProfile::Tablet,
                                                [](Y4ConvertOnStartViewControllerTest&, const std::string& bundle) {
                                                    // The length is given explicitly: six bytes that
                                                    // open a 7z file and eight of " garbage" make 14.
                                                    // The file starts like an archive, but no valid
                                                    // header follows.
                                                    pf::writeFileAtomically(
                                                        pf::joinPath(bundle, "AnimationsCorvoIpad.7z"),
                                                        std::string("7z\xBC\xAF\x27\x1C garbage", 14));
                                                }},
        ConvertOnStartViewControllerFailureCase{
            "EntryLeavesTheFolder", pf::DeviceProfile::Tablet,
            [](Y4ConvertOnStartViewControllerTest& t, const std::string&) {
                // A harmless entry comes first, so the run must also fail when some of the archive
                // could have been unpacked.
                static_cast<Y4ConvertOnStartViewControllerFailureTest&>(t).writeArchive(
                    "AnimationsCorvoIpad.7z", {{"idle/0001.jpg", "x"}, {"../../evil.txt", "boom"}});
            }},
        ConvertOnStartViewControllerFailureCase{
            "AbsoluteEntryName", pf::DeviceProfile::Tablet,
            [](Y4ConvertOnStartViewControllerTest& t, const std::string&) {
                static_cast<Y4ConvertOnStartViewControllerFailureTest&>(t).writeArchive(
                    "AnimationsCorvoIpad.7z", {{"/tmp/corvo-firststart-evil.txt", "boom"}});
            }},
        ConvertOnStartViewControllerFailureCase{
            "LinkEntry", pf::DeviceProfile::Tablet,
            [](Y4ConvertOnStartViewControllerTest& t, const std::string&) {
                // The link points at a folder outside the unpacked tree. One such entry must fail
                // the whole preparation, not merely be skipped.
                static_cast<Y4ConvertOnStartViewControllerFailureTest&>(t).writeArchive(
                    "AnimationsCorvoIpad.7z",
                    {{"idle", "", SevenZipFixtureEntry::Folder}, {"idle/link", "/etc", SevenZipFixtureEntry::Symlink}});
            }},
        ConvertOnStartViewControllerFailureCase{"WriteErrorOnTheSoundFolder", pf::DeviceProfile::Tablet,
                                                [](Y4ConvertOnStartViewControllerTest&, const std::string&) {
                                                    // A file where the work folder must go: writes there fail as on a
                                                    // full disk.
                                                    pf::writeFileAtomically(
                                                        pf::joinPath(pf::Sandbox::tmpPath(), "tmpSoundConvert"), "x");
                                                }},
        ConvertOnStartViewControllerFailureCase{
            "UnreadableFrameOnALowResPhone", pf::DeviceProfile::Phone,
            [](Y4ConvertOnStartViewControllerTest& t, const std::string&) {
                // Here the archive is well formed and the content of the frame is the problem,
                // which comes to light when the frame is read to be halved.
                static_cast<Y4ConvertOnStartViewControllerFailureTest&>(t).writeArchive(
                    "AnimationsCorvo.7z",
                    {{"idle", "", SevenZipFixtureEntry::Folder}, {"idle/0001.jpg", "not an image"}});
            }}),
    [](const ::testing::TestParamInfo<ConvertOnStartViewControllerFailureCase>& info) {
        return std::string(info.param.name);
    });

// Writes that fail part way, as on a disk that fills while the frames are unpacked: nothing
// half-written stays (no frames, no half-converted sounds), one line says what, where and how much, and a
// later start with room succeeds.
TEST_F(Y4ConvertOnStartViewControllerTest, AWriteErrorPartWayLeavesNothingAndSaysWhatAndWhere) {
    pf::Device::setProfile(pf::DeviceProfile::Tablet);
    // Sounds whose converted files stay under the limit: the conversion runs beside the frames and,
    // meeting the limit first, would make the line its own.
    addSound("hello", 0.005);
    addSound("bye", 0.005);
    // The archive is written directly because writeDefaultBundle() would add sounds of the usual,
    // longer duration.
    writeArchive("AnimationsCorvoIpad.7z", frames());
    auto c = newStart();
    ASSERT_TRUE(c->hasTasksToDo());
    {
        // The limit ends with this block, so the second start further down can write files of any
        // size again.
        const ScopedFileSizeLimit full(4096); // the first frame is larger
        EXPECT_FALSE(runPreparation());
    }
    ASSERT_TRUE(c->spaceAlert());
    const auto& line = pf::Application::shared().fatalError();
    ASSERT_TRUE(line);
    EXPECT_NE(line->find("Corvo could not unpack its animation frames ("), std::string::npos) << *line;
    EXPECT_NE(line->find(" into " + docs("Animations/AnimationsCorvoIpad")), std::string::npos) << *line;
    EXPECT_FALSE(pf::fileExists(pf::joinPath(pf::Sandbox::tmpPath(), "Extract7z")));
    EXPECT_FALSE(pf::fileExists(docs("Animations/AnimationsCorvoIpad")));
    EXPECT_FALSE(pf::fileExists(pf::joinPath(pf::Sandbox::tmpPath(), "tmpSoundConvert")));
    // The sounds run beside the frames: called off, they leave nothing; done before the frames failed,
    // they are all there, whole.
    if (pf::fileExists(Y4SoundsConvertOperation::soundResourcesPath())) {
        // The folder may exist or not, depending on which task got further; what is ruled out is a
        // folder with some of the sounds missing.
        EXPECT_TRUE(Y4SoundsConvertOperation::hasConvertedSounds());
    }

    auto next = newStart();
    ASSERT_TRUE(next->hasTasksToDo());
    EXPECT_TRUE(runPreparation());
    EXPECT_TRUE(pf::fileExists(docs("Animations/AnimationsCorvoIpad/idle/0001.jpg")));
}

// A disk that cannot take the frames is told before anything is written.
TEST_F(Y4ConvertOnStartViewControllerTest, TooLittleRoomIsToldWithWhatTheFramesNeed) {
    // The folder does not exist yet, so the free space has to be found from a parent that does.
    const std::string notYetMade = pf::joinPath(home(), "Documents/Animations/AnimationsCorvoIpad");
    const auto free = pf::availableBytes(notYetMade);
    ASSERT_TRUE(free);
    // No value means there is room. 1024 bytes are expected to fit on any disk that can run the
    // tests.
    EXPECT_FALSE(Y4AnimationExtractOperation::tooLittleRoom(1024, {home(), notYetMade}));
    // One GiB above what is free now, so that space released by other programs in the meantime
    // does not make the request fit.
    const std::uint64_t need = *free + (1ull << 30);
    const auto room = Y4AnimationExtractOperation::tooLittleRoom(need, {home(), notYetMade});
    ASSERT_TRUE(room);
    // Other programs may change the free space between the two measurements, so 64 MiB of drift
    // are tolerated.
    EXPECT_LE(*room, *free + (64ull << 20)) << "the room of the folder's own file system";
    // The free space is printed as it is, 29 << 20 bytes as 29 MB, while the need of 56 << 20
    // bytes is stated more generously, as 60 MB.
    EXPECT_EQ(Y4AnimationExtractOperation::noRoomLine("/data/Animations", 56ull << 20, 29ull << 20),
              "Corvo cannot unpack its animation frames into /data/Animations: they need 60 MB of free space there "
              "and 29 MB are free. Make room and start Corvo again.");
}

// The app ending mid-way (an interrupt) calls the tasks off: they end at once, not when their work is
// done, and that is no failure to tell; the next start does the work again.
TEST_F(Y4ConvertOnStartViewControllerTest, TheAppEndingCallsTheTasksOffWithoutAFailure) {
    pf::Device::setProfile(pf::DeviceProfile::Phone);
    writeDefaultBundle("AnimationsCorvo.7z");
    auto c = newStart();
    ASSERT_TRUE(c->hasTasksToDo());
    c->startTasks();
    // Comes right after the start, before the run loop has turned, so the tasks are caught at
    // their beginning.
    pf::Application::shared().terminate();
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return c->operationQueue()->operations().empty(); },
                                             30.0 * corvo::test::kSlowBuildFactor));
    pf::RunLoop::main().runFor(0.1);
    for (const auto& task : c->tasks()) {
        // A task that was called off must still count as finished, even one that never got to its
        // work, or the queue would not empty.
        EXPECT_TRUE(task->isFinished()) << task->opName();
    }
    EXPECT_FALSE(c->tasks().front()->succeded()) << "the sounds were called off before their second file";
    EXPECT_EQ(m_delegate->done, 0);
    EXPECT_FALSE(c->spaceAlert());
    // Ending the app is no error: neither the delegate, nor the alert, nor the fatal line may
    // report anything.
    EXPECT_FALSE(pf::Application::shared().fatalError());
    EXPECT_FALSE(pf::fileExists(docs("Animations/AnimationsCorvoLow")));

    // Clears the ended state of the shared application; otherwise the next start would be running
    // in an app that is already closing.
    pf::Application::resetForTests();
    auto next = newStart();
    ASSERT_TRUE(next->hasTasksToDo());
    EXPECT_TRUE(runPreparation());
}

// A frame task called off just as it has begun: by the queue when another task failed (a sound that
// would not convert), or as the app ends.
template <class Task> class ConvertOnStartCalledOffTask : public Task {
public:
    explicit ConvertOnStartCalledOffTask(bool appEnds) : Task("called off"), m_appEnds(appEnds) {}

protected:
    bool executeTask() override {
        // The task calls itself off before the real work begins, so the base class meets the
        // request at its earliest moment, without the timing of a second thread. "this->" is
        // required because the base is a template parameter.
        if (m_appEnds)
            this->end();
        else
            this->cancel();
        return Task::executeTask();
    }

private:
    bool m_appEnds;
};

struct CalledOffCase {
    const char* name;
    bool halfSize; // the half-size frames, else the unpacking
    bool appEnds;
};

class Y4ConvertOnStartViewControllerCalledOffTest : public Y4ConvertOnStartViewControllerTest,
                                                    public ::testing::WithParamInterface<CalledOffCase> {
protected:
    static bool run(const std::shared_ptr<Y4Operation>& task) {
        testing::internal::CaptureStdout(); // an unpacking called off says so
        // Started without a queue, so no other task can influence the outcome.
        task->start();
        EXPECT_TRUE(
            pf::RunLoop::main().runUntil([&] { return task->isFinished(); }, 30.0 * corvo::test::kSlowBuildFactor));
        pf::RunLoop::main().runFor(0.1);
        testing::internal::GetCapturedStdout();
        return task->succeded();
    }
};

// Only the app's end stops the frames' work: another task's failure lets it finish, so what it made is
// kept and the next start need not make it again.
TEST_P(Y4ConvertOnStartViewControllerCalledOffTest, OnlyTheAppsEndStopsTheFrames) {
    const CalledOffCase& param = GetParam();
    pf::Device::setProfile(pf::DeviceProfile::Phone);
    writeArchive("AnimationsCorvo.7z", frames());
    // The answer is not needed; the call is made for the folder it creates.
    newStart()->hasTasksToDo(); // the animations folder the tasks read and write
    std::string made = docs("Animations/AnimationsCorvo/idle/0001.jpg");
    if (param.halfSize) {
        // An ordinary unpacking has to succeed first, because the half-size task takes its frames
        // from that folder.
        ASSERT_TRUE(run(std::make_shared<Y4AnimationExtractOperation>("Animation extract task")));
        made = docs("Animations/AnimationsCorvoLow/idle/0001.jpg");
        // After another task's failure the work is completed and counts as a success; when the app
        // ends, it does not.
        EXPECT_EQ(
            run(std::make_shared<ConvertOnStartCalledOffTask<Y4AnimationConvertToLowResOperation>>(param.appEnds)),
            !param.appEnds);
    } else {
        EXPECT_EQ(run(std::make_shared<ConvertOnStartCalledOffTask<Y4AnimationExtractOperation>>(param.appEnds)),
                  !param.appEnds);
    }
    // The file must agree with the result: kept when the task was allowed to finish, absent when
    // the app's end stopped it.
    EXPECT_EQ(pf::fileExists(made), !param.appEnds);
}

INSTANTIATE_TEST_SUITE_P(Moments, Y4ConvertOnStartViewControllerCalledOffTest,
                         ::testing::Values(CalledOffCase{"UnpackingAfterAFailure", false, false},
                                           CalledOffCase{"UnpackingAsTheAppEnds", false, true},
                                           CalledOffCase{"HalfSizeFramesAfterAFailure", true, false},
                                           CalledOffCase{"HalfSizeFramesAsTheAppEnds", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Y4ConvertOnStartViewControllerTest, AFailedExtractionLeavesNoFolderAndSkipsTheHalfSizeTask) {
    pf::Device::setProfile(pf::DeviceProfile::Phone);
    addSound("hello");
    ASSERT_TRUE(pf::writeFileAtomically(pf::joinPath(m_bundle, "AnimationsCorvo.7z"), "junk"));
    auto c = newStart();
    ASSERT_TRUE(c->hasTasksToDo());
    EXPECT_FALSE(runPreparation());
    // Index 2 is the half-size task. The unpacking it depends on failed, so it must end without
    // success, yet be finished so that the queue can empty.
    EXPECT_FALSE(c->tasks()[2]->succeded());
    EXPECT_TRUE(c->tasks()[2]->isFinished());
    EXPECT_FALSE(pf::fileExists(docs("Animations/AnimationsCorvo")));
    // Neither folder may be left behind, since an empty or partial one could pass for prepared
    // frames at the next start.
    EXPECT_FALSE(pf::fileExists(docs("Animations/AnimationsCorvoLow")));
}

} // namespace
} // namespace corvo::test
