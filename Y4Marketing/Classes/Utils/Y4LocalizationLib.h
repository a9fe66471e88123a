#pragma once
// The user's language. Class operations only; any thread.
#include <string>

class Y4LocalizationLib {
public:
    // The first of the preferred languages ("en", "zh-Hans"); empty when none is known.
    static std::string getUserLanguageSetting();
    // The locale identifier made from that language.
    static std::string getUserLocale();
    static bool isTurkishLanguageSet();
    static bool isChineseSimplifiedLanguageSet();
};
