#pragma once
// Value conversions shared by the grid's sources: numbers read from document values the way the
// backend's texts are meant ("30" is 30, "30x" is 30, "x" is 0), the "%@" filling of server formats,
// URL path pieces and the bundle's Info.plist. Internal to the grid; any thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Core/PropertyList.h"

namespace y4grid {

// Leading integer of a text (white space, sign, digits), clamped to the type; numbers are converted
// (clamped, fractions cut); true is 1; anything else is 0.
int intValue(const nlohmann::json& value);
std::int64_t longLongValue(const nlohmann::json& value);
// Leading decimal number of a text (sign, digits, fraction, exponent); numbers as they are; else 0.
float floatValue(const nlohmann::json& value);

// The member when it is a string.
std::optional<std::string> stringMember(const nlohmann::json& dict, const char* key);
// The member when it is a string equal to "true".
bool flagMember(const nlohmann::json& dict, const char* key);
// The integer value of a string member; 0 when missing or not a string.
int intOfStringMember(const nlohmann::json& dict, const char* key);
// The member read as an array without copying it: the array itself, or holder filled with the single
// value; null when the member is missing.
const nlohmann::json* arrayMemberRef(const nlohmann::json& dict, const char* key, nlohmann::json& holder);
// The member when it is an object / an array (a single value as a one-element array), as a shared
// document; null otherwise.
std::shared_ptr<const nlohmann::json> objectMember(const nlohmann::json& dict, const char* key);
std::shared_ptr<const nlohmann::json> arrayMember(const nlohmann::json& dict, const char* key);

// The format with each literal "%@", in order, replaced by the next argument; every other character,
// "%" included, is kept as written, and places without an argument stay "%@".
std::string fillFormat(const std::string& format, const std::vector<std::string>& args);

// The text after the last "/" (the whole text when there is none).
std::string lastPathComponent(const std::string& url);

// Seconds since 2001-01-01 UTC of the run loop's clock.
double now();

} // namespace y4grid

namespace y4grid {
// The leading decimal number of a text (0 when there is none).
double doubleValue(const std::string& text);
// The local time zone's name ("Europe/Berlin"), "UTC" when the system names none.
std::string localTimeZoneName();
// printf-style formatting of one number for the query texts.
std::string formatNumber(const char* format, double value);
} // namespace y4grid
