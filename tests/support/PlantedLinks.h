#pragma once
// What another local user can do in a folder open to them: put links, before a write comes, at the names
// this process's next writes of a file go under (their temporaries: the process id, its start and a small
// count are all known from outside).
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Core/FileUtils.h"

namespace corvo::test {

// Links to target at the names of the next count temporaries of path; the links' paths.
inline std::vector<std::string> plantLinksAtNextTemporaries(const std::string& path, const std::string& target,
                                                            int count = 8) {
    const std::string seen = pf::temporaryPathFor(path);
    const auto dash = seen.rfind('-');
    const unsigned long last = std::stoul(seen.substr(dash + 1));
    std::vector<std::string> links;
    for (int i = 1; i <= count; ++i) {
        links.push_back(seen.substr(0, dash + 1) + std::to_string(last + i));
        std::filesystem::create_symlink(target, links.back());
    }
    return links;
}

} // namespace corvo::test
