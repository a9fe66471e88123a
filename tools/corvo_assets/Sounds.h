#pragma once
// The scene's sounds by name, each synthesised on demand at 22050 Hz mono. Two of them carry loop
// regions that the player knows by file name ("blender": samples 12943 to 82548, "corvo_sprays":
// 24256 to 37486); their steady part covers that span.
#include <functional>
#include <string>
#include <vector>

#include "Synth.h"

namespace assets {

struct SoundSpec {
    std::string name;
    std::function<synth::Buf()> make;
};

const std::vector<SoundSpec>& soundCatalogue();

// The headless run's spoken sample: espeak-ng when it is installed, else a synthesised voice.
// Answers true when espeak-ng made it.
bool makeSpeechSample(const std::string& wavPath);

} // namespace assets
