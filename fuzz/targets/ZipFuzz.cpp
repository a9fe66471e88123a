// A zip archive through the extractor the templates, galleries and news use: unpacked on its own thread
// into a destination folder, its completion awaited on the main run loop (bounded in wall time).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "FuzzEntries.h"
#include "FuzzFiles.h"
#include "Platform/Core/RunLoop.h"
#include "Y4Marketing/Classes/Utils/Zip/Y4ExtractZip.h"

int corvoFuzzZip(const std::uint8_t* data, std::size_t size) {
    const std::string folder = corvo::fuzz::freshInputFolder("zip");
    const std::string archive = folder + "/in.zip";
    if (!corvo::fuzz::writeInputFile(archive, data, size))
        return 0;
    bool done = false;
    auto extract = Y4ExtractZip::initWithZIPPathWithDestPathWithCompletition(
        archive, folder + "/out", [&](const std::optional<pf::Error>&) { done = true; });
    extract->startExtracting();
    if (!pf::RunLoop::main().runUntil([&] { return done; }, 30))
        __builtin_trap(); // an extraction that never ends is a fault of its own
    while (pf::RunLoop::main().runOnce() > 0) {
    }
    extract.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return 0;
}
