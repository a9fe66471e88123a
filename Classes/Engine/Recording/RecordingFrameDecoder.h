#pragma once
// The export's fast way to a frame at the video size: a JPEG frame whose size the decoder's own
// DCT scaling (M/8, M = 1..16) turns into exactly the video size is decoded straight to it, which
// costs a fraction of a full decode followed by a scale (768 x 1024 -> 480 x 640 is 5/8). Class
// operations only; safe on any thread.
#include <memory>
#include <string>

namespace pf {
class Image;
}

class RecordingFrameDecoder {
public:
    // The JPEG file decoded at width x height; null when it is not a JPEG, cannot be read, or no
    // DCT scale lands exactly on that size (the caller then decodes and scales as usual).
    static std::shared_ptr<pf::Image> decodeJpegAtSize(const std::string& path, int width, int height);
};
