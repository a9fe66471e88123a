/*
 * Replays a scene recording as a sound-synced animation: the base image's path goes back to the
 * caller, while overlay layers are drawn in subviews of the base view. play() resets the frame
 * counter and builds one hidden view per layer key, then hands over to SoundAnimation. Each
 * nextFramePath() call applies one timeline frame's overlay records and advances the counter. The
 * base view is held weakly, so it is locked before every use.
 */
#include "Classes/Engine/Recording/RecordingAnimation.h"

#include <array>
#include <string_view>

#include "Classes/Engine/Recording/AnimRecording.h"
#include "Platform/UI/ImageView.h"
#include "Y4Marketing/Classes/Utils/Y4UIDeviceHardware.h"

namespace {

// Devices too slow to show a frame in time for its sound: their replay starts earlier.
bool isSlowDevice() {
    static constexpr std::array<std::string_view, 6> kSlow = {"iPhone2", "iPhone3", "iPhone1",
                                                              "iPod2",   "iPod3",   "iPod4"};
    const std::string platform = Y4UIDeviceHardware::platform();
    for (auto prefix : kSlow)
        if (platform.starts_with(prefix))
            return true;
    return false;
}

} // namespace

std::shared_ptr<RecordingAnimation>
RecordingAnimation::animationWithRecording(const std::shared_ptr<AnimRecording>& recording) {
    return makeWith<RecordingAnimation>([&](RecordingAnimation& a) { a.initWithRecording(recording); });
}

void RecordingAnimation::initWithRecording(const std::shared_ptr<AnimRecording>& recording) {
    setRepeatCount(1);
    setImagesFolderName("Cat_Recording");
    m_animRecording = recording;
    // Single-precision constants, as the base correction is.
    m_soundSyncFixedCorrection = static_cast<double>(0.1f);
    // The correction is about 0.1 normally and about 0.3 on a slow device.
    if (isSlowDevice())
        m_soundSyncFixedCorrection += static_cast<double>(0.2f);
}

void RecordingAnimation::play(const std::shared_ptr<pf::ImageView>& view) {
    setWaitForSoundSync(true);
    // Must be set before the cleanup and the layer loop below, since both reach the base view
    // through this member.
    m_baseImgView = view;
    m_totalFramesPlayed = 0;
    subLayersCleanup();
    if (m_animRecording)
        for (const std::string& key : m_animRecording->getLayersKeys())
            getImageViewForLayerImage(key);
    SoundAnimation::play(view);
}

std::optional<std::string> RecordingAnimation::nextFramePath() {
    const auto frame =
        m_animRecording ? m_animRecording->timelineFrameAt(static_cast<std::size_t>(std::max(0, m_totalFramesPlayed)))
                        : nullptr;
    // Past the end the counter stays put, so further calls also return no path until play() resets
    // it.
    if (!frame)
        return std::nullopt;
    // Overlays follow every advanced frame, also the ones skipped to catch up.
    for (const auto& record : frame->layeredImages()) {
        // A layer with no record in this frame keeps the image, position and opacity it already
        // has.
        const auto layerView = getImageViewForLayerImage(record->layerIndexKey());
        if (record->isNullImage()) {
            layerView->setImage(nullptr);
            layerView->setHidden(true);
            continue;
        }
        auto image = loadImageFromPathRetina(*record->imagePath());
        // A set size is the size the export draws the overlay at; the preview matches it.
        const pf::Size size = record->hasSize() ? record->imageSize() : image ? image->size() : pf::Size{0, 0};
        // The image is moved away here, so its size has to be read first.
        layerView->setImage(std::move(image));
        layerView->setFrame(pf::Rect(record->imagePosition(), size));
        layerView->setHidden(false);
        layerView->setAlpha(record->imageOpacity());
    }
    ++m_totalFramesPlayed;
    return frame->baseImagePath();
}

std::shared_ptr<pf::ImageView> RecordingAnimation::getImageViewForLayerImage(const std::string& layerKey) {
    // One view per key, created on first request and reused until the cleanup empties the map.
    if (const auto it = m_layerViews.find(layerKey); it != m_layerViews.end())
        return it->second;
    auto view = pf::View::make<pf::ImageView>();
    view->setHidden(true);
    m_layerViews.emplace(layerKey, view);
    if (auto base = m_baseImgView.lock())
        base->addSubview(view);
    return view;
}

void RecordingAnimation::hideAllLayerViews() {
    for (auto& [key, view] : m_layerViews) {
        view->setHidden(true);
        view->removeFromSuperview();
    }
    m_layerViews.clear();
}

void RecordingAnimation::subLayersCleanup() {
    hideAllLayerViews();
    if (auto base = m_baseImgView.lock()) {
        // Iterates over its own list, because removing a view changes the base's subviews.
        const auto subviews = base->subviews();
        for (const auto& v : subviews)
            v->removeFromSuperview();
    }
}
