#pragma once
// Files the targets hand to the readers under test: written plainly (no sync; an input lives for one run).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "Platform/Core/Sandbox.h"

namespace corvo::fuzz {

inline bool writeInputFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

// A folder of the sandbox's temporary folder for one input's files, empty.
inline std::string freshInputFolder(const std::string& name) {
    std::error_code ec;
    const auto dir = std::filesystem::path(pf::Sandbox::tmpPath()) / ("fuzz-" + name);
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    return dir.string();
}

} // namespace corvo::fuzz
