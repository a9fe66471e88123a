// A property list or defaults file as the app reads it at start: the user-defaults store (with its
// recovery of a damaged file), the bundle's Info.plist, and the reader's own salvage of a dictionary.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "FuzzEntries.h"
#include "FuzzFiles.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/UserDefaults.h"

int corvoFuzzPlist(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (const auto plist = pf::PropertyList::fromXml(text)) {
        // What reads in writes out and reads back the same.
        if (!pf::PropertyList::unwritableText(*plist) &&
            pf::PropertyList::depthOf(*plist) <= pf::PropertyList::kMaxDepth)
            (void)pf::PropertyList::fromXml(pf::PropertyList::toXml(*plist));
    }
    (void)pf::PropertyList::salvageDictionary(text);

    auto& defaults = pf::UserDefaults::standard();
    const std::string store = defaults.filePath();
    if (corvo::fuzz::writeInputFile(store, data, size)) {
        defaults.reload();
        (void)defaults.stringForKey("a");
        (void)defaults.integerForKey("a");
        (void)defaults.doubleForKey("a");
        (void)defaults.boolForKey("a");
        (void)defaults.dateForKey("a");
        (void)defaults.arrayForKey("a");
        (void)defaults.dictionaryForKey("a");
        (void)defaults.recoveredFromDamage();
    }
    // A bundle of the input's own, never the one the process was given.
    const std::string bundle = pf::Sandbox::bundlePath();
    const std::string folder = corvo::fuzz::freshInputFolder("bundle");
    pf::Sandbox::setBundlePath(folder);
    if (corvo::fuzz::writeInputFile(folder + "/Info.plist", data, size))
        (void)pf::Sandbox::infoDictionary();
    pf::Sandbox::setBundlePath(bundle);

    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(store).parent_path(), ec);
    std::filesystem::remove_all(folder, ec);
    defaults.reload();
    return 0;
}
