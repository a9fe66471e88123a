#include "Classes/Engine/FirstStart/Y4SoundsConvertOperation.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "Classes/Engine/Animation/SoundAnimation.h"
#include "Classes/Engine/Audio/ConvertAudioUtils.h"
#include "Classes/Engine/Y4StorageUtil.h"
#include "Classes/Utils/LZMASDK/Util/7z/LZMAExtractor.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Sandbox.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace fs = std::filesystem;

std::string Y4SoundsConvertOperation::soundResourcesFileName() {
    return SoundAnimation::getFolderNameForUncompressedSound();
}

std::string Y4SoundsConvertOperation::soundResourcesPath() {
    return SoundAnimation::getPathForUncompressedSound({});
}

bool Y4SoundsConvertOperation::moveFileToPath(const std::string& source, const std::string& destination,
                                              std::string* problem) {
    return LZMAExtractor::moveFileToPath(source, destination, problem);
}

namespace {
// The kind of the entry itself: a link is a link, whatever it points to.
fs::file_type soundsConvertEntryKind(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type();
}
} // namespace

bool Y4SoundsConvertOperation::hasConvertedSounds(const std::string& bundleFolder) {
    const std::string sounds = soundResourcesPath();
    // The player reads no sound through a link, so only the app's own folder and files count.
    if (soundsConvertEntryKind(sounds) != fs::file_type::directory)
        return false;
    std::error_code ec;
    const std::string source = pf::joinPath(pf::Sandbox::bundlePath(), bundleFolder);
    for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ignored;
        if (it->path().extension() != ".m4a" || !it->is_regular_file(ignored))
            continue;
        const std::string wav = pf::joinPath(sounds, it->path().stem().string() + ".wav");
        if (soundsConvertEntryKind(wav) != fs::file_type::regular)
            return false;
    }
    return true;
}

bool Y4SoundsConvertOperation::removeConvertedSounds(const std::string& bundleFolder) {
    const std::string sounds = soundResourcesPath();
    std::error_code ec;
    if (soundsConvertEntryKind(sounds) != fs::file_type::directory)
        return true; // no folder of sounds (a link is not followed): nothing of the app's to remove
    bool removed = true;
    const std::string source = pf::joinPath(pf::Sandbox::bundlePath(), bundleFolder);
    for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() != ".m4a")
            continue;
        // The app writes regular files only: a folder, FIFO or link of that name is the user's and stays.
        const fs::path wav = fs::path(sounds) / (it->path().stem().string() + ".wav");
        if (soundsConvertEntryKind(wav) != fs::file_type::regular)
            continue;
        std::error_code failed;
        fs::remove(wav, failed);
        removed = removed && !failed;
    }
    if (ec)
        return false;
    fs::remove(sounds, ec); // only when empty
    return removed;
}

bool Y4SoundsConvertOperation::executeTask() {
    return convertCompressedSoundsToWAVE("SoundsM4A");
}

bool Y4SoundsConvertOperation::convertCompressedSoundsToWAVE(const std::string& bundleFolder) {
    return convertCompressedSoundsToWAVEAndAppend(bundleFolder, false);
}

bool Y4SoundsConvertOperation::convertCompressedSoundsToWAVEAndAppend(const std::string& bundleFolder, bool append) {
    const std::string tmp = pf::joinPath(pf::Sandbox::tmpPath(), "tmpSoundConvert");
    std::vector<std::string> files;
    std::error_code ec;
    const std::string source = pf::joinPath(pf::Sandbox::bundlePath(), bundleFolder);
    for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".m4a")
            files.push_back(it->path().string());
    std::sort(files.begin(), files.end());
    fs::create_directory(tmp, ec);
    if (!pf::isDirectory(tmp))
        return false;
    const std::size_t n = files.size();
    std::set<std::string> results;
    for (const std::string& file : files)
        results.insert(pf::deletingPathExtension(pf::lastPathComponent(file)) + ".wav");
    // WAV files of this bundle's sounds left by an interrupted run are whole (the converter renames
    // only finished files into place) and count as converted; anything else there (a killed
    // conversion's partial file, a sound the bundle no longer has) would be moved with the folder.
    for (fs::directory_iterator it(tmp, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ignored;
        if (!results.count(it->path().filename().string()) ||
            it->symlink_status(ignored).type() != fs::file_type::regular)
            fs::remove_all(it->path(), ignored);
    }
    // A conversion that fails or is called off (the first start failed elsewhere, as on a full disk)
    // takes what it converted with it; only a killed run leaves its whole files for the next start.
    const auto giveUp = [&tmp] {
        std::error_code ignored;
        fs::remove_all(tmp, ignored);
        return false;
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (isCancelled())
            return giveUp();
        const std::string dest = pf::joinPath(tmp, pf::deletingPathExtension(pf::lastPathComponent(files[i])) + ".wav");
        // The converter renames its result into place only when whole, so a file found here is complete.
        if (!pf::fileExists(dest) && !ConvertAudioUtils::ConvertToWAVOutputPath(files[i], dest))
            return giveUp();
        updateProgress(static_cast<float>(i) / static_cast<float>(n));
    }
    std::string problem;
    const bool moved = append ? Y4StorageUtil::moveAndReplaceFromTo(tmp, soundResourcesPath())
                              : moveFileToPath(tmp, soundResourcesPath(), &problem);
    if (moved)
        Y4Utils::addSkipBackupAttributeToItemAtPath(soundResourcesPath());
    else if (!problem.empty())
        setFailureReason("Corvo could not put its sounds in place: " + problem + " and start Corvo again.");
    return moved;
}
