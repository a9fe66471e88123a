#pragma once
// The build's bundle for the first-start benchmarks, and the reference the bundle was before: its
// tablet frames packed as one solid LZMA2 block by libarchive's 7z writer at level 3 (made once,
// kept in the build folder).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include <archive.h>
#include <archive_entry.h>

#include "Platform/Core/Sandbox.h"

namespace corvo::bench {

// A folder of this process's own under the temporary folder, removed at exit: two copies of a
// benchmark may run at once.
inline std::filesystem::path benchRoot(const std::string& name) {
    static const std::filesystem::path base = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvo-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::perror("cannot make a temporary folder");
            std::exit(1);
        }
        static std::string made;
        made = pattern;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(made, ec);
        });
        return std::filesystem::path(pattern);
    }();
    return base / name;
}

// What is made once and kept between runs (the repacked reference archive): in the build folder, beside
// the bundle it is made from and gone with the build, not left in the temporary folder.
inline std::filesystem::path benchCache() {
    return std::filesystem::path(pf::Sandbox::buildBundlePath()).parent_path() / "bench-cache";
}

inline const std::string& bundleTabletArchive() {
    static const std::string path = [] {
        const std::filesystem::path archive =
            std::filesystem::path(pf::Sandbox::buildBundlePath()) / "AnimationsCorvoIpad.7z";
        if (!std::filesystem::exists(archive)) {
            std::fprintf(stderr, "%s is missing: build the corvo_bundle target first\n", archive.c_str());
            std::exit(1);
        }
        return archive.string();
    }();
    return path;
}

inline const std::string& singleBlockTabletArchive() {
    namespace fs = std::filesystem;
    static const std::string path = [] {
        const fs::path root = benchCache();
        fs::create_directories(root);
        const fs::path out = root / ("single-" + std::to_string(fs::file_size(bundleTabletArchive())) + ".7z");
        if (fs::exists(out))
            return out.string();
        // Half a minute or more, once: said, so the benchmark is not taken for stuck.
        std::fprintf(stderr, "repacking the bundle's frame archive as one block (once, kept as %s) ...\n", out.c_str());
        archive* in = archive_read_new();
        archive_read_support_format_7zip(in);
        archive* a = archive_write_new();
        archive_write_set_format_7zip(a);
        archive_write_set_format_option(a, "7zip", "compression", "lzma2");
        archive_write_set_format_option(a, "7zip", "compression-level", "3");
        // Another copy may be making it too: each writes its own and the last rename wins.
        const std::string partial = out.string() + ".part" + std::to_string(::getpid());
        bool ok = archive_read_open_filename(in, bundleTabletArchive().c_str(), 1 << 16) == ARCHIVE_OK &&
                  archive_write_open_filename(a, partial.c_str()) == ARCHIVE_OK;
        archive_entry* entry = nullptr;
        std::string data;
        while (ok && archive_read_next_header(in, &entry) == ARCHIVE_OK) {
            data.resize(static_cast<std::size_t>(archive_entry_size(entry)));
            ok = data.empty() || archive_read_data(in, data.data(), data.size()) == la_ssize_t(data.size());
            ok = ok && archive_write_header(a, entry) == ARCHIVE_OK;
            ok = ok && (data.empty() || archive_write_data(a, data.data(), data.size()) == la_ssize_t(data.size()));
        }
        ok = archive_write_close(a) == ARCHIVE_OK && ok;
        archive_write_free(a);
        archive_read_free(in);
        if (!ok) {
            std::fprintf(stderr, "cannot repack the bundle's archive as one block\n");
            std::exit(1);
        }
        fs::rename(partial, out);
        return out.string();
    }();
    return path;
}

} // namespace corvo::bench
