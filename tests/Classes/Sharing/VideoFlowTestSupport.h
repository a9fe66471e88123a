#pragma once
// A short real recording for the video flows' tests, and a feedback that records how a step ended.
#include <any>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "Classes/Engine/Recording/RecordingTestSupport.h"
#include "Platform/Core/RunLoop.h"
#include "Y4Marketing/Classes/Utils/task/Y4BlockProgressTaskFeedback.h"
#include "support/SlowBuild.h"

namespace sharingtest {

struct FeedbackLog {
    std::vector<std::string> calls;
    std::any result;
    std::optional<pf::Error> error;
    std::vector<float> progress;
    bool ended() const {
        for (const auto& c : calls)
            if (c == "finish" || c == "cancel" || c == "error")
                return true;
        return false;
    }
};

inline std::shared_ptr<Y4BlockProgressTaskFeedback> recordInto(FeedbackLog& log) {
    return std::make_shared<Y4BlockProgressTaskFeedback>([&log] { log.calls.push_back("start"); },
                                                         [&log](float p) { log.progress.push_back(p); },
                                                         [&log] { log.calls.push_back("cancel"); },
                                                         [&log](const std::any& r) {
                                                             log.calls.push_back("finish");
                                                             log.result = r;
                                                         },
                                                         [&log](const pf::Error& e) {
                                                             log.calls.push_back("error");
                                                             log.error = e;
                                                         });
}

class VideoFlowFixture : public rectest::RecordingFixture {
protected:
    // Two seconds of a red and a blue picture with a tone.
    std::shared_ptr<AnimRecording> record() {
        const std::string red = writeImage("anim/red/f0.jpg", pf::Color::rgb(230, 20, 20));
        const std::string blue = writeImage("anim/blue/f0.jpg", pf::Color::rgb(20, 20, 230));
        auto rec = AnimRecording::sharedRecording();
        rec->setRecordingTransform(1);
        rec->startRecording();
        for (int i = 0; i < 20; ++i) {
            rec->addImage(i < 10 ? red : blue);
            const auto sound = rectest::tone(rectest::kTick, 440, 8000, std::size_t(i * rectest::kTick));
            rec->addAudioNumOfFrames(sound.data(), rectest::kTick);
            runFor(0.1);
        }
        rec->stopRecording();
        return rec;
    }
    // Serves the worker's reports until the step has ended (virtual time moves for the 0.3 s wait).
    // The bound is real time, scaled for a slow build.
    void runUntilEnded(FeedbackLog& log) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30) * corvo::test::kSlowBuildFactor;
        while (!log.ended() && std::chrono::steady_clock::now() < giveUp) {
            pf::RunLoop::main().runUntil([&] { return log.ended(); }, 0.05);
            runFor(0.1);
        }
        ASSERT_TRUE(log.ended());
    }
};

} // namespace sharingtest
