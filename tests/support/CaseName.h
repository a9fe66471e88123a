#pragma once
// Readable names for the cases of parameterised tables: each part is printed, and everything but
// letters and digits becomes one '_' (a leading minus reads "minus"), so a failing case names itself
// and keeps its name from build to build.
#include <cctype>
#include <cstddef>
#include <sstream>
#include <string>
#include <type_traits>

namespace corvo::test {

inline std::string caseNamePart(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (std::isalnum(c)) {
            out.push_back(static_cast<char>(c));
        } else if (c == '-' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])) &&
                   (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1])))) {
            out += out.empty() || out.back() == '_' ? "minus" : "_minus";
        } else if (c == '.' && i > 0 && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i - 1])) &&
                   std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
            out.push_back('p'); // 2.5 -> 2p5
        } else if (!out.empty() && out.back() != '_') {
            out.push_back('_');
        }
    }
    while (!out.empty() && out.back() == '_')
        out.pop_back();
    return out;
}

template <class T> std::string caseNameText(const T& part) {
    if constexpr (std::is_same_v<T, bool>) {
        return part ? "yes" : "no";
    } else {
        std::ostringstream text;
        text << part;
        return text.str();
    }
}

inline std::string caseNameText(const char* part) {
    return part ? part : "null";
}

inline std::string caseNameText(std::nullptr_t) {
    return "null";
}

// The parts joined with '_'; an empty part reads "empty".
template <class... Parts> std::string caseName(const Parts&... parts) {
    std::string out;
    const auto add = [&out](const std::string& text) {
        std::string part = caseNamePart(text);
        if (part.empty())
            part = "empty";
        out += (out.empty() ? "" : "_") + part;
    };
    (add(caseNameText(parts)), ...);
    // Long texts (addresses, whole lines) are cut: the start tells the case apart.
    if (out.size() > 80)
        out.resize(80);
    while (out.size() > 1 && out.back() == '_')
        out.pop_back();
    return out.empty() ? std::string("empty") : out;
}

// The items of a list as one part, each printed, joined with '_'.
template <class List> std::string joined(const List& items) {
    std::string out;
    for (const auto& item : items)
        out += (out.empty() ? "" : "_") + caseNameText(item);
    return out.empty() ? std::string("none") : out;
}

} // namespace corvo::test
