#include "Classes/Engine/FirstStart/Y4AnimationConvertToLowResOperation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "Classes/Engine/Animation/SoundAnimation.h"
#include "Classes/Engine/Video/Y4VideoConverter.h"
#include "Classes/Engine/Y4StorageUtil.h"
#include "Classes/Utils/LZMASDK/Util/7z/LZMAExtractor.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/StringUtils.h"
#include "Platform/Core/Thread.h"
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

// The half-size files go into a work folder that is moved into place only when whole, and a start
// that dies before then clears it and makes them all again: each file is written where it lies, with
// no temporary, rename or sync for each of hundreds of files.
bool convertToLowResWrite(const std::string& path, const std::vector<std::uint8_t>& data) {
    return !data.empty() && pf::writeFileInPlace(path, data.data(), data.size());
}

constexpr pf::Size kConvertToLowResFrameSize{320, 568};

std::atomic<unsigned> s_convertToLowResMaxThreads{0};

// Runs work on as many threads as there are cores (or as the cap allows), no more than items: the
// calling thread and helpers it joins before it returns.
template <class Work> void convertToLowResOnEveryCore(std::size_t items, const Work& work) {
    const unsigned cores =
        s_convertToLowResMaxThreads ? s_convertToLowResMaxThreads.load() : std::thread::hardware_concurrency();
    pf::runOnThreads(std::clamp<std::size_t>(cores, 1, std::max<std::size_t>(items, 1)), work);
}

} // namespace

void Y4AnimationConvertToLowResOperation::setMaxThreads(unsigned threads) {
    s_convertToLowResMaxThreads = threads;
}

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
    static const char* const kProps[] = {"blender",       "sink",         "table_left", "tomato_left",
                                         "tomato_middle", "tomato_right", "wall_right"};
    const bool prop =
        std::any_of(std::begin(kProps), std::end(kProps), [&](const char* p) { return contains(source, p); });
    const bool fullScreen = !prop && !contains(source, "promo");
    // A full-screen frame ends at 320 x 568 whatever its own size: its JPEG is decoded no larger than
    // that needs (a 640 x 1136 frame at half its pixels), which is most of the work saved.
    auto image =
        fullScreen ? pf::Image::fromFileReducedFor(source, kConvertToLowResFrameSize) : pf::Image::fromFile(source);
    if (!image)
        return false;
    const pf::Size size = image->size();
    if (size.width == 1 || size.height == 1)
        return convertToLowResWrite(destination, image->pngData());
    const pf::Size half{size.width * 0.5, size.height * 0.5};
    if (prop) {
        auto normal = normalize(*image);
        auto out = normal ? scaled(*normal, half) : nullptr;
        return out && convertToLowResWrite(destination, out->pngData());
    }
    const pf::Size target = fullScreen ? kConvertToLowResFrameSize : half;
    // Decoded at the size it ends at already: drawing it again would only copy it, slowly.
    if (image->pixelWidth() == int(target.width) && image->pixelHeight() == int(target.height))
        return convertToLowResWrite(destination, image->jpegData(0.4));
    auto out = scaled(*image, target);
    return out && convertToLowResWrite(destination, out->jpegData(0.4));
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
    // Every file of every animation folder, in listing order; each folder made first.
    struct File {
        std::string from, to;
        std::size_t folder;
    };
    std::vector<File> files;
    std::vector<std::size_t> left(folders.size(), 0);
    for (std::size_t f = 0; f < folders.size(); ++f) {
        const std::string from = pf::joinPath(source, folders[f]);
        const std::string to = pf::joinPath(tmp, folders[f]);
        if (!pf::isDirectory(from) || !pf::createDirectories(to))
            continue;
        for (const auto& file : sortedEntries(from)) {
            files.push_back({pf::joinPath(from, file), pf::joinPath(to, file), f});
            ++left[f];
        }
    }
    // The files are made on every core, each worker taking the next; a failure or the app's end stops
    // them all before their next file, so the task answers an interrupt within one file's time. Another
    // task's failure lets them finish: the half-size frames are kept for the next start.
    std::mutex progressLock;
    std::size_t foldersDone = static_cast<std::size_t>(std::count(left.begin(), left.end(), std::size_t(0)));
    if (foldersDone > 0)
        updateProgress(static_cast<float>(foldersDone) / static_cast<float>(folders.size()));
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    const auto work = [&] {
        for (std::size_t i = next++; i < files.size(); i = next++) {
            if (failed || isEnding() || !convertImageFileFor3GSTo(files[i].from, files[i].to)) {
                failed = true;
                return;
            }
            std::lock_guard<std::mutex> lock(progressLock);
            if (--left[files[i].folder] == 0)
                updateProgress(static_cast<float>(++foldersDone) / static_cast<float>(folders.size()));
        }
    };
    convertToLowResOnEveryCore(files.size(), work);
    if (failed)
        return false;
    const std::size_t converted = files.size();
    // The full-size frames go the same way, a folder to a worker: hundreds of removals are no small
    // part of the whole.
    std::atomic<std::size_t> nextFolder{0};
    convertToLowResOnEveryCore(folders.size(), [&] {
        for (std::size_t f = nextFolder++; f < folders.size(); f = nextFolder++)
            pf::removeAll(pf::joinPath(source, folders[f]));
    });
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
