#pragma once
// Packs files into one zip archive, "Archive.zip" in the documents folder. Class operations only;
// they run on the caller's thread and block it until the archive is written.
#include <string>
#include <vector>

class Y4CompressZip {
public:
    // Adds every file under its last path component, in order, and answers the archive's path.
    // The archive replaces an earlier one only when it is whole; on any failure (a file that cannot
    // be read, a full disk) nothing is replaced and the answer is empty.
    static std::string compressZipWithFiles(const std::vector<std::string> &files);
};
