/*
 * Chooses the folder that holds prepared assets and merges folder trees by renaming entries one at
 * a time. One flag decides both where a name resolves and where the migration puts it, so the two
 * agree. The merge recurses into real folders and works on entries directly otherwise.
 */
#include "Classes/Engine/Y4StorageUtil.h"

#include <filesystem>
#include <vector>

#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace fs = std::filesystem;

bool Y4StorageUtil::isDoNotBackupFlagSupported() {
    static const bool supported = true;
    return supported;
}

std::string Y4StorageUtil::storegePath(const std::string& name) {
    return isDoNotBackupFlagSupported() ? Y4Utils::documentsPath(name) : Y4Utils::cachesPath(name);
}

void Y4StorageUtil::migrateToCachesOrDocs(const std::string& name) {
    if (isDoNotBackupFlagSupported())
        Y4Utils::migrateToDocumentsAndFlagDoNotBackup(name);
    else
        Y4Utils::migrateToCachesAndFlagDoNotBackup(name);
}

bool Y4StorageUtil::moveAndReplaceFromTo(const std::string& source, const std::string& destination) {
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    // The listing is taken whole before anything moves, because renaming entries out of a folder
    // during iteration may upset the iterator. A missing source fails here.
    for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
    if (ec)
        return false;
    for (const auto& entry : entries) {
        const fs::path to = fs::path(destination) / entry.path().filename();
        std::error_code probe; // "not found" is an answer here, not a failure
        // A link is moved as it is, never followed.
        if (entry.is_directory(probe) && !entry.is_symlink(probe)) {
            if (!moveAndReplaceFromTo(entry.path().string(), to.string()))
                return false;
            continue;
        }
        // The link's own status is asked, so a dangling link at the target also counts as present
        // and is removed.
        if (fs::exists(fs::symlink_status(to, probe))) {
            fs::remove_all(to, ec);
            if (ec)
                return false;
        }
        // Created just before a move, so an empty source folder gets no counterpart.
        fs::create_directories(destination, ec);
        if (ec)
            return false;
        fs::rename(entry.path(), to, ec);
        if (ec)
            return false;
    }
    return true;
}
