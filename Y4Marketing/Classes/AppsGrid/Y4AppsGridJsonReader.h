#pragma once
// The grid document's reader: the answer text read into a JSON document the way
// Y4JSONArrayExt::getDictionaryFromJSONStr reads it, with a quick path for the plain form the backend
// sends (an object of objects, arrays and strings). Text outside that form (numbers, "\u" escapes,
// anything malformed or nested too deeply) goes to the general reader, so the result is always the
// general reader's. Internal to the grid; any thread.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace y4grid {

// The document, or none for text that is not a JSON object or array (as the general reader).
std::optional<nlohmann::json> readGridDocument(const std::string& text);

// Tests only: the quick path alone; none when it hands the text to the general reader.
std::optional<nlohmann::json> readPlainGridDocumentForTests(const std::string& text);

} // namespace y4grid
