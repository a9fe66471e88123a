/*
 * Plays short sound files, each decoded whole and played through an output queue of its own.
 * playFile primes the buffers and starts the queue, which then calls fill until the samples run
 * out; the running listener posts the release to the main run loop. The list of plays has no lock,
 * so calls belong on the main thread.
 */
#include "Platform/Audio/SystemSound.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/AudioQueue.h"
#include "Platform/Core/RunLoop.h"

namespace pf {
namespace {

constexpr int kSystemSoundRate = 22050;
constexpr std::uint32_t kSystemSoundBufferFrames = 1024;

struct SystemSoundPlay {
    std::vector<std::int16_t> samples;
    std::size_t position = 0; // queue thread only once started
    std::atomic<bool> done{false};
    // Declared last and so destroyed first: a callback still in progress finds the samples and the
    // flag intact.
    std::unique_ptr<AudioOutputQueue> queue;

    static void fill(void* user, AudioOutputQueue* q, AudioQueueBuffer* b) {
        static_cast<SystemSoundPlay*>(user)->fillOne(q, b);
    }
    static void running(void* user, AudioOutputQueue* q) {
        auto* self = static_cast<SystemSoundPlay*>(user);
        // Starts at 1, so a query that leaves it unset does not count as a stop.
        std::uint32_t isRunning = 1;
        q->getIsRunning(isRunning);
        // The exchange lets only one caller post the release. It is posted because destroying the
        // queue inside its own callback would wait for that callback.
        if (!isRunning && !self->done.exchange(true))
            RunLoop::main().post([self] { releasePlay(self); });
    }
    void fillOne(AudioOutputQueue* q, AudioQueueBuffer* b) {
        // 2500 samples go out as 1024, 1024 and 452; the next call gets 0 and ends the queue.
        const std::size_t n = std::min<std::size_t>(kSystemSoundBufferFrames, samples.size() - position);
        if (n == 0) {
            q->stop(false); // the enqueued sound plays out first
            return;
        }
        std::memcpy(b->mAudioData, samples.data() + position, n * sizeof(std::int16_t));
        b->mAudioDataByteSize = static_cast<std::uint32_t>(n * sizeof(std::int16_t));
        position += n;
        q->enqueueBuffer(b);
    }
    static void releasePlay(SystemSoundPlay* play);
};

std::vector<std::unique_ptr<SystemSoundPlay>>& systemSoundPlays() {
    static std::vector<std::unique_ptr<SystemSoundPlay>> plays;
    return plays;
}

void SystemSoundPlay::releasePlay(SystemSoundPlay* play) {
    auto& plays = systemSoundPlays();
    // The pointer is only compared, so a play that stopAll has already removed is not
    // dereferenced.
    auto it = std::find_if(plays.begin(), plays.end(), [play](const auto& p) { return p.get() == play; });
    if (it != plays.end())
        plays.erase(it); // destroying the queue waits for a callback in progress
}

} // namespace

bool SystemSound::playFile(const std::string& path) {
    auto play = std::make_unique<SystemSoundPlay>();
    int rate = 0;
    int channels = 0;
    if (decodeAudioFile(path, kSystemSoundRate, 1, play->samples, rate, channels) != kAudioNoError ||
        play->samples.empty())
        return false;
    if (AudioOutputQueue::create(AudioStreamDescription::linearPCM16(kSystemSoundRate, 1), &SystemSoundPlay::fill,
                                 play.get(), play->queue) != kAudioNoError)
        return false;
    play->queue->addRunningListener(&SystemSoundPlay::running, play.get());
    // The position test ends priming early for short sounds: 1500 samples fill two buffers, and
    // fillOne does not reach its stop call before the queue has started.
    for (int i = 0; i < 3 && play->position < play->samples.size(); ++i) {
        AudioQueueBuffer* buffer = nullptr;
        if (play->queue->allocateBuffer(kSystemSoundBufferFrames * sizeof(std::int16_t), &buffer) != kAudioNoError)
            return false;
        play->fillOne(play->queue.get(), buffer); // primed on this thread, before the queue runs
    }
    if (play->queue->start() != kAudioNoError)
        return false;
    systemSoundPlays().push_back(std::move(play));
    return true;
}

int SystemSound::playingCount() {
    return static_cast<int>(systemSoundPlays().size());
}

void SystemSound::stopAll() {
    auto plays = std::move(systemSoundPlays());
    systemSoundPlays().clear();
    for (auto& p : plays) {
        // Set before the stop, so that the running listener posts no release; the plays are
        // destroyed when the local list goes.
        p->done = true;
        p->queue->stop(true);
    }
}

} // namespace pf
