/*
 * Carries one video conversion from request to closing callback. convertWithFeedback stores the
 * feedback, numbers the conversion and queues the export on a worker; its end is posted back to
 * the main run loop, where the recording's status and the file on disk decide between finish and
 * error. The number travels through each hop, so the end of a replaced conversion is dropped. The
 * closing callbacks first take the feedback out of its field, so one conversion is not answered
 * twice.
 */
#include "Classes/Sharing/Flows/Y4AbstractVideoSharingFlow.h"

#include "Classes/Engine/Recording/AnimRecording.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/RunLoop.h"
#include "Y4Marketing/Classes/Utils/task/Y4TaskFeedback.h"

namespace {
// Hands the exporter's progress to the flow that started it.
class ProgressForwarder : public AnimRecordingDelegate {
public:
    explicit ProgressForwarder(std::weak_ptr<Y4AbstractVideoSharingFlow> flow) : m_flow(std::move(flow)) {}
    bool answersUpdateConvertProgress() const override { return true; }
    void updateConvertProgress(float progress) override {
        if (auto flow = m_flow.lock())
            flow->updateConvertProgress(progress);
    }

private:
    // Weak, so a forwarder held elsewhere does not prolong the flow's life; progress that comes
    // after the flow has gone is dropped.
    std::weak_ptr<Y4AbstractVideoSharingFlow> m_flow;
};
} // namespace

Y4AbstractVideoSharingFlow::Y4AbstractVideoSharingFlow()
    : m_shareFile(AnimRecording::sharedRecording()->videoRecordingPath()) {}

bool Y4AbstractVideoSharingFlow::shouldConvert() const {
    return !AnimRecording::sharedRecording()->isVideoProcessed();
}

void Y4AbstractVideoSharingFlow::convertWithFeedback(const std::shared_ptr<Y4TaskFeedback>& feedback) {
    m_convertingTaskFeedback = feedback;
    m_convertingCanceled = false;
    auto recording = AnimRecording::sharedRecording();
    // Clears what an earlier cancelConverting left behind; it must happen before the export is
    // queued, or the new export would start with a cancel already requested.
    recording->setCancelVideoConversion(false);
    // If conversion 1 is still running when a second call makes this 2, doneConvertingVideo(1)
    // finds 1 != 2 and returns without touching the new feedback.
    const std::uint64_t conversion = ++m_conversion;
    pf::DispatchQueue::global().async(
        [self = shared_from_this(), conversion] { self->convertInBackground(conversion); });
}

void Y4AbstractVideoSharingFlow::convertInBackground(std::uint64_t conversion) {
    auto self = shared_from_this();
    auto forwarder = std::make_shared<ProgressForwarder>(self);
    AnimRecording::sharedRecording()->writeFilesForVideoEncoding(forwarder);
    pf::RunLoop::main().post([self, forwarder, conversion] { self->doneConvertingVideo(conversion); });
}

void Y4AbstractVideoSharingFlow::updateConvertProgress(float progress) {
    if (m_convertingTaskFeedback && m_convertingTaskFeedback->respondsToOnProgressChange())
        m_convertingTaskFeedback->onProgressChange(progress);
}

void Y4AbstractVideoSharingFlow::doneConvertingVideo(std::uint64_t conversion) {
    // A second conversion replaced the feedback; the first one's end has nothing left to report.
    if (conversion != m_conversion || !m_convertingTaskFeedback)
        return;
    auto recording = AnimRecording::sharedRecording();
    const bool complete = recording->videoConvertStatus() == AnimRecording::kConvertFinished &&
                          recording->isVideoProcessed() && pf::fileExists(m_shareFile);
    if (!complete) {
        failedConvertingVideo();
        return;
    }
    // Shows a full bar for kFinishDelay before the finish is reported. A cancel within that time
    // still turns the finish into onCancel, and a new conversion changes m_conversion so that the
    // timer does nothing.
    updateConvertProgress(1.0f);
    auto self = shared_from_this();
    pf::RunLoop::main().schedule(kFinishDelay, [self, conversion] {
        if (conversion == self->m_conversion)
            self->finishedConvertingVideo();
    });
}

// Empties the field before any callback runs, so a callback that starts another conversion does
// not lose its new feedback. Gives null when nothing was pending or when the cancel has been
// reported here.
std::shared_ptr<Y4TaskFeedback> Y4AbstractVideoSharingFlow::takeConvertingFeedbackUnlessCanceled() {
    auto feedback = std::move(m_convertingTaskFeedback);
    m_convertingTaskFeedback.reset();
    // A cancelled conversion hears onCancel whichever way it ended.
    if (feedback && m_convertingCanceled) {
        feedback->onCancel();
        return nullptr;
    }
    return feedback;
}

void Y4AbstractVideoSharingFlow::finishedConvertingVideo() {
    if (auto feedback = takeConvertingFeedbackUnlessCanceled())
        feedback->onFinish(m_shareFile);
}

void Y4AbstractVideoSharingFlow::failedConvertingVideo() {
    if (auto feedback = takeConvertingFeedbackUnlessCanceled())
        feedback->onError(pf::Error{kNotEncodedDomain, 1, {}});
}

// Only raises the two flags; onCancel follows later, when the export's end reaches the main
// thread.
void Y4AbstractVideoSharingFlow::cancelConverting() {
    AnimRecording::sharedRecording()->setCancelVideoConversion(true);
    m_convertingCanceled = true;
}

void Y4AbstractVideoSharingFlow::saveDataToDictionary(pf::PlistDict& dictionary) const {
    Y4AbstractSharingFlow::saveDataToDictionary(dictionary);
    savePropertyForKeyToDictionary(pf::Plist(m_shareFile), "shareFile", dictionary);
    savePropertyForKeyToDictionary(pf::Plist(m_videoTitle), "videoTitle", dictionary);
}

void Y4AbstractVideoSharingFlow::restoreDataFromDictionary(const pf::PlistDict& dictionary) {
    Y4AbstractSharingFlow::restoreDataFromDictionary(dictionary);
    // Without a saved path, the recording's path set by the constructor stays in place.
    if (auto file = loadStringForKey("shareFile", dictionary))
        m_shareFile = *file;
    if (auto title = loadStringForKey("videoTitle", dictionary))
        m_videoTitle = *title;
}
