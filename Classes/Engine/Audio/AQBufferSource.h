#pragma once
// A main source of the output player that hands out 16-bit samples by index (the scene recording's
// sound track). Called on the output queue's thread; the source must outlive its use by the player.
#include <cstdint>

class AQBufferSource {
public:
    virtual ~AQBufferSource() = default;
    // Copies up to count samples from startIndex into destination; returns how many were copied.
    virtual int readAudioFromBufferStartIndexNumOfFrames(std::int16_t* destination, unsigned startIndex, int count) = 0;
};
