#pragma once
// Checks and decodings of text that arrives from outside (URL queries, form bodies, stored values),
// shared by the libraries so they agree on what counts as text.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pf {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text);
// 0-15 for a hexadecimal digit, -1 otherwise.
int hexDigitValue(char c);
// A form-encoded component: "+" is a space, "%XX" a byte; none when an escape is broken or the
// result is not UTF-8.
std::optional<std::string> formUnescape(std::string_view text);
// The "key=value" fields of a form-encoded text in their order ("&" between them; a field without
// "=" has an empty value); empty fields and fields that do not decode are left out.
std::vector<std::pair<std::string, std::string>> formFields(std::string_view text);
// The deepest bracket nesting of a JSON text outside its strings, read without building anything
// or recursing; the scan stops once it passes `stopAbove`, so a hostile text costs no more than that.
int jsonNestingDepth(std::string_view text, int stopAbove);

} // namespace pf
