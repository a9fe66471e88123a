// PNG and JPEG bytes through the image decoder and its bounds, then the pixels read back and encoded again
// as the app does with a picture it keeps.
#include <cstddef>
#include <cstdint>

#include "FuzzEntries.h"
#include "Platform/Graphics/Image.h"

int corvoFuzzImage(const std::uint8_t* data, std::size_t size) {
    const auto image = pf::Image::fromData(data, size);
    if (!image)
        return 0;
    (void)image->isOpaque();
    if (image->pixelWidth() > 0 && image->pixelHeight() > 0)
        (void)image->pixelColor(image->pixelWidth() - 1, image->pixelHeight() - 1);
    // Only pictures small enough to encode again quickly: the decoder's own bounds are what is under test.
    if (image->pixelWidth() * static_cast<long long>(image->pixelHeight()) <= 256 * 256) {
        (void)image->pngData();
        (void)image->jpegData(0.5);
    }
    return 0;
}
