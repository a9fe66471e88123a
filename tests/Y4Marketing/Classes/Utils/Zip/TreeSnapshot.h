#pragma once
// A comparable picture of a folder tree (folders, links with their targets, files with their
// content), so a test can show that nothing outside an extraction's target changed.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace corvo::test {

inline std::map<std::string, std::string> snapshotTree(const std::string &root, const std::string &skip = {}) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string rel = fs::relative(it->path(), root).string();
        if (!skip.empty() && (rel == skip || rel.rfind(skip + "/", 0) == 0)) {
            if (it->is_directory() && !it->is_symlink())
                it.disable_recursion_pending();
            continue;
        }
        if (it->is_symlink()) {
            out[rel] = "L:" + fs::read_symlink(it->path()).string();
        } else if (it->is_directory()) {
            out[rel] = "D";
        } else {
            std::ifstream in(it->path(), std::ios::binary);
            std::ostringstream ss;
            ss << in.rdbuf();
            out[rel] = "F:" + ss.str();
        }
    }
    return out;
}

inline std::string readWholeFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void writeWholeFile(const std::string &path, const std::string &data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

} // namespace corvo::test
