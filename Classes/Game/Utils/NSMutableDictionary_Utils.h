#pragma once
// The dictionary setter that ignores missing keys and values (the ad ids configuration fills its
// table from optional settings with it). Class operations only; no state.
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

class NSMutableDictionary_Utils {
public:
    // Stores value under key in dict (made an object when it is null) only when both are present;
    // otherwise leaves dict as it is. A JSON null is a present value.
    static void setKeyIfNoNilWithValue(nlohmann::json& dict, const std::optional<std::string>& key,
                                       const std::optional<nlohmann::json>& value);
};
