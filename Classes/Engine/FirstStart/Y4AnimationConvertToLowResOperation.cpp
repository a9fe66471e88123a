#include "Classes/Engine/FirstStart/Y4AnimationConvertToLowResOperation.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "Classes/Engine/Animation/SoundAnimation.h"
#include "Classes/Engine/Video/Y4VideoConverter.h"
#include "Classes/Engine/Y4StorageUtil.h"
#include "Classes/Utils/LZMASDK/Util/7z/LZMAExtractor.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/StringUtils.h"
#include "Platform/Graphics/Image.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace fs = std::filesystem;

namespace {
using pf::endsWith;

bool contains(const std::string& s, const char* part) {
    return s.find(part) != std::string::npos;
}

std::vector<std::string> sortedEntries(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::shared_ptr<pf::Image> scaled(const pf::Image& image, pf::Size size) {
    return Y4VideoConverter::resizedImageNewSizeNewRectTransformInterpolationQuality(
        image, size, pf::Rect{{0, 0}, size}, pf::Transform{}, pf::InterpolationQuality::Medium);
}

} // namespace

std::string Y4AnimationConvertToLowResOperation::getAnimationsLowFolderName() {
    return "Animations";
}

std::string Y4AnimationConvertToLowResOperation::getAnimationsLowFolder() {
    return Y4StorageUtil::storegePath(getAnimationsLowFolderName());
}

bool Y4AnimationConvertToLowResOperation::executeTask() {
    return convertFilesFor3GSThread();
}

std::string Y4AnimationConvertToLowResOperation::sourceDirectory() const {
    return m_upgradeSrcFolder.empty() ? SoundAnimation::getAnimationsFolderFullPath() : m_upgradeSrcFolder;
}

std::shared_ptr<pf::Image> Y4AnimationConvertToLowResOperation::normalize(const pf::Image& image) {
    const double scale = Y4Utils::isRetinaDisplay() ? 2.0 : 1.0;
    const pf::Size points = image.size();
    const pf::Size pixels{std::round(points.width * scale), std::round(points.height * scale)};
    return image.resized({pixels.width / scale, pixels.height / scale}, pf::InterpolationQuality::Medium, scale);
}

bool Y4AnimationConvertToLowResOperation::convertImageFileFor3GSTo(const std::string& source,
                                                                   const std::string& destination) {
    if (endsWith(source, ".csv") || endsWith(source, ".txt") || endsWith(source, ".json")) {
        std::error_code ec;
        fs::copy_file(source, destination, fs::copy_options::overwrite_existing, ec);
        return !ec;
    }
    auto image = pf::Image::fromFile(source);
    if (!image)
        return false;
    const pf::Size size = image->size();
    if (size.width == 1 || size.height == 1)
        return image->writePng(destination);
    const pf::Size half{size.width * 0.5, size.height * 0.5};
    for (const char* prop :
         {"blender", "sink", "table_left", "tomato_left", "tomato_middle", "tomato_right", "wall_right"})
        if (contains(source, prop)) {
            auto normal = normalize(*image);
            auto out = normal ? scaled(*normal, half) : nullptr;
            return out && out->writePng(destination);
        }
    auto out = scaled(*image, contains(source, "promo") ? half : pf::Size{320, 568});
    return out && out->writeJpeg(destination, 0.4);
}

bool Y4AnimationConvertToLowResOperation::convertFilesFor3GSThread() {
    const std::string tmp = pf::joinPath(pf::Sandbox::tmpPath(), "AnimLowRes");
    if (pf::fileExists(tmp))
        pf::removeAll(tmp);
    if (!pf::createDirectories(tmp))
        return false;
    // Only the folder's own name loses its "Low": the path above it may contain those letters.
    std::string source = sourceDirectory();
    while (!source.empty() && source.back() == '/')
        source.pop_back();
    std::string name = pf::lastPathComponent(source);
    for (auto pos = name.find("Low"); pos != std::string::npos; pos = name.find("Low"))
        name.erase(pos, 3);
    source = pf::joinPath(pf::deletingLastPathComponent(source), name);

    const auto folders = sortedEntries(source);
    if (folders.empty()) {
        pf::removeAll(source);
        return false;
    }
    std::size_t done = 0;
    int converted = 0;
    for (const auto& folder : folders) {
        if (isCancelled())
            return false;
        const std::string from = pf::joinPath(source, folder);
        const std::string to = pf::joinPath(tmp, folder);
        if (pf::isDirectory(from) && pf::createDirectories(to)) {
            for (const auto& file : sortedEntries(from)) {
                if (!convertImageFileFor3GSTo(pf::joinPath(from, file), pf::joinPath(to, file)))
                    return false;
                ++converted;
            }
        }
        ++done;
        updateProgress(static_cast<float>(done) / static_cast<float>(folders.size()));
    }
    pf::removeAll(source);
    if (converted == 0)
        return false;
    std::string destination = SoundAnimation::getAnimationsFolderFullPath();
    while (!destination.empty() && destination.back() == '/')
        destination.pop_back();
    if (!m_upgradeSrcFolder.empty())
        return Y4StorageUtil::moveAndReplaceFromTo(tmp, destination);
    return LZMAExtractor::moveFileToPath(tmp, destination);
}
