/*
 * Derives every answer from the first preferred language, read afresh on each call.
 */
#include "Y4Marketing/Classes/Utils/Y4LocalizationLib.h"

#include "Platform/Core/Device.h"

std::string Y4LocalizationLib::getUserLanguageSetting() {
    const auto languages = pf::Locale::preferredLanguages();
    return languages.empty() ? std::string() : languages.front();
}

std::string Y4LocalizationLib::getUserLocale() {
    std::string id = getUserLanguageSetting();
    // "zh-Hans-CN" becomes "zh_Hans_CN"; an empty setting stays empty.
    for (char& c : id)
        if (c == '-')
            c = '_';
    return id;
}

bool Y4LocalizationLib::isTurkishLanguageSet() {
    return getUserLanguageSetting() == "tr";
}

bool Y4LocalizationLib::isChineseSimplifiedLanguageSet() {
    const std::string lang = getUserLanguageSetting();
    // Matching part of the text also accepts longer forms such as "zh-Hans-SG"; "zh-Hant" and
    // "zh-TW" do not match.
    return lang.find("zh-Hans") != std::string::npos || lang.find("zh-CN") != std::string::npos;
}
