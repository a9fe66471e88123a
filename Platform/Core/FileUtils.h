#pragma once
// File helpers: whole-file reads and writes (writes go to a temporary file then rename, so a
// crash never leaves a half-written file), and the do-not-back-up flag (a user extended
// attribute on the file).
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace pf {

// Whole-file reads take what lies in the app's folders and the bundle, where anything may have been
// put: a pipe (a read that never ends), a device (/dev/zero, without end), a file of gigabytes. So a
// read opens without blocking, takes regular files only and at most maxBytes (a bound the caller
// gives, sized for what it expects to find: a settings file needs kilobytes). Anything else is
// refused as an unreadable file: none is answered, errno says why; *problem, when the caller asks for
// it, says why in words for the caller to report; else a refusal other than a missing file is logged
// in one line naming the file.
// A file the app keeps in its own folders under a name of its own is read with Links::Refuse: a link
// planted there would hand it another file's bytes.
constexpr std::size_t kDefaultReadLimit = 32 * 1024 * 1024;
enum class Links { Follow, Refuse };
std::optional<std::vector<std::uint8_t>> readFileBytes(const std::string& path,
                                                       std::size_t maxBytes = kDefaultReadLimit,
                                                       std::string* problem = nullptr, Links links = Links::Follow);
std::optional<std::string> readFileText(const std::string& path, std::size_t maxBytes = kDefaultReadLimit,
                                        std::string* problem = nullptr, Links links = Links::Follow);
// Opens a file to be read by the caller's own means (a decoder, an unpacker) under the same rules:
// the descriptor (close-on-exec, blocking again), or -1 with errno and *problem saying why, logged
// as above. *size (when given) is the file's size.
int openFileForReading(const std::string& path, std::size_t maxBytes, std::string* problem = nullptr,
                       std::uint64_t* size = nullptr, Links links = Links::Follow);
// Whether openFileForReading would take the file: for a library that opens the path itself (FFmpeg),
// so that a pipe, a device or an oversized file is refused before it can block or flood that reader.
bool fileIsReadable(const std::string& path, std::size_t maxBytes, std::string* problem = nullptr);
// Writes all of data at the descriptor's offset, retrying interrupted writes; false on any failure.
bool writeAll(int fd, const void* data, std::size_t size);
// Makes folder when it alone is missing (its parent is a folder), never a chain of folders up from
// the root, so a mistyped path is refused rather than built. Empty when the folder is there and can be
// written into; else why not, in words.
std::string makeOwnFolder(const std::string& folder);
// The folder that folder's making would lack (its parent, when neither exists); empty when folder is
// there or can be made. What makeOwnFolder refuses as a chain, asked without writing.
std::string missingParentFolder(const std::string& folder);
// Writes the whole file or nothing (a temporary beside it, renamed into place), readable by the
// user alone. Only a regular file is replaced: a name that is a folder, a device, a pipe or a link
// fails with errno saying so (EISDIR, EEXIST), as any other failure leaves errno set.
bool writeFileAtomically(const std::string& path, const void* data, std::size_t size);
bool writeFileAtomically(const std::string& path, const std::string& text);
bool writeFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes);
// The same with the new file's permission bits (e.g. 0644 for a file meant for others too).
bool writeFileAtomically(const std::string& path, const void* data, std::size_t size, unsigned mode);
// Whether a write waits for the disk before it replaces the file. Synced survives a power cut with the
// new content; Unsynced still replaces whole (a reader sees the old file or the new one) but after a
// power cut may find the old content, or none: for state written often that can be rebuilt or lost
// (an analytics queue saved after each event), where a sync costs a disk round trip each time.
enum class Durability { Synced, Unsynced };
bool writeFileAtomically(const std::string& path, const void* data, std::size_t size, unsigned mode,
                         Durability durability);
// Overwrites the file where it lies (made when missing, for the user alone), with no temporary and no
// rename: a crash mid-write can leave old and new bytes mixed, so it is for small state that is
// rebuilt when unreadable. Replacing a file frees the old one's blocks on every write; this keeps them.
// Only a regular file of one name is written: not a link, and not a file with a second (hard) link.
bool writeFileInPlace(const std::string& path, const void* data, std::size_t size);
// Opens (or makes) a file to write in place by the caller's own means, under writeFileInPlace's rules:
// the descriptor (close-on-exec, flags such as O_APPEND added), or -1 with errno EEXIST for what is
// refused. *size (when given) is the file's size before.
int openFileInPlace(const std::string& path, int flags, std::uint64_t* size = nullptr);
// The same file emptied, as a stream to write from its start (for writers that seek back into what they wrote);
// nullptr with errno set.
std::FILE* openStreamInPlace(const std::string& path);
// A name that opens again the very file fd is open on, whatever the file's own name leads to by then: for a
// library that opens by name only, given a file the app made as its own.
std::string reopeningPath(int fd);
// Whether a write may put a file at path: nothing is there, or a regular file is. Else errno says
// why not (EISDIR, or EEXIST for a device, a pipe, a socket or a link).
bool isReplaceableFile(const std::string& path);
// The name a write of path goes under before its rename: "<path>.tmp<pid>-<start>-<n>", the process
// id and its start time naming this run, n counting its writes.
std::string temporaryPathFor(const std::string& path);
// Removes the temporaries writeFileAtomically leaves in a folder when its run was killed mid-write:
// those of a process no longer running, or whose id a later process took, and those of the older
// naming without a start ("<name>.tmp<pid>-<n>"); gives how many went. Files of other naming, and
// those of runs still going, are left alone. With a name, only the temporaries of that file go.
int removeStaleTemporaries(const std::string& folder, const std::string& name = {});
// The same in folder and every folder inside it (no link followed), for the naming with a start alone
// and files of the user's own: what a start clears of the killed runs' writes in the app's folders, where
// a file of any other name may be the user's. Looks at maxEntries entries at most.
int removeStaleTemporariesUnder(const std::string& folder, std::size_t maxEntries);
bool fileExists(const std::string& path);
// The regular files of a folder (links followed) as full paths, in the folder's own order. A folder
// that cannot be read answers nothing and sets ec. Cheaper than a directory iterator where a launch
// lists hundreds of frames.
std::vector<std::string> regularFilesIn(const std::string& folder, std::error_code& ec);
bool isDirectory(const std::string& path);
// Makes the folder and any missing parents, each new one for the user alone (0700) whatever the
// process's umask; folders already there keep their bits.
bool createDirectories(const std::string& path);
// Why the folder at path could not be made or entered (errno error from the attempt), in words that name
// what is in the way: "it is a pipe, not a folder" for path itself, "/h/Pictures is a file, not a folder"
// for a folder on the way; else the system's reason.
std::string folderProblem(const std::string& path, int error);
bool removeAll(const std::string& path);
// Moves a file or a folder: a rename, or across file systems a copy (links copied as links) and then
// the source's removal; a failed copy leaves nothing of itself at destination.
bool moveItem(const std::string& from, const std::string& to);
// Puts a folder unpacked aside (staging) in the place of folder, whole: the old one is moved to
// retired first and put back when the swap fails, so a reader sees the old tree or the new one,
// never half of either. False when the swap failed; staging is then left for the caller.
bool swapInFolder(const std::string& staging, const std::string& folder, const std::string& retired);
// joinPath puts together paths the program itself names. Text from outside (a server's answer, a
// downloaded archive, a file's content) becomes part of a path only through joinName or
// joinRelativeName, which check that it names something inside folder and answer nothing otherwise.
std::string joinPath(const std::string& a, const std::string& b);
// The longest name from outside for one folder entry: below the file systems' NAME_MAX (255) by room
// for the temporary suffix a whole-file write adds; and the longest relative path made of such names.
constexpr std::size_t kMaxNameBytes = 200;
constexpr std::size_t kMaxRelativeNameBytes = 1024;
// Whether name is one entry of a folder: not empty, not "." or "..", no "/" and no NUL, at most
// kMaxNameBytes. Any other byte is part of the name ("-x" is a name, not an option).
bool isPlainName(std::string_view name);
// Whether relative names something below a folder: not empty, not absolute, no NUL, at most
// kMaxRelativeNameBytes, and each of its parts between "/" a plain name; empty and "." parts add
// nothing ("a//b/./c", "dir/" are taken).
bool isRelativeName(std::string_view relative);
// folder/name for a plain name; nothing otherwise (and the refusal is the caller's to report).
std::optional<std::string> joinName(const std::string& folder, std::string_view name);
// folder/relative for a relative name (its empty and "." parts dropped); nothing otherwise.
std::optional<std::string> joinRelativeName(const std::string& folder, std::string_view relative);
// Removes folder/name when name is a plain name and it is a regular file there (not a link, not a
// folder): for a kept file found damaged, whose name came from outside. False when nothing went.
bool removeFileIn(const std::string& folder, std::string_view name);
std::string lastPathComponent(const std::string& path);
std::string deletingLastPathComponent(const std::string& path);
std::string pathExtension(const std::string& path);
std::string deletingPathExtension(const std::string& path);

bool setExcludedFromBackup(const std::string& path, bool excluded);
bool isExcludedFromBackup(const std::string& path);

// Bytes an unprivileged write may still put on the file system that holds path (or would hold it:
// the nearest existing folder above is asked); none when it cannot be told.
std::optional<std::uint64_t> availableBytes(const std::string& path);
// "58 MB", "730 KB", "12 bytes": a size as a user reads it (1 MB = 1024 * 1024 bytes).
std::string byteCountText(std::uint64_t bytes);

} // namespace pf
