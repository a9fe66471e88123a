#pragma once
// A resource bundle of the SDK inside the host's bundle ("PlumoGWResources.bundle"): its folder and
// the texts of its default string table ("<lang>.lproj/Localizable.strings", read as the app's own
// tables are: the user's languages, then English). Immutable once made; any thread.
#include <memory>
#include <optional>
#include <string>

class PlumoResourceBundle {
public:
    // The bundle of that name (with or without ".bundle") in the main bundle; none when the main
    // bundle holds no such folder.
    static std::shared_ptr<const PlumoResourceBundle> named(const std::string& name);

    const std::string& path() const { return m_path; }
    // The key's text in the default table; nothing when no table of the bundle has it.
    std::optional<std::string> localizedString(const std::string& key) const;
    // The same, the key itself when no table has it (the English text is the key).
    std::string text(const std::string& key) const { return localizedString(key).value_or(key); }

private:
    explicit PlumoResourceBundle(std::string path) : m_path(std::move(path)) {}
    std::string m_path;
};
