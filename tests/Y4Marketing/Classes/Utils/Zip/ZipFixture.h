#pragma once
// Builds zip archives for the extraction tests with minizip, including hostile ones (names that
// leave the folder, symbolic links) that no ordinary tool would write.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <zip.h>

namespace corvo::test {

struct ZipFixtureEntry {
    std::string name;
    std::string data;
    bool symlink = false;    // stored with Unix symbolic-link attributes; data is the link target
    std::uint64_t zeros = 0; // this many zero bytes after data (a bomb's payload, deflated to little)
};

inline bool writeZipFixture(const std::string &path, const std::vector<ZipFixtureEntry> &entries) {
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zf)
        return false;
    bool ok = true;
    // One buffer for all entries: a fresh megabyte per entry makes a crowded archive take minutes
    // under the sanitizers.
    const std::vector<char> zeros(1 << 20, 0);
    for (const auto &e : entries) {
        zip_fileinfo info{};
        const unsigned long mode =
            e.symlink ? (S_IFLNK | 0777) : (e.name.back() == '/' ? S_IFDIR | 0755 : S_IFREG | 0644);
        info.external_fa = mode << 16;
        const uLong versionMadeBy = (3u << 8) | 20u; // Unix host
        ok = ok && zipOpenNewFileInZip4_64(zf, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                           Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                           nullptr, 0, versionMadeBy, 0, 0) == ZIP_OK;
        if (ok && !e.data.empty())
            ok = zipWriteInFileInZip(zf, e.data.data(), static_cast<unsigned>(e.data.size())) == ZIP_OK;
        for (std::uint64_t left = e.zeros; ok && left > 0;) {
            const auto n = static_cast<unsigned>(std::min<std::uint64_t>(left, zeros.size()));
            ok = zipWriteInFileInZip(zf, zeros.data(), n) == ZIP_OK;
            left -= n;
        }
        ok = zipCloseFileInZip(zf) == ZIP_OK && ok;
    }
    return zipClose(zf, nullptr) == ZIP_OK && ok;
}

} // namespace corvo::test
