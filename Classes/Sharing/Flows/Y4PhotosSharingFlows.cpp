// The two photo-library flows: both end their publish with the library's answer.
#include "Classes/Sharing/Flows/Y4PhotosImageSharingFlow.h"
#include "Classes/Sharing/Flows/Y4PhotosVideoSharingFlow.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Media/PhotoLibrary.h"
#include "Y4Marketing/Classes/Utils/task/Y4TaskFeedback.h"

namespace {
// Builds the completion both flows pass to the library. It holds the feedback by shared_ptr, so
// the feedback lives until the answer comes. An error wins over a URL, and success without a URL
// finishes with an empty string.
pf::PhotoLibrary::Completion reportTo(std::shared_ptr<Y4TaskFeedback> feedback) {
    return [feedback](const std::optional<std::string>& url, const std::optional<pf::Error>& error) {
        if (error)
            feedback->onError(*error);
        else
            feedback->onFinish(url.value_or(std::string()));
    };
}
} // namespace

void Y4PhotosVideoSharingFlow::publishWithFeedbackAndViewController(
    const std::shared_ptr<Y4TaskFeedback>& feedback, const std::shared_ptr<Y4ViewController>& /*controller*/) {
    // Started is reported before the write is requested, so it precedes the outcome even if the
    // library answers at once.
    feedback->onStart();
    pf::PhotoLibrary::writeVideoAtPath(shareFile(), reportTo(feedback));
}

void Y4PhotosImageSharingFlow::publishWithFeedbackAndViewController(
    const std::shared_ptr<Y4TaskFeedback>& feedback, const std::shared_ptr<Y4ViewController>& /*controller*/) {
    feedback->onStart();
    // The image goes over as bytes, unlike the video's path. An unreadable file becomes empty
    // data, so here too the library's answer ends the publish.
    pf::PhotoLibrary::writeImageData(pf::readFileBytes(shareFile()).value_or(std::vector<std::uint8_t>()),
                                     reportTo(feedback));
}
