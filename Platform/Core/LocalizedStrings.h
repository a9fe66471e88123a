#pragma once
// The app's localised texts: one strings table per language in the bundle,
// "<lang>.lproj/<table>.strings", in the classic format ("key" = "value"; with /* */ and //
// comments). A text is looked up in the user's preferred languages in order, then English; a key
// found nowhere answers itself. Tables are read once and kept. Thread-safe.
#include <map>
#include <optional>
#include <string>

namespace pf {

class LocalizedStrings {
public:
    static std::string localizedString(const std::string& key, const std::string& table = "Localizable");
    // Parses a strings table; nothing for text that is not one.
    static std::optional<std::map<std::string, std::string>> parse(const std::string& text);
    // Forget the tables read so far (tests, a changed bundle or language).
    static void clearCache();
};

inline std::string localizedString(const std::string& key) {
    return LocalizedStrings::localizedString(key);
}

} // namespace pf
