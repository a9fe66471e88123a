/*
 * Reads one array element as a string after checking container, bounds and type.
 */
#include "Y4Marketing/Classes/Utils/NSArrayY4Extensions.h"

#include <nlohmann/json.hpp>

std::optional<std::string> NSArrayY4Extensions::NSStringAtIndex(const nlohmann::json& array, int index) {
    // The sign is tested before the cast, because -1 as std::size_t would be a huge index.
    if (!array.is_array() || index < 0 || static_cast<std::size_t>(index) >= array.size())
        return std::nullopt;
    const auto& v = array[static_cast<std::size_t>(index)];
    if (!v.is_string())
        return std::nullopt;
    return v.get<std::string>();
}
