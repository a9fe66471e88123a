#pragma once
// Builds 7z archives for the extraction tests with libarchive's 7z writer, including hostile ones
// (names that leave the folder, symbolic links) that no ordinary tool would write.
#include <string>
#include <vector>

#include <archive.h>
#include <archive_entry.h>

namespace corvo::test {

struct SevenZipFixtureEntry {
    enum Kind { File, Folder, Symlink };
    std::string name;
    std::string data; // a file's content, or a link's target
    Kind kind = File;
};

inline bool writeSevenZipFixture(const std::string &path, const std::vector<SevenZipFixtureEntry> &entries) {
    archive *a = archive_write_new();
    bool ok =
        archive_write_set_format_7zip(a) == ARCHIVE_OK && archive_write_open_filename(a, path.c_str()) == ARCHIVE_OK;
    for (const auto &e : entries) {
        if (!ok)
            break;
        archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_mtime(entry, 1500000000, 0);
        if (e.kind == SevenZipFixtureEntry::Folder) {
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, 0755);
        } else if (e.kind == SevenZipFixtureEntry::Symlink) {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_perm(entry, 0777);
            archive_entry_set_symlink(entry, e.data.c_str());
        } else {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0644);
            archive_entry_set_size(entry, static_cast<la_int64_t>(e.data.size()));
        }
        ok = archive_write_header(a, entry) == ARCHIVE_OK;
        if (ok && e.kind == SevenZipFixtureEntry::File && !e.data.empty())
            ok = archive_write_data(a, e.data.data(), e.data.size()) == static_cast<la_ssize_t>(e.data.size());
        archive_entry_free(entry);
    }
    ok = archive_write_close(a) == ARCHIVE_OK && ok;
    archive_write_free(a);
    return ok;
}

} // namespace corvo::test
