#pragma once
// Short sound effects, as the tablet's system sounds are played: a sound file heard once through
// the app's audio output beside whatever else plays (a headless run writes it into the speaker
// file). Fire and forget: each sound keeps its own output queue until it has played out, then lets
// it go on the main thread. Main thread.
#include <string>

namespace pf {

class SystemSound {
public:
    // Plays the file once at the output's rate; false when it cannot be read or played.
    static bool playFile(const std::string& path);
    // Sounds that have not yet played out.
    static int playingCount();
    // Stops every sound at once (tests, the end of a run).
    static void stopAll();
};

} // namespace pf
