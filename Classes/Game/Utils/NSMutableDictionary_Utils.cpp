#include "Classes/Game/Utils/NSMutableDictionary_Utils.h"

#include <nlohmann/json.hpp>

void NSMutableDictionary_Utils::setKeyIfNoNilWithValue(nlohmann::json& dict, const std::optional<std::string>& key,
                                                       const std::optional<nlohmann::json>& value) {
    if (!key || !value)
        return;
    if (!dict.is_null() && !dict.is_object())
        return; // not a dictionary: nothing to set a key in
    dict[*key] = *value;
}
