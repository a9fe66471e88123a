/*
 * Checks archive entry names, builds the folders they need and puts finished files in place. An
 * extractor first has the name judged, then calls createFoldersBelow for the parent folders, and
 * then opens a Y4PartialFile, writes to it and commits. The partial file owns its descriptor and
 * its temporary name until commit or discard clears them, and the destructor relies on that to
 * know what is left to clean up.
 */
#include "Y4Marketing/Classes/Utils/Zip/Y4ExtractTarget.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "Platform/Core/FileUtils.h"

bool Y4ExtractTarget::isSafeEntryName(std::string_view name) {
    // The join's own rule, once as written and once with "\" read as a separator too, as an archive
    // made on another system may mean it.
    std::string slashed(name);
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    return pf::isRelativeName(name) && pf::isRelativeName(slashed);
}

// Walks the parts between slashes: "./" splits into "." and an empty part and answers true, as
// does an empty name, while "./a" stops at "a" with false.
bool Y4ExtractTarget::namesNoEntry(std::string_view name) {
    for (std::size_t start = 0; start <= name.size();) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos)
            end = name.size();
        const std::string_view part = name.substr(start, end - start);
        if (!part.empty() && part != ".")
            return false;
        start = end + 1;
    }
    return true;
}

// The specific causes are tested first, the whole length and then each part's length; the last
// message covers every other refusal.
std::optional<std::string> Y4ExtractTarget::entryNameProblem(std::string_view name) {
    if (isSafeEntryName(name))
        return std::nullopt;
    std::string shown(name.substr(0, 120));
    // Control characters are masked so that a name cannot break up the log line.
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    if (name.size() > 120)
        shown += "...";
    if (name.size() > pf::kMaxRelativeNameBytes)
        return "entry name is longer than " + std::to_string(pf::kMaxRelativeNameBytes) + " bytes: " + shown;
    for (std::size_t start = 0; start < name.size();) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = name.size();
        if (end - start > pf::kMaxNameBytes)
            return "entry name has a part longer than " + std::to_string(pf::kMaxNameBytes) + " bytes: " + shown;
        start = end + 1;
    }
    return "entry name leaves the destination: " + shown;
}

// For "a/b/c.txt" without includeLast this makes a and a/b and stops at c.txt. A trailing slash
// counts as ending a component, so "a/b/" makes b in either mode. Folders already made stay when a
// later part is refused.
bool Y4ExtractTarget::createFoldersBelow(const std::string& root, std::string_view relative, bool includeLast) {
    std::string path = root;
    std::size_t start = 0;
    while (start < relative.size()) {
        std::size_t end = relative.find('/', start);
        const bool last = end == std::string_view::npos;
        if (last) {
            if (!includeLast)
                break;
            end = relative.size();
        }
        const std::string_view part = relative.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
            return false;
        path += '/';
        path += part;
        struct stat st {};
        // lstat does not follow links, so a symbolic link to a folder fails the S_ISDIR test below
        // instead of being walked through.
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT)
                return false;
            if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
                return false;
            // Another writer may have raced us to it: look again rather than trust EEXIST.
            if (::lstat(path.c_str(), &st) != 0)
                return false;
        }
        if (!S_ISDIR(st.st_mode))
            return false; // a symbolic link or a file stands in the way
    }
    return true;
}

Y4PartialFile::~Y4PartialFile() {
    discard();
}

bool Y4PartialFile::open(const std::string& target) {
    discard();
    m_target = target;
    const std::string folder = pf::deletingLastPathComponent(target);
    // The temporary sits in the target's own folder, so the rename in commit stays within one
    // directory. mkostemp replaces the X's in place, leaving the real name in m_tmp.
    m_tmp = (folder.empty() ? std::string(".") : folder) + "/.y4extract-XXXXXX";
    m_fd = ::mkostemp(m_tmp.data(), O_CLOEXEC);
    if (m_fd < 0) {
        m_tmp.clear();
        return false;
    }
    return true;
}

bool Y4PartialFile::write(const void* data, std::size_t size) {
    return m_fd >= 0 && pf::writeAll(m_fd, data, size);
}

Y4PartialFile::CommitResult Y4PartialFile::commit() {
    if (m_fd < 0)
        return CommitResult::WriteFailed;
    const int fd = m_fd;
    // The descriptor is given up before close, whose failure must not lead discard to close the
    // same number again. A failed close can report a late write error, so the file is not taken as
    // whole.
    m_fd = -1;
    if (::close(fd) != 0) {
        ::unlink(m_tmp.c_str());
        m_tmp.clear();
        return CommitResult::WriteFailed;
    }
    if (::rename(m_tmp.c_str(), m_target.c_str()) != 0) {
        // rename() replaces files and links but not a folder: remove what stands there and retry.
        struct stat st {};
        if (::lstat(m_target.c_str(), &st) == 0) {
            std::error_code ec;
            std::filesystem::remove_all(m_target, ec);
            if (ec) {
                ::unlink(m_tmp.c_str());
                m_tmp.clear();
                return CommitResult::CannotReplace;
            }
        }
        if (::rename(m_tmp.c_str(), m_target.c_str()) != 0) {
            ::unlink(m_tmp.c_str());
            m_tmp.clear();
            return CommitResult::CannotRename;
        }
    }
    // The temporary name no longer exists after the rename; clearing it leaves the destructor
    // nothing to unlink.
    m_tmp.clear();
    return CommitResult::Ok;
}

// Safe to repeat: each resource is released only if still held and is then marked as gone.
void Y4PartialFile::discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tmp.empty()) {
        ::unlink(m_tmp.c_str());
        m_tmp.clear();
    }
}
