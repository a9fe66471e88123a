#pragma once
// First-start task: unpacks the bundle's frame archive ("AnimationsCorvoIpad.7z" on a tablet, else
// "AnimationsCorvo.7z") into the device's full-size animations folder through the 7z extractor,
// which unpacks into a work folder and moves it into place only when complete. Runs on its own
// thread (Y4Operation); the extractor's progress notices arrive on the main thread.
#include <cstdint>
#include <string>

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

    bool extractAnimationFrames();
    void animationExtractProgress(const pf::Notification& notification);
    void cleanAfterConvert();

protected:
    bool executeTask() override;

private:
    pf::Subscription m_progressObserver; // main thread
};
