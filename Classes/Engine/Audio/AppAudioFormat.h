#pragma once
// The app audio format: 16-bit signed linear PCM, mono, at the process-wide rate appSampleRate()
// (22050), which the game screen sets once at start before any audio object exists. Every sound
// object of the app (recorder, player, voice processor, voice conversions, talk animations, scene
// recording, video writers) uses it. Any thread may read it.
#include <cstdint>
#include <string>

#include "Platform/Audio/AudioFormat.h"

int appSampleRate();
void setAppSampleRate(int rate);
// The game screen hands its up-sample factor here; it is kept nowhere and changes nothing.
void setAppAudioUpSampleFactor(int factor);
// The stream description of the app format.
pf::AudioStreamDescription getRecordFormat();
// A status as its four characters in single quotes, as "%d" or as "0x%x" (see pf::describeAudioStatus).
std::string formatAudioError(std::int32_t status);
