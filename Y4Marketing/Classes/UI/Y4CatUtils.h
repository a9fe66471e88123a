#pragma once
// Screen and storage facts for the app's screens: the real screen width and height (the shorter
// and the longer side of the main screen, whatever the orientation) and what the documents
// folder contributes to the device backup. Class operations; main thread.
#include <cstdint>
#include <string>

class Y4CatUtils {
public:
    static double realScreenWidth();
    static double realScreenHeight();
    // Bytes at the path that go into the backup: the item's own size and, for a folder, its
    // entries', except what is excluded from backup and any "Y4AppLogs" folder. The level is only
    // handed down. Counted in 64 bits so that folders over 2 GB keep their size.
    static std::int64_t getiCloudDocumentsFolderSizeForPathAtLevel(const std::string& path, std::int32_t level);
    // The documents folder's backed-up size as text, digits grouped by three with "." whatever
    // the locale (1234567 -> "1.234.567").
    static std::string getiCloudDocumentsFolderSize();
    static std::string formatGroupedNumber(std::int64_t value);
};
