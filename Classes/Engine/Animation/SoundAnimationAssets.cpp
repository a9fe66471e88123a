// Class-wide state of the frame animation: where frame folders and sounds are found, image loading
// and the class-wide image cache, the start image.
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "Classes/Engine/Animation/MemImageCache.h"
#include "Classes/Engine/Animation/SoundAnimation.h"
#include "Classes/Engine/Y4StorageUtil.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Image.h"

namespace {

// One instance of this holds the settings and image store shared by the static operations below.
// Folder lookup writes retinaGraphics, which image loading later reads to choose a scale, so a
// folder has to be looked up before its images are loaded. No lock guards the fields, so they rely
// on the class's main-thread rule.
struct ClassState {
    std::string basePathOverride; // empty: the app bundle
    // Only getAnimationsFolder sets this and only resetClassStateForTests clears it; images loaded
    // before that lookup are requested with scale 0.0 instead of 2.0.
    bool retinaGraphics = false;
    std::string startImagePath;
    std::shared_ptr<pf::Image> startImage;
    std::unique_ptr<MemImageCache> imageCache;
    bool imageCacheEnabled = true;
    bool callWillPlayNextFrame = false;
    std::string defaultAppID;
};

// Created on first use and deliberately not deleted, so static objects destroyed at exit can still
// reach it.
ClassState& state() {
    static ClassState* s_state = new ClassState();
    return *s_state;
}

constexpr int kTabletCacheBytes = 104857600; // 100 MiB
constexpr int kPhoneCacheBytes = 36700160;   // 35 MiB

} // namespace

// The tablet test comes first, so a tablet gets its own folder and leaves retinaGraphics untouched
// even if its screen is also retina.
std::string SoundAnimation::getAnimationsFolder(const std::string&) {
    if (pf::Device::isPad())
        return "AnimationsCorvoIpad/";
    if (pf::Device::isRetina()) {
        state().retinaGraphics = true;
        return "AnimationsCorvo/";
    }
    return "AnimationsCorvoLow/";
}

std::string SoundAnimation::animationsBundlePath() {
    const auto& s = state();
    return s.basePathOverride.empty() ? pf::Sandbox::bundlePath() : s.basePathOverride;
}

std::string SoundAnimation::getAnimationsFolderFullPath(const std::string& appID) {
    std::string folder = getAnimationsFolder(appID);
    if (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return pf::joinPath(animationsBundlePath(), folder);
}

std::vector<std::string> SoundAnimation::getImagesFromFolderAndImageTypeForAppIDUseDocsFolder(const std::string& name,
                                                                                              const std::string& type,
                                                                                              const std::string& appID,
                                                                                              bool) {
    // The device folder already ends in a slash, so the name is appended directly:
    // "AnimationsCorvo/" and "listen" give "AnimationsCorvo/listen".
    const std::string dir = pf::joinPath(animationsBundlePath(), getAnimationsFolder(appID) + name);
    std::error_code ec;
    std::vector<std::string> paths = pf::regularFilesIn(dir, ec);
    // The comparison is exact, so type has to be spelled the way pathExtension returns it, without
    // a dot.
    std::erase_if(paths, [&type](const std::string& file) { return pf::pathExtension(file) != type; });
    if (paths.empty()) {
        // A folder left empty is the catalogue's frameless animation (its sound alone plays); only a folder
        // that cannot be read is worth a word.
        if (ec)
            pf::Log::warningOnce("anim-folder:" + dir + "|" + type,
                                 "no ." + type + " frames in animation folder " + dir + " (" + ec.message() + ")");
        return paths;
    }
    // Case-blind (ASCII), as comparing lowered copies would, without a copy per comparison and from
    // past the folder every path shares: a launch sorts some 800 frame names.
    const std::size_t shared = dir.size();
    // The order goes by character, not by numeric value: "10.png" sorts before "2.png" because '1'
    // is less than '2', so frame numbers need leading zeros to play in sequence. Being stable, the
    // sort keeps names that differ only in case in the order they were listed.
    std::stable_sort(paths.begin(), paths.end(), [shared](const std::string& a, const std::string& b) {
        // Taking the smallest of the three lengths keeps both start iterators inside their
        // strings, even for a path shorter than dir.
        const std::size_t from = std::min({shared, a.size(), b.size()});
        const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : int(c); };
        return std::lexicographical_compare(a.begin() + from, a.end(), b.begin() + from, b.end(),
                                            [&lower](unsigned char x, unsigned char y) { return lower(x) < lower(y); });
    });
    // The early return above guarantees at least one path here, so resize can only shrink the list
    // and never adds an empty path. It runs after the sort so that the kept frame is the first in
    // order.
    if (name == "listen")
        paths.resize(1);
    return paths;
}

std::vector<std::string> SoundAnimation::getImagesFromFolderAndImageTypeForAppID(const std::string& name,
                                                                                 const std::string& type,
                                                                                 const std::string& appID) {
    return getImagesFromFolderAndImageTypeForAppIDUseDocsFolder(name, type, appID, false);
}

std::vector<std::string> SoundAnimation::getImagesFromFolderAndImageType(const std::string& name,
                                                                         const std::string& type) {
    return getImagesFromFolderAndImageTypeForAppID(name, type, {});
}

// ---- Sounds --------------------------------------------------------------------------------------

std::string SoundAnimation::getPathForUncompressedSound(const SoundName& name) {
    const std::string folder = Y4StorageUtil::storegePath(getFolderNameForUncompressedSound());
    // When joinName yields no path the result is an empty string, which differs from the folder
    // returned for a null name.
    return name ? pf::joinName(folder, *name + ".wav").value_or("") : folder;
}

std::string SoundAnimation::getSoundPathInDocuments(const std::string& name) {
    return pf::joinName(pf::Sandbox::documentsPath(), name + ".wav").value_or("");
}

SoundList SoundAnimation::getSoundPathsFromNamesForAppID(const SoundList& names, const std::string&) {
    SoundList out;
    out.reserve(names.size());
    // Null entries are kept rather than dropped, so index i in the result still belongs to index i
    // in names.
    for (const auto& n : names)
        out.push_back(n ? SoundName(getSoundPath(*n)) : std::nullopt);
    return out;
}

// ---- Images --------------------------------------------------------------------------------------

std::shared_ptr<pf::Image> SoundAnimation::loadImageFromPathRetinaAndDontUpscale(const std::string& path, bool) {
    // The decoder logs an unreadable or truncated file once per path.
    return pf::Image::fromFile(path, state().retinaGraphics ? 2.0 : 0.0);
}

std::shared_ptr<pf::Image> SoundAnimation::loadImageFromPathRetina(const std::string& path) {
    return loadImageFromPathRetinaAndDontUpscale(path, false);
}

std::shared_ptr<pf::Image> SoundAnimation::loadFrameImageFromPathRetina(const std::string& path) {
    return pf::Image::fromFileDeferred(path, state().retinaGraphics ? 2.0 : 0.0);
}

std::string SoundAnimation::imageCacheKeyForPath(const std::string& path) {
    return path;
}

// Switching the cache off only bypasses it: stored entries stay and are served again once it is
// enabled. Entries are keyed by path alone, so a cached image keeps the scale it was created with.
std::shared_ptr<pf::Image> SoundAnimation::loadCachedImageWithPath(const std::string& path) {
    auto& s = state();
    if (!s.imageCacheEnabled)
        return loadFrameImageFromPathRetina(path);
    const std::string key = imageCacheKeyForPath(path);
    // The byte limit is fixed when the cache is created; after clearStaticContent the next cached
    // load builds a new, empty one here.
    if (!s.imageCache)
        s.imageCache = std::make_unique<MemImageCache>(pf::Device::isPad() ? kTabletCacheBytes : kPhoneCacheBytes);
    if (auto hit = s.imageCache->getImage(key))
        return hit;
    auto image = loadFrameImageFromPathRetina(path);
    s.imageCache->addImageForKey(image, key);
    return image;
}

// The pointer is still owned by the class state and dangles after clearStaticContent or
// resetClassStateForTests.
MemImageCache* SoundAnimation::imageCache() {
    return state().imageCache.get();
}

// Images still held elsewhere by shared_ptr survive this; the start image and the switches are not
// touched.
void SoundAnimation::clearStaticContent() {
    state().imageCache.reset();
}

std::shared_ptr<pf::Image> SoundAnimation::deepCopyUIImage(const pf::Image& image) {
    // Premultiplied pixels over an opaque black bitmap keep their colour values; alpha becomes full.
    std::vector<std::uint8_t> px(image.pixels(), image.pixels() + image.byteCost());
    // Alpha is the fourth byte of each pixel, so an 8-byte, two-pixel image has bytes 3 and 7
    // changed. A pixel of 100, 50, 0, 128 becomes 100, 50, 0, 255.
    for (std::size_t i = 3; i < px.size(); i += 4)
        px[i] = 255;
    return pf::Image::fromPixels(image.pixelWidth(), image.pixelHeight(), std::move(px), image.scale());
}

// "/a/b/c.png" splits into "/", "a", "b" and "c.png" and gives "b/c.png", while "/c.png" has only
// two components and comes back unchanged.
std::string SoundAnimation::getShortPath(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        // On the last component slash is npos, and substr cuts the oversized length at the end of
        // the string.
        parts.push_back(path.substr(start, slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    // A leading "/" counts as a component of its own, as path components list it.
    if (!path.empty() && path[0] == '/')
        parts[0] = "/";
    // Drops the empty parts left by doubled or trailing slashes, so "a//b/c/" gives "b/c".
    // Starting at the second part is valid because the loop always pushes at least one.
    parts.erase(std::remove_if(parts.begin() + 1, parts.end(), [](const std::string& p) { return p.empty(); }),
                parts.end());
    if (parts.size() < 3)
        return path;
    return parts[parts.size() - 2] + "/" + parts.back();
}

// ---- Start image and switches --------------------------------------------------------------------

void SoundAnimation::setAnimationStartImagePath(const std::string& path) {
    auto& s = state();
    s.startImagePath = path;
    // Decoded when first drawn: the first animation's frame usually takes its place before that.
    auto image = pf::Image::fromFileDeferred(path);
    // Only an image that came out at scale 1.0 is requested again at 2.0; one that already has
    // another scale keeps it.
    if (s.retinaGraphics && image && image->scale() == 1.0)
        image = pf::Image::fromFileDeferred(path, 2.0);
    // If no image could be made, the previous start image is still replaced by null, while the new
    // path stays recorded.
    s.startImage = std::move(image);
}

// This refers to the live setting, so a holder sees later changes; copy the string to keep the old
// value.
const std::string& SoundAnimation::animationStartImagePath() {
    return state().startImagePath;
}
std::shared_ptr<pf::Image> SoundAnimation::animationStartImage() {
    return state().startImage;
}
// Affects later lookups only, since frame lists already built hold full paths.
void SoundAnimation::setAnimationsBasePathOverride(const std::string& folder) {
    state().basePathOverride = folder;
}
bool SoundAnimation::isRetinaAnimationGraphics() {
    return state().retinaGraphics;
}
void SoundAnimation::enableImageCache(bool enabled) {
    state().imageCacheEnabled = enabled;
}
bool SoundAnimation::isImageCacheEnabled() {
    return state().imageCacheEnabled;
}
void SoundAnimation::setCallWillPlayNextFrame(bool on) {
    state().callWillPlayNextFrame = on;
}
bool SoundAnimation::isCallWillPlayNextFrameOn() {
    return state().callWillPlayNextFrame;
}
// A missing id is stored as an empty string, so defaultAppID cannot tell the two apart.
void SoundAnimation::setDefaultAppID(const std::optional<std::string>& appID) {
    state().defaultAppID = appID.value_or(std::string());
}
const std::string& SoundAnimation::defaultAppID() {
    return state().defaultAppID;
}

// Assigning over the existing object frees the cache and the start image but keeps its address, so
// string references handed out earlier stay valid and read as empty.
void SoundAnimation::resetClassStateForTests() {
    state() = ClassState();
}
