#pragma once
#include <string>

// What a player view reports to the screen that plays through it (the rewarded video screen, the
// wall's video cell). Every report comes on the main thread; an operation the owner leaves out does
// nothing.
class PlumoGameWallVideoManager {
public:
    virtual ~PlumoGameWallVideoManager() = default;
    virtual void onDidPlayToEndTime() {}
    virtual void onTimeJumped() {}
    virtual void onFailedToPlayToEndTime() {}
    virtual void onPlaybackStalled() {}
    virtual void onMisingItemURI() {}
    virtual void onVideoErrorErrorStr(bool /*timeout*/, const std::string& /*errorStr*/) {}
    virtual void onAudioDeviceChange() {}
    virtual void onProgressUpdated() {}
    virtual void onStatusReadyToPlay() {}
    virtual void onStatusError() {}
    virtual void onStatusRate(float /*rate*/) {}
    virtual void onPlaybackLikelyToKeepUp(bool /*likely*/) {}
    virtual void onPlaybackBufferEmpty(bool /*empty*/) {}
    virtual void onItemStatusReadyToPlay() {}
    virtual void onItemStatusError() {}
};
