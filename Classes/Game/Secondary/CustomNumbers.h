#pragma once
// Draws whole numbers from a strip of ten digit images (1 to 9, then 0, one above the other):
// each number's picture is the digits side by side, slightly overlapping, and is cached. Nothing in
// the app's start path uses it. Main thread.
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pf {
class Image;
}

class CustomNumbers {
public:
    static constexpr int kLargestNumber = 1000000;

    // The strip by name; digit width, height and the strip's spacing in points.
    CustomNumbers(const std::string& numbersImage, double width, double height, double spacing);

    // 0 ... 1000000; none for anything else or without a strip.
    std::shared_ptr<pf::Image> getImageForNumber(int number);
    // The second image joined to the right of the first, overlapping it.
    std::shared_ptr<pf::Image> mergeImageWithImage(const std::shared_ptr<pf::Image>& left,
                                                   const std::shared_ptr<pf::Image>& right) const;

    const std::vector<std::shared_ptr<pf::Image>>& imagesArray() const { return m_imagesArray; }
    bool isRetina() const { return m_isRetina; }
    std::size_t cachedCount() const { return m_imagesCache.size(); }

private:
    std::vector<std::shared_ptr<pf::Image>> m_imagesArray; // index d: the digit d
    std::map<std::string, std::shared_ptr<pf::Image>> m_imagesCache;
    double m_imgHeight = 0;
    bool m_isRetina = false;
};
