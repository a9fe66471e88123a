// Y4Utils: bundle images for universal layouts and view snapshots, kept apart so that only their
// users link the image decoders and the view tree.
#include <cmath>

#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/View.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

bool Y4Utils::isRetinaImage(const pf::Image* image) {
    return image && image->scale() >= 2.0;
}

std::vector<Y4Utils::ImageChoice> Y4Utils::universalImageCandidates(const std::string& fileName) {
    if (!pf::Device::isPad())
        return {{fileName, false}};
    const std::string base = pf::deletingPathExtension(fileName);
    const std::string ext = pf::pathExtension(fileName);
    std::vector<ImageChoice> out;
    if (isRetinaDisplay())
        out.push_back({base + "_ipad." + ext, false});
    out.push_back({base + "@2x." + ext, true});
    return out;
}

// The first candidate that loads wins, so a missing "_ipad" file falls through to the "@2x" one;
// null means none loaded.
std::shared_ptr<pf::Image> Y4Utils::universalImageNamed(const std::string& fileName) {
    for (const auto& choice : universalImageCandidates(fileName)) {
        auto image = choice.scaleOne ? imageNamedWithScale1(choice.name) : pf::Image::named(choice.name);
        if (image)
            return image;
    }
    return nullptr;
}

std::shared_ptr<pf::Image> Y4Utils::imageNamedWithScale1(const std::string& fileName) {
    const std::string path = pf::Sandbox::pathForResource(fileName);
    if (path.empty())
        return nullptr;
    return pf::Image::fromFile(path, 1.0);
}

// A name carrying an explicit scale mark is read straight from its file at scale 1; other names
// take the named lookup.
std::shared_ptr<pf::Image> Y4Utils::imageNamediOS8ScaleFix(const std::string& fileName) {
    if (fileName.find("@2x") != std::string::npos || fileName.find("@3x") != std::string::npos)
        return imageNamedWithScale1(fileName);
    return pf::Image::named(fileName);
}

std::shared_ptr<pf::Image> Y4Utils::getScreenshotOfView(pf::View* view) {
    constexpr double kMaxSide = 8192;
    if (!view)
        return nullptr;
    const pf::Size size = view->bounds().size;
    const double scale = pf::Device::current().scale > 0 ? pf::Device::current().scale : 1.0;
    const double w = std::ceil(size.width * scale), h = std::ceil(size.height * scale);
    // Written as a negated test so that a NaN size is refused too. The limit counts pixels and
    // comes before the casts to int: at scale 2 a side of 4096 points gives 8192 and passes, 4097
    // gives 8194 and is refused.
    if (!(w >= 1 && h >= 1 && w <= kMaxSide && h <= kMaxSide))
        return nullptr;
    pf::Canvas canvas(static_cast<int>(w), static_cast<int>(h), scale);
    canvas.clear(pf::Color::black()); // an opaque image: what the view leaves uncovered is black
    view->drawHierarchy(canvas);
    return canvas.makeImage();
}
