#pragma once
// The video unit's pictures and texts: images of the host's "PlumoVideoUnitResources.bundle" (the
// tablet and high-resolution variants first), and, where the host ships none, plain drawn ones so the
// controls stay visible and sized; texts from its string table, the English key as fallback.
// Main thread.
#include <memory>
#include <string>

namespace pf {
class Image;
}

class PlumoVideoUnitResources {
public:
    static constexpr const char* kBundle = "PlumoVideoUnitResources.bundle";
    // path: "/videounit/<name>.png".
    static std::shared_ptr<pf::Image> image(const std::string& path);
    static std::string text(const std::string& key);
};
