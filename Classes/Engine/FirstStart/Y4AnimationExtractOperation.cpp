#include "Classes/Engine/FirstStart/Y4AnimationExtractOperation.h"

#include "Classes/Engine/Animation/SoundAnimation.h"
#include "Classes/Utils/LZMASDK/Util/7z/LZMAExtractor.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include <nlohmann/json.hpp>

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

std::string Y4AnimationExtractOperation::getAnimationsFileName() {
    return pf::Device::isPad() ? "AnimationsCorvoIpad.7z" : "AnimationsCorvo.7z";
}

std::string Y4AnimationExtractOperation::getExtractDestinationPath() {
    std::string folder = SoundAnimation::getAnimationsFolder();
    for (auto pos = folder.find("Low"); pos != std::string::npos; pos = folder.find("Low"))
        folder.erase(pos, 3);
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return pf::joinPath(SoundAnimation::animationsBundlePath(), folder);
}

bool Y4AnimationExtractOperation::executeTask() {
    return extractAnimationFrames();
}

bool Y4AnimationExtractOperation::extractAnimationFrames() {
    // The notification center belongs to the main thread, where the extractor's notices arrive
    // too; posting keeps the observer in place before the first notice and after the last.
    // The task's last owner may let it go on its worker thread: the main thread holds it by a
    // weak pointer.
    std::weak_ptr<Y4Operation> weak = weak_from_this();
    pf::RunLoop::main().post([weak] {
        auto self = std::static_pointer_cast<Y4AnimationExtractOperation>(weak.lock());
        if (!self)
            return;
        self->m_progressObserver = pf::NotificationCenter::defaultCenter().observe(
            LZMAExtractor::kProgressNotification, nullptr, [weak](const pf::Notification& n) {
                if (auto task = std::static_pointer_cast<Y4AnimationExtractOperation>(weak.lock()))
                    task->animationExtractProgress(n);
            });
    });
    const std::string archive = pf::joinPath(pf::Sandbox::bundlePath(), getAnimationsFileName());
    const std::string tmp = pf::joinPath(pf::Sandbox::tmpPath(), "Extract7z");
    const std::string dest = getExtractDestinationPath();
    // The frames go into a folder of the app's own, as the sounds do: a link in its place is replaced,
    // never written through (the bundle itself, where no folder was set, is only read).
    std::string problem;
    if (const std::string frames = SoundAnimation::animationsBundlePath();
        frames != pf::Sandbox::bundlePath() && !LZMAExtractor::makeFolderAt(frames, &problem)) {
        setFailureReason("Corvo could not put its animation frames in place: " + problem + " and start Corvo again.");
        cleanAfterConvert();
        return false;
    }
    // Said before anything is written: a disk that cannot take the frames gets none of them.
    const auto need = LZMAExtractor::unpackedSize(archive);
    if (const auto room = need ? tooLittleRoom(*need, {tmp, dest}) : std::nullopt) {
        setFailureReason(noRoomLine(dest, *need, *room));
        cleanAfterConvert();
        return false;
    }
    // Only the app's end stops the unpacking (before its next entry): when another task fails, the
    // frames are unpacked all the same and kept, so the next start need not unpack them again.
    const int r = LZMAExtractor::extract7zArchiveTmpDirPathFinalDirPathShouldCancel(archive, tmp, dest, endFlag());
    if (pf::fileExists(dest))
        Y4Utils::addSkipBackupAttributeToItemAtPath(dest);
    if (r != 0) {
        // The room may have gone while unpacking (another program wrote): say so when it did.
        const auto room = need ? tooLittleRoom(*need, {tmp, dest}) : std::nullopt;
        const std::string size = need ? " (" + pf::byteCountText(*need) + ")" : std::string();
        setFailureReason(room ? noRoomLine(dest, *need, *room)
                              : "Corvo could not unpack its animation frames" + size + " from " + archive + " into " +
                                    dest + ". Start Corvo again to retry.");
    }
    cleanAfterConvert();
    return r == 0;
}

std::string Y4AnimationExtractOperation::roomProblem() {
    const std::string archive = pf::joinPath(pf::Sandbox::bundlePath(), getAnimationsFileName());
    const std::string dest = getExtractDestinationPath();
    const auto need = LZMAExtractor::unpackedSize(archive);
    const auto room =
        need ? tooLittleRoom(*need, {pf::joinPath(pf::Sandbox::tmpPath(), "Extract7z"), dest}) : std::nullopt;
    return room ? noRoomLine(dest, *need, *room) : std::string();
}

std::optional<std::uint64_t> Y4AnimationExtractOperation::tooLittleRoom(std::uint64_t need,
                                                                        const std::vector<std::string>& places) {
    for (const std::string& place : places)
        if (const auto room = pf::availableBytes(place); room && *room < need + kRoomMargin)
            return room;
    return std::nullopt;
}

std::string Y4AnimationExtractOperation::noRoomLine(const std::string& dest, std::uint64_t need, std::uint64_t room) {
    return "Corvo cannot unpack its animation frames into " + dest + ": they need " +
           pf::byteCountText(need + kRoomMargin) + " of free space there and " + pf::byteCountText(room) +
           " are free. Make room and start Corvo again.";
}

void Y4AnimationExtractOperation::animationExtractProgress(const pf::Notification& notification) {
    const auto& info = notification.userInfo();
    auto it = info.find(LZMAExtractor::kProgressKey);
    if (it == info.end() || !it->is_number())
        return;
    // Notices can arrive on the main thread after the task ended; they no longer count.
    if (isExecuting())
        updateProgress(it->get<float>());
}

void Y4AnimationExtractOperation::cleanAfterConvert() {
    std::weak_ptr<Y4Operation> weak = weak_from_this();
    pf::RunLoop::main().post([weak] {
        if (auto self = std::static_pointer_cast<Y4AnimationExtractOperation>(weak.lock()))
            self->m_progressObserver.cancel();
    });
}
