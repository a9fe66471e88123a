#pragma once
// Clears what the server configuration client cached when the app's bundle version changes: the grid
// and the news become due, "Grid2.json" goes and the video gallery's index is prepared anew; the version
// is then noted in "bversion.txt" in the documents folder. Class operations; main thread.
#include <string>

class Y4AppsGridVersionCheck {
public:
    static constexpr const char* kVersionFileName = "bversion.txt";

    // Makes the grid and the news due at their next check.
    static void pushForceGridNewsRefresh();
    static void deleteGridFile();
    // True when the version had changed (or was never noted) and the caches were cleared.
    static bool cleanAppIfAppVersionChanged();
    static std::string versionFilePath();
};
