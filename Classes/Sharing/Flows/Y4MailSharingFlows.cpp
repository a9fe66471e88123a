// The attachments of the video and image mail flows.
#include "Classes/Sharing/Flows/Y4MailImageSharingFlow.h"
#include "Classes/Sharing/Flows/Y4MailVideoSharingFlow.h"
#include <cmath>

#include "Classes/Sharing/Online/Y4SharingConfig.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Graphics/Image.h"

std::string Y4MailVideoSharingFlow::mimeTypeForFile(const std::string& path) {
    return pf::pathExtension(path) == "mp4" ? "video/mp4" : "video/x-msvideo";
}

std::optional<Y4MailComposing::Attachment> Y4MailVideoSharingFlow::mailAttachment() const {
    auto bytes = pf::readFileBytes(shareFile(), Y4SharingConfig::kMaxVideoFileBytes);
    // An unread file and an empty one are treated alike. Since hasAttachment answers true here,
    // the base flow then reports kErrorUnreadableContent and opens no composer.
    if (!bytes || bytes->empty())
        return std::nullopt;
    return Y4MailComposing::Attachment{std::move(*bytes), mimeTypeForFile(shareFile()), m_niceShareFileName};
}

std::optional<Y4MailComposing::Attachment> Y4MailImageSharingFlow::mailAttachment() const {
    std::vector<std::uint8_t> jpeg;
    if (auto image = pf::Image::fromFile(shareFile())) {
        // Halves are rounded down to whole points: 1001 x 667 becomes 500 x 333. An image 1 point
        // wide would give 0, which the next check refuses.
        const pf::Size half{std::floor(image->size().width * 0.5), std::floor(image->size().height * 0.5)};
        if (half.width >= 1 && half.height >= 1)
            if (auto scaled = image->resized(half, pf::InterpolationQuality::High, image->scale()))
                jpeg = scaled->jpegData(0.95);
    }
    // One test covers each way to fail: no image loaded, a half below one point, a failed resize
    // or an empty encoding.
    if (jpeg.empty())
        return std::nullopt;
    return Y4MailComposing::Attachment{std::move(jpeg), "image/jpeg", pf::lastPathComponent(shareFile())};
}
