// A 7z archive through the project's own decoder: its header's unpacked size, one entry by name, and the
// whole archive into a temporary folder (work folder, then the final one), as the first start unpacks
// the frames. Everything it wrote goes before the next input.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "Classes/Utils/LZMASDK/Util/7z/LZMAExtractor.h"
#include "FuzzEntries.h"
#include "FuzzFiles.h"
#include "Platform/Core/RunLoop.h"

int corvoFuzzSevenzip(const std::uint8_t* data, std::size_t size) {
    const std::string folder = corvo::fuzz::freshInputFolder("7z");
    const std::string archive = folder + "/in.7z";
    if (!corvo::fuzz::writeInputFile(archive, data, size))
        return 0;
    (void)LZMAExtractor::unpackedSize(archive);
    (void)LZMAExtractor::extractArchiveEntryArchiveEntryOutPath(archive, "a", folder + "/entry");
    (void)LZMAExtractor::extract7zArchiveTmpDirPathFinalDirPath(archive, folder + "/work", folder + "/final");
    // The notices it posted to the main thread.
    while (pf::RunLoop::main().runOnce() > 0) {
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return 0;
}
