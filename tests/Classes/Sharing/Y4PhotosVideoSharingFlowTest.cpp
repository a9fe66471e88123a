// The photo-library video flow: converting the recording (and what never counts as a finished
// conversion) and saving the video into the pictures folder.
#include "Classes/Sharing/Flows/Y4PhotosVideoSharingFlow.h"

#include <filesystem>

#include "Classes/Sharing/VideoFlowTestSupport.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Media/PhotoLibrary.h"
#include "support/MediaTestSupport.h"
#include "support/SlowBuild.h"

using namespace sharingtest;

// Runs a flow through conversion and publishing, logs its callbacks in a FeedbackLog and turns the
// run loop until the log has ended. The path from shareFile() ties the two halves together:
// conversion fills it and publishing copies it into the library's folder, so a test can also write
// that file itself and skip or disturb the conversion. The frames come from record(), which a test
// leaves out when the export has to fail.
class Y4PhotosVideoSharingFlowTest : public VideoFlowFixture {
protected:
    void TearDown() override {
        // The refusal is a static setting, so it would outlast the test; clearing it here also
        // covers a test that an ASSERT ends early.
        pf::PhotoLibrary::setRefusesAccessForTests(false);
        VideoFlowFixture::TearDown();
    }
};

TEST_F(Y4PhotosVideoSharingFlowTest, ConvertsThenSavesTheVideoIntoThePicturesFolder) {
    auto rec = record();
    auto flow = std::make_shared<Y4PhotosVideoSharingFlow>();
    EXPECT_EQ(flow->shareFile(), rec->videoRecordingPath());
    EXPECT_TRUE(flow->shouldConvert());
    FeedbackLog convert;
    flow->convertWithFeedback(recordInto(convert));
    runUntilEnded(convert);
    ASSERT_EQ(convert.calls, std::vector<std::string>{"finish"}) << (convert.error ? convert.error->domain : "");
    EXPECT_EQ(std::any_cast<std::string>(convert.result), flow->shareFile());
    EXPECT_FALSE(convert.progress.empty());
    EXPECT_FLOAT_EQ(convert.progress.back(), 1.0f);
    EXPECT_FALSE(flow->shouldConvert()) << "the processed recording is not converted again";

    FeedbackLog publish;
    flow->publishWithFeedbackAndViewController(recordInto(publish), nullptr);
    runUntilEnded(publish);
    ASSERT_EQ(publish.calls, (std::vector<std::string>{"start", "finish"}));
    const std::string url = std::any_cast<std::string>(publish.result);
    ASSERT_EQ(url.rfind("file://", 0), 0u);
    const std::string saved = url.substr(7);
    EXPECT_EQ(pf::deletingLastPathComponent(saved), pf::PhotoLibrary::folder());
    EXPECT_EQ(pf::PhotoLibrary::folder(), pf::joinPath(home(), "Pictures/Corvo"));
    // Equal bytes after the publish mean the video was copied as it is, with the converted file
    // still in place.
    EXPECT_EQ(pf::readFileBytes(saved), pf::readFileBytes(flow->shareFile()));
    const auto probed = corvo::test::probeMedia(saved);
    EXPECT_TRUE(probed.ok);
    EXPECT_TRUE(probed.stream("video") && probed.stream("audio"));
}

TEST_F(Y4PhotosVideoSharingFlowTest, ARefusedLibraryEndsThePublishWithItsError) {
    record();
    auto flow = std::make_shared<Y4PhotosVideoSharingFlow>();
    ASSERT_TRUE(pf::writeFileAtomically(flow->shareFile(), std::string("video")));
    pf::PhotoLibrary::setRefusesAccessForTests(true);
    FeedbackLog publish;
    flow->publishWithFeedbackAndViewController(recordInto(publish), nullptr);
    runUntilEnded(publish);
    ASSERT_EQ(publish.calls, (std::vector<std::string>{"start", "error"}));
    EXPECT_EQ(publish.error->domain, pf::PhotoLibrary::kErrorDomain);
    EXPECT_EQ(publish.error->code, -3311);
    // The folder may be absent or empty; the order matters, as is_empty throws for a path that
    // does not exist.
    EXPECT_TRUE(!std::filesystem::exists(pf::PhotoLibrary::folder()) ||
                std::filesystem::is_empty(pf::PhotoLibrary::folder()));
}

TEST_F(Y4PhotosVideoSharingFlowTest, AFileLeftBehindIsNeverSharedWhileAnotherExportRuns) {
    // A second conversion finds an export running and a partial (or stale) file in its place.
    auto rec = record();
    auto flow = std::make_shared<Y4PhotosVideoSharingFlow>();
    pf::createDirectories(AnimRecording::documentsPathAR());
    ASSERT_TRUE(pf::writeFileAtomically(flow->shareFile(), std::string("half a video")));
    // Only the status says that an export is running; with the file already in place, a flow that
    // looked just for the file would report a finish.
    rec->setVideoConvertStatus(AnimRecording::kConvertRunning);
    FeedbackLog convert;
    flow->convertWithFeedback(recordInto(convert));
    runUntilEnded(convert);
    ASSERT_EQ(convert.calls, std::vector<std::string>{"error"});
    EXPECT_EQ(convert.error->domain, Y4AbstractVideoSharingFlow::kNotEncodedDomain);
    EXPECT_EQ(convert.error->code, 1);
}

TEST_F(Y4PhotosVideoSharingFlowTest, AFailedExportIsAnErrorAndLeavesNoFile) {
    // No frames: the export fails.
    auto flow = std::make_shared<Y4PhotosVideoSharingFlow>();
    pf::createDirectories(AnimRecording::documentsPathAR());
    ASSERT_TRUE(pf::writeFileAtomically(flow->shareFile(), std::string("an earlier run's video")));
    FeedbackLog convert;
    flow->convertWithFeedback(recordInto(convert));
    runUntilEnded(convert);
    ASSERT_EQ(convert.calls, std::vector<std::string>{"error"});
    // The older video has to go too, or a later publish could pass it off as the new one.
    EXPECT_FALSE(pf::fileExists(flow->shareFile()));
}

TEST_F(Y4PhotosVideoSharingFlowTest, CancelAfterTheFileIsCompleteStillReportsCancel) {
    auto rec = record();
    auto flow = std::make_shared<Y4PhotosVideoSharingFlow>();
    FeedbackLog convert;
    flow->convertWithFeedback(recordInto(convert));
    // Until the export has finished and its end reached the flow: the file is whole and the
    // finish waits 0.3 s.
    const auto whole = [&] {
        // The status shows that the export is done, the progress of 1 that the flow has heard of
        // it. The empty() test must come before back(), which is undefined on an empty vector.
        return rec->videoConvertStatus() == AnimRecording::kConvertFinished && !convert.progress.empty() &&
               convert.progress.back() >= 1.0f;
    };
    pf::RunLoop::main().runUntil(whole, 30 * corvo::test::kSlowBuildFactor);
    ASSERT_TRUE(pf::fileExists(flow->shareFile()));
    // The cancel must land between the complete file and the reported finish; had the finish come
    // already, the test would prove nothing.
    ASSERT_FALSE(convert.ended());
    flow->cancelConverting();
    runUntilEnded(convert);
    EXPECT_EQ(convert.calls, std::vector<std::string>{"cancel"});
}
