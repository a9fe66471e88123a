// A zip archive through the extractor the templates, galleries and news use: its entries listed, checked
// and unpacked into a destination folder, and its completion delivered on the main run loop. The
// extraction runs here on the main thread rather than the app's thread of its own: a thread an input
// costs the sanitizers' set-up and tear-down of its stacks, and at the app's low priority it waits
// behind every other process of a busy machine; what it does with the bytes is the same.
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
    extract->extractFileInBackground();
    while (pf::RunLoop::main().runOnce() > 0) {
    }
    if (!done)
        __builtin_trap(); // an extraction that does not report its end is a fault of its own
    extract.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return 0;
}
