#pragma once
// Safe landing of archive entries below a destination folder, shared by the zip and 7z extractors.
// An entry is accepted only when its name stays inside the folder (relative, no ".." part) and the
// folders on its way are real folders, never symbolic links, so an archive can neither write nor
// delete anything outside the destination. Files are written under a hidden temporary name beside
// their target and renamed into place only when whole: an interrupted extraction never leaves a
// file that looks complete. Plain functions and a value type, usable on any thread.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class Y4ExtractTarget {
public:
    // What pf::joinRelativeName takes (relative, no ".." part, no NUL, bounded), with "\" also counted
    // as a separator for this check.
    static bool isSafeEntryName(std::string_view name);
    // Why an entry's name is not taken, in words for the log (the name shown cut short); none when it is.
    static std::optional<std::string> entryNameProblem(std::string_view name);
    // Whether the name holds nothing but "." and empty parts ("./"): as archive tools do, a folder entry
    // so named stands for the destination itself and is skipped.
    static bool namesNoEntry(std::string_view name);
    // Creates the folders of the relative path below root: all but the last component, or all of
    // them when includeLast. Refuses (false) to pass through a symbolic link or anything that is
    // not a folder; root itself must exist and may be a link.
    static bool createFoldersBelow(const std::string& root, std::string_view relative, bool includeLast);
};

// One output file in the making. Not copyable; an uncommitted file is removed on destruction.
class Y4PartialFile {
public:
    enum class CommitResult { Ok, CannotReplace, CannotRename, WriteFailed };

    Y4PartialFile() = default;
    ~Y4PartialFile();
    Y4PartialFile(const Y4PartialFile&) = delete;
    Y4PartialFile& operator=(const Y4PartialFile&) = delete;

    // Creates the temporary file in the target's folder (which must exist); false on failure.
    bool open(const std::string& target);
    // Appends exactly size bytes; false on a write failure (disk full...).
    bool write(const void* data, std::size_t size);
    // Closes the temporary and renames it over the target. Whatever stands at the target (a file, a
    // link, a folder) is replaced; the old file stays until the new one is whole.
    CommitResult commit();
    // Removes the temporary; the target is untouched.
    void discard();

    bool isOpen() const { return m_fd >= 0; }
    const std::string& target() const { return m_target; }

private:
    int m_fd = -1;
    std::string m_target;
    std::string m_tmp;
};
