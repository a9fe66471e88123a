#pragma once
// Typed element reads of a JSON array. Class operations only; safe on any thread.
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

class NSArrayY4Extensions {
public:
    // The element at index when it is a string; nothing for another type, and for an index
    // outside the array (or a value that is not an array).
    static std::optional<std::string> NSStringAtIndex(const nlohmann::json& array, int index);
};
