#pragma once
// Small text checks shared by the utility classes of this folder (not a public class).
#include <string>

#include "Platform/Core/TextCoding.h"

namespace y4text {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
inline bool isValidUtf8(const std::string& s) {
    return pf::isValidUtf8(s);
}

} // namespace y4text
