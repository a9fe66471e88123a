#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVAST2Parser.h"

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Sandbox.h"
#include "Y4Ads/Classes/RichMedia/Y4QXLogger.h"

// Read on each use rather than kept: the check is rare (off in the shipped set-up) and the bundle a
// run reads can be changed by its set-up.
std::vector<std::uint8_t> vastSchemaData() {
    const std::string path = pf::Sandbox::pathForResource("vast_2.0.1", "xsd");
    // The published schema is 27 KB.
    constexpr std::size_t kMaxSchemaBytes = 256 * 1024;
    auto bytes = path.empty() ? std::nullopt : pf::readFileBytes(path, kMaxSchemaBytes);
    if (!bytes) {
        Y4QXLogger::errorWithMessage("VAST - XML Util", "The bundle holds no vast_2.0.1.xsd");
        return {};
    }
    return *bytes;
}
