#pragma once
// First-start task: unpacks the bundle's frame archive ("AnimationsCorvoIpad.7z" on a tablet, else
// "AnimationsCorvo.7z") into the device's full-size animations folder through the 7z extractor,
// which unpacks into a work folder and moves it into place only when complete. Runs on its own
// thread (Y4Operation); the extractor's progress notices arrive on the main thread. A disk without
// room for the frames fails the task before anything is written, with a line that says so.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Classes/Engine/FirstStart/Y4Operation.h"
#include "Platform/Core/Subscription.h"

namespace pf {
struct Notification;
}

class Y4AnimationExtractOperation : public Y4Operation {
public:
    using Y4Operation::Y4Operation;

    static std::string getAnimationsFileName();
    // The device's animations folder with "Low" taken out of its own name, so a phone without a
    // retina display unpacks into "AnimationsCorvo/".
    static std::string getExtractDestinationPath();

    // Room kept free beyond the frames themselves (folders, the rest of the first start).
    static constexpr std::uint64_t kRoomMargin = 4 * 1024 * 1024;
    // The free bytes of the first place that cannot take `need` bytes and the margin; none when
    // every place can (or cannot be asked).
    static std::optional<std::uint64_t> tooLittleRoom(std::uint64_t need, const std::vector<std::string>& places);
    static std::string noRoomLine(const std::string& dest, std::uint64_t need, std::uint64_t room);
    // The no-room line when the disk cannot take the device's frames, else empty: asked before the
    // first start writes anything of its own (sounds or frames).
    static std::string roomProblem();

    bool extractAnimationFrames();
    void animationExtractProgress(const pf::Notification& notification);
    void cleanAfterConvert();

protected:
    bool executeTask() override;

private:
    pf::Subscription m_progressObserver; // main thread
};
