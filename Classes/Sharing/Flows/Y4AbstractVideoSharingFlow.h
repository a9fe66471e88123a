#pragma once
// The base of the video flows: it shares the recording's exported video ("AR_Video.mp4", or
// ".avi" without a video encoder) and converts the recording into it on a worker thread. A
// conversion counts as finished only when the export reported success and the file is there, so a
// partial file, a file left by an earlier run or a second conversion started while one runs is
// never shared. Shared object (it keeps itself alive while converting); main thread.
#include <cstdint>

#include "Classes/Sharing/Flows/Y4AbstractSharingFlow.h"

class Y4AbstractVideoSharingFlow : public Y4AbstractSharingFlow,
                                   public std::enable_shared_from_this<Y4AbstractVideoSharingFlow> {
public:
    static constexpr const char* kNotEncodedDomain =
        "Video file not encoded. Not enough space on the device, encoding has been canceled, or unknown error occurred";
    static constexpr double kFinishDelay = 0.3;

    // The share file is the shared recording's video path.
    Y4AbstractVideoSharingFlow();

    Y4_SHARING_FLOW_CLASS(Y4AbstractVideoSharingFlow, Y4AbstractSharingFlow)
    unsigned shareType() const override { return Y4ShareTypeVideo; }
    bool shouldConvert() const override;
    void convertWithFeedback(const std::shared_ptr<Y4TaskFeedback>& feedback) override;
    void cancelConverting() override;
    void setShareFile(const std::string& path) override { m_shareFile = path; }
    void saveDataToDictionary(pf::PlistDict& dictionary) const override;
    void restoreDataFromDictionary(const pf::PlistDict& dictionary) override;
    std::optional<std::string> videoTitle() const override { return m_videoTitle; }

    const std::string& shareFile() const { return m_shareFile; }
    void setVideoTitle(const std::string& title) override { m_videoTitle = title; }
    bool convertingCanceled() const { return m_convertingCanceled; }
    const std::shared_ptr<Y4TaskFeedback>& convertingTaskFeedback() const { return m_convertingTaskFeedback; }

    // The exporter's progress (0 to 1), on the main thread.
    void updateConvertProgress(float progress);

protected:
    // Runs on the worker thread: writes the video file, then reports on the main thread.
    void convertInBackground(std::uint64_t conversion);
    void doneConvertingVideo(std::uint64_t conversion);
    void finishedConvertingVideo();
    void failedConvertingVideo();
    std::shared_ptr<Y4TaskFeedback> takeConvertingFeedbackUnlessCanceled();

private:
    bool m_convertingCanceled = false;
    std::string m_shareFile;
    std::string m_videoTitle;
    std::shared_ptr<Y4TaskFeedback> m_convertingTaskFeedback;
    std::uint64_t m_conversion = 0;
};
