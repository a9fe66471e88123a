#pragma once
// Which of a bundle's localisations (its "<lang>.lproj" folders) the user gets: the app runs in the
// first of the user's preferred languages that its bundle has a localisation for, not simply in the
// user's first language, and in the development language (English) when it has none of them. A
// language matches its own folder whatever the case or separator ("pt-BR", "pt_BR"), else the folder
// of the language it narrows ("pt" for "pt-BR", "zh-Hans" for "zh-Hans-CN"), else a regional folder of
// it ("en-GB" for "en"); a script never stands in for another ("zh-Hans" is no answer to "zh-Hant").
// The main bundle's folders are read once per bundle path (the bundle does not change while the app
// runs; the layouts ask often); the user's languages are asked each time. Thread-safe.
#include <string>
#include <vector>

namespace pf {

class Localizations {
public:
    static constexpr const char* kDevelopmentLanguage = "en";

    // The main bundle's (Sandbox::bundlePath()) localisations in the order the user prefers them
    // (Locale::preferredLanguages()), each at most once, as the bundle spells them; the development
    // language alone when none matches. Its first is the language the app's own screens are laid out
    // for.
    static std::vector<std::string> mainBundlePreferredLocalizations();
    // The same choice among the localisations given, for the languages given.
    static std::vector<std::string> preferredLocalizationsFrom(const std::vector<std::string>& available,
                                                               const std::vector<std::string>& preferred);
    // A bundle folder's localisations: the names of its "<lang>.lproj" folders, sorted, without
    // "Base" (which holds no language) and without names that are no language tag.
    static std::vector<std::string> localizationsInBundle(const std::string& bundlePath);
    // Forgets the main bundle's folders read so far (tests that change the bundle).
    static void clearCache();
};

} // namespace pf
