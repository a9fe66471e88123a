#pragma once
// The replay of a stopped recording: a frame animation without frames of its own that shows the
// recording's timeline in the image view given to play(), the base image as its frame and every
// overlay layer as an image view laid over it (created on first use, stacked in layer order). The
// sharing preview starts it waiting for the sound and aligns it to the output player's start notice.
//
// Ownership: held by std::shared_ptr like every animation; it holds its recording, owns its layer
// views and does not own the base view. Threads: main thread, except doSoundSyncWithTimeInterval
// (the output player's start notice).
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Classes/Engine/Animation/SoundAnimation.h"

class AnimRecording;

class RecordingAnimation : public SoundAnimation {
public:
    static std::shared_ptr<RecordingAnimation> animationWithRecording(const std::shared_ptr<AnimRecording>& recording);

    // Paused, one run, named "Cat_Recording", with this device's sound-sync correction.
    void initWithRecording(const std::shared_ptr<AnimRecording>& recording);

    // Starts from the first timeline frame with fresh layer views, one per layer of the recording.
    void play(const std::shared_ptr<pf::ImageView>& view) override;
    // Updates the overlays of the next timeline frame and answers its base image; none past the end.
    std::optional<std::string> nextFramePath() override;
    double getSoundSyncFixedCorrection() const override { return m_soundSyncFixedCorrection; }
    void onAnimationFinished() override { hideAllLayerViews(); }
    bool usesOwnFrameList() const override { return false; }

    // The layer's view, created hidden over the base view on first request.
    std::shared_ptr<pf::ImageView> getImageViewForLayerImage(const std::string& layerKey);
    void hideAllLayerViews();
    // hideAllLayerViews, then every subview of the base view removed.
    void subLayersCleanup();

    const std::shared_ptr<AnimRecording>& animRecording() const { return m_animRecording; }
    void setAnimRecording(std::shared_ptr<AnimRecording> recording) { m_animRecording = std::move(recording); }
    int totalFramesPlayed() const { return m_totalFramesPlayed; }
    void setTotalFramesPlayed(int v) { m_totalFramesPlayed = v; }
    const std::map<std::string, std::shared_ptr<pf::ImageView>>& layerViews() const { return m_layerViews; }
    void setLayerViews(std::map<std::string, std::shared_ptr<pf::ImageView>> v) { m_layerViews = std::move(v); }
    std::shared_ptr<pf::ImageView> baseImgView() const { return m_baseImgView.lock(); }
    void setBaseImgView(const std::shared_ptr<pf::ImageView>& v) { m_baseImgView = v; }
    double soundSyncFixedCorrection() const { return m_soundSyncFixedCorrection; }
    void setSoundSyncFixedCorrection(double v) { m_soundSyncFixedCorrection = v; }

private:
    std::shared_ptr<AnimRecording> m_animRecording;
    int m_totalFramesPlayed = 0;
    std::map<std::string, std::shared_ptr<pf::ImageView>> m_layerViews;
    std::weak_ptr<pf::ImageView> m_baseImgView;
    double m_soundSyncFixedCorrection = static_cast<double>(0.1f);
};
