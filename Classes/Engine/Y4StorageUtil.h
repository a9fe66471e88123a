#pragma once
// Where the character engine's prepared assets live (the documents folder: WAV sounds, unpacked
// frame folders and their copies), moving a folder there from the caches folder, and merging
// one folder tree into another. Class operations only; any thread.
#include <string>

class Y4StorageUtil {
public:
    // Whether the do-not-back-up flag can be used (computed once; always YES here).
    static bool isDoNotBackupFlagSupported();
    // The name under the storage folder; an empty name gives the folder itself.
    static std::string storegePath(const std::string& name = {});
    // Moves caches/<name> to documents/<name> and flags it do-not-back-up.
    static void migrateToCachesOrDocs(const std::string& name);
    // Merges source into destination: files replace destination files of the same name, folders
    // are merged entry by entry. False at the first failure (entries merged before it stay moved).
    static bool moveAndReplaceFromTo(const std::string& source, const std::string& destination);
};
