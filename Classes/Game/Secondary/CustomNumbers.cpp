/*
 * Cuts a digit strip into ten images once, then composes numbers from them on request. The
 * constructor orders the images so that the index equals the digit; getImageForNumber walks the
 * decimal digits from the left and joins each one on through mergeImageWithImage. Finished
 * pictures stay in the cache for the object's lifetime, keyed by the number's text.
 */
#include "Classes/Game/Secondary/CustomNumbers.h"

#include <cmath>

#include "Platform/Core/Device.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Image.h"

CustomNumbers::CustomNumbers(const std::string& numbersImage, double width, double height, double spacing)
    : m_imgHeight(height) {
    auto strip = pf::Image::named(numbersImage);
    if (!strip)
        return;
    m_isRetina = strip->scale() >= 2;
    const double k = m_isRetina ? 2 : 1;
    // Cells 0 ... 8 are the digits 1 ... 9, cell 9 the digit 0.
    std::vector<std::shared_ptr<pf::Image>> cells;
    // The crop is in pixels, hence the factor k: with spacing 30 and k 2, cell 3 starts at row
    // 180.
    for (int i = 0; i < 10; ++i) {
        auto cell = strip->cropped(pf::Rect(0, i * spacing * k, width * k, height * k));
        // A cell with another scale is rewrapped with the same pixels, so that its size in points
        // matches the requested width and height.
        if (cell && cell->scale() != k) {
            std::vector<std::uint8_t> px(cell->pixels(), cell->pixels() + cell->byteCost());
            cell = pf::Image::fromPixels(cell->pixelWidth(), cell->pixelHeight(), std::move(px), k);
        }
        cells.push_back(cell);
    }
    m_imagesArray.push_back(cells[9]);
    for (int i = 0; i < 9; ++i)
        m_imagesArray.push_back(cells[i]);
}

std::shared_ptr<pf::Image> CustomNumbers::mergeImageWithImage(const std::shared_ptr<pf::Image>& left,
                                                              const std::shared_ptr<pf::Image>& right) const {
    if (!left || !right)
        return left ? left : right;
    // Two digits 40 wide give 40 + 40 - 17 = 63 on a tablet and 71 elsewhere.
    const double overlap = pf::Device::isPad() ? 17 : 9;
    const double scale = m_isRetina ? left->scale() : 1;
    const double width = left->size().width + right->size().width - overlap;
    pf::Canvas canvas(int(std::lround(width * scale)), int(std::lround(m_imgHeight * scale)), scale);
    canvas.drawImage(*left, pf::Rect({0, 0}, left->size()));
    canvas.drawImage(*right, pf::Rect({left->size().width - overlap, 0}, right->size()));
    return canvas.makeImage();
}

std::shared_ptr<pf::Image> CustomNumbers::getImageForNumber(int number) {
    // The array stays empty when the strip was not found, so the size test also covers a failed
    // construction.
    if (number < 0 || number > kLargestNumber || m_imagesArray.size() != 10)
        return nullptr;
    const std::string key = std::to_string(number);
    if (auto it = m_imagesCache.find(key); it != m_imagesCache.end())
        return it->second;
    std::shared_ptr<pf::Image> result;
    // Zero needs its own case: the loop below would skip all its digits as leading zeros.
    if (number == 0) {
        result = m_imagesArray[0];
    } else {
        bool started = false;
        // The first divisor matches kLargestNumber, so raising that limit needs a larger one here.
        // For 305 the leading zeros are skipped, 3 starts the picture, and the inner 0 is kept
        // because started is set.
        for (int divisor = 1000000; divisor >= 1; divisor /= 10) {
            const int digit = (number / divisor) % 10;
            if (!started && digit == 0)
                continue;
            result = started ? mergeImageWithImage(result, m_imagesArray[digit]) : m_imagesArray[digit];
            started = true;
        }
    }
    m_imagesCache[key] = result;
    return result;
}
