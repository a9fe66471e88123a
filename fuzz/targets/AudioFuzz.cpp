// A sound file through the reader the player and the recorder use: 16-bit PCM WAV read directly, any other
// file decoded by the media libraries, then its frames read back as the audio thread does.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "FuzzEntries.h"
#include "FuzzFiles.h"
#include "Platform/Audio/AudioFile.h"

int corvoFuzzAudio(const std::uint8_t* data, std::size_t size) {
    const std::string folder = corvo::fuzz::freshInputFolder("audio");
    const std::string path = folder + "/in.wav";
    if (corvo::fuzz::writeInputFile(path, data, size)) {
        std::unique_ptr<pf::AudioFile> file;
        if (pf::AudioFile::open(path, file) == pf::kAudioNoError && file) {
            const std::size_t channels = std::max<std::uint32_t>(1, file->dataFormat().mChannelsPerFrame);
            std::vector<std::int16_t> frames(16 * channels);
            std::uint32_t count = 16;
            (void)file->readPackets(0, count, frames.data());
            count = 16;
            (void)file->readPackets(file->numFrames() - 1, count, frames.data());
        }
        // At the recorder's and the player's own rates.
        file.reset();
        (void)pf::AudioFile::open(path, file, 22050, 1);
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return 0;
}
