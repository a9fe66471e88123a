/*
 * Matches the user's languages against the ".lproj" folders of a bundle. Tags are compared by a
 * normalised key (lower case, "-" as separator), while results keep the folder's own spelling, so
 * they can be turned back into a folder name. The main bundle's folder list is cached with the
 * path it was read from, under one mutex; the matching itself works on its arguments alone and
 * needs no lock.
 */
#include "Platform/Core/Localizations.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "Platform/Core/Device.h"
#include "Platform/Core/Sandbox.h"

namespace pf {

namespace {

// A bundle holds a handful of localisations; a folder with more entries than this is not read to
// its end.
constexpr std::size_t kLocalizationsMaxEntries = 4096;
constexpr std::size_t kLocalizationsMaxTagLength = 35;

std::mutex g_localizationsMutex;
// The main bundle's path and its localisations, as last read.
std::string g_localizationsBundle;
std::vector<std::string> g_localizationsOfBundle;
bool g_localizationsRead = false;

bool localizationsIsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Starts with an ASCII letter and goes on with letters, digits, "-" or "_". Dots and slashes are
// refused, so an accepted tag is a single plain name.
bool localizationsIsTag(const std::string& tag) {
    if (tag.empty() || tag.size() > kLocalizationsMaxTagLength || !localizationsIsAsciiLetter(tag[0]))
        return false;
    return std::all_of(tag.begin(), tag.end(), [](char c) {
        return localizationsIsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

// Lower case with "-" between subtags, so "pt_BR" and "pt-br" compare equal.
std::string localizationsKey(std::string tag) {
    for (char& c : tag) {
        if (c == '_')
            c = '-';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return tag;
}

// "zh-hans-cn" -> "zh-hans" -> "zh" -> "".
std::string localizationsWider(const std::string& key) {
    const auto dash = key.rfind('-');
    return dash == std::string::npos ? std::string() : key.substr(0, dash);
}

// A region subtag: two letters or three digits ("gb", "419"); a script has four letters.
bool localizationsIsRegion(const std::string& subtag) {
    // The length separates the kinds: "hans" has four letters and fails both tests, as does a
    // longer rest such as "hant-tw".
    if (subtag.size() == 2)
        return localizationsIsAsciiLetter(subtag[0]) && localizationsIsAsciiLetter(subtag[1]);
    return subtag.size() == 3 && std::all_of(subtag.begin(), subtag.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::vector<std::string> Localizations::preferredLocalizationsFrom(const std::vector<std::string>& available,
                                                                   const std::vector<std::string>& preferred) {
    std::vector<std::pair<std::string, std::string>> offered; // key, as the bundle spells it
    for (const auto& tag : available)
        if (localizationsIsTag(tag))
            offered.emplace_back(localizationsKey(tag), tag);
    // Sorted by key, so the regional search below gives the same answer whatever order the folders
    // were listed in: for "en" it meets "en-au" before "en-gb".
    std::sort(offered.begin(), offered.end());

    std::vector<std::string> out;
    const auto take = [&out](const std::string& tag) {
        if (std::find(out.begin(), out.end(), tag) == out.end())
            out.push_back(tag);
    };
    const auto offeredAs = [&offered](const std::string& key) -> const std::string* {
        for (const auto& [k, tag] : offered)
            if (k == key)
                return &tag;
        return nullptr;
    };
    for (const auto& language : preferred) {
        if (!localizationsIsTag(language))
            continue;
        const std::string key = localizationsKey(language);
        const std::string* match = nullptr;
        // Narrowest first: "zh-hans-cn" is tried whole, then as "zh-hans", then as "zh". The empty
        // key ends the loop.
        for (std::string k = key; !k.empty() && !match; k = localizationsWider(k))
            match = offeredAs(k);
        // Nothing equal or wider was offered, so a regional form will do. For "en", the key
        // "en-gb" starts with "en-" and leaves "gb", a region. For "zh", the key "zh-hans" leaves
        // "hans", which is none, and is passed over.
        if (!match)
            for (const auto& [k, tag] : offered)
                if (k.size() > key.size() + 1 && k.compare(0, key.size() + 1, key + "-") == 0 &&
                    localizationsIsRegion(k.substr(key.size() + 1))) {
                    match = &tag;
                    break;
                }
        if (match)
            take(*match);
    }
    // Callers may rely on a first element: the result is never empty.
    if (out.empty())
        out.emplace_back(kDevelopmentLanguage);
    return out;
}

std::vector<std::string> Localizations::localizationsInBundle(const std::string& bundlePath) {
    std::vector<std::string> out;
    std::error_code ec;
    std::filesystem::directory_iterator it(bundlePath, ec), end;
    const std::string suffix = ".lproj";
    // A folder that cannot be opened sets ec and gives an empty list; an error midway ends the
    // loop with what was found so far.
    for (std::size_t seen = 0; !ec && it != end && seen < kLocalizationsMaxEntries; it.increment(ec), ++seen) {
        const std::string name = it->path().filename().string();
        // The size test comes first: it rejects a bare ".lproj" and keeps the subtraction from
        // wrapping.
        if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string tag = name.substr(0, name.size() - suffix.size());
        std::error_code typeError;
        // The type query has its own error code, so an entry whose type cannot be read is skipped
        // without ending the loop through ec.
        if (!localizationsIsTag(tag) || localizationsKey(tag) == "base" || !it->is_directory(typeError))
            continue;
        out.push_back(tag);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> Localizations::mainBundlePreferredLocalizations() {
    const std::string bundle = Sandbox::bundlePath();
    std::vector<std::string> available;
    {
        std::lock_guard lock(g_localizationsMutex);
        // A changed bundle path also forces a new read, not only a cleared cache.
        if (!g_localizationsRead || g_localizationsBundle != bundle) {
            g_localizationsOfBundle = localizationsInBundle(bundle);
            g_localizationsBundle = bundle;
            g_localizationsRead = true;
        }
        available = g_localizationsOfBundle;
    }
    return preferredLocalizationsFrom(available, Locale::preferredLanguages());
}

void Localizations::clearCache() {
    std::lock_guard lock(g_localizationsMutex);
    // The flag alone brings about the next read, so the stored path may stay.
    g_localizationsRead = false;
    g_localizationsOfBundle.clear();
}

} // namespace pf
