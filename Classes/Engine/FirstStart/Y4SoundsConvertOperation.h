#pragma once
// First-start task: converts every "m4a" sound of a bundle folder to WAV into the storage
// folder's "Sounds". Files are converted into a temporary folder whose files go into "Sounds" (beside
// whatever else the user keeps there) only when every file converted, so a failed run never leaves a
// "Sounds" folder a later start takes as done.
// Runs on its own thread (Y4Operation).
#include <string>

#include "Classes/Engine/FirstStart/Y4Operation.h"

class Y4SoundsConvertOperation : public Y4Operation {
public:
    using Y4Operation::Y4Operation;

    static std::string soundResourcesFileName(); // "Sounds"
    static std::string soundResourcesPath();     // "Sounds" under the storage folder
    // The extractor's move: nothing of the user's is removed (what stands in the way is set aside).
    static bool moveFileToPath(const std::string& source, const std::string& destination,
                               std::string* problem = nullptr);
    // Whether "Sounds" is a folder holding a WAV file for every sound of the bundle folder: a folder
    // that lacks some (emptied, or made by hand) still needs the conversion, and so does one where a
    // link, folder or FIFO stands in a sound's place (a link is not followed).
    static bool hasConvertedSounds(const std::string& bundleFolder = "SoundsM4A");
    // Removes the WAV files of the bundle folder's sounds from "Sounds" (regular files only), and the
    // folder when that leaves it empty; anything else there, a folder or link named like a sound too,
    // is not the app's to remove. False when a WAV file of the app's stays.
    static bool removeConvertedSounds(const std::string& bundleFolder = "SoundsM4A");

    bool convertCompressedSoundsToWAVE(const std::string& bundleFolder);
    bool convertCompressedSoundsToWAVEAndAppend(const std::string& bundleFolder, bool append);

protected:
    bool executeTask() override;
};
