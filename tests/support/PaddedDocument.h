#pragma once
// A document made larger than a bound without changing what it says: a comment after an XML
// declaration, blanks after a JSON value. A reader that takes the document and refuses the padded one
// refuses it for its size alone.
#include <cstddef>
#include <string>

namespace corvo::test {

inline std::string paddedXmlPast(const std::string& xml, std::size_t bytes) {
    const std::size_t at = xml.find("?>") + 2;
    const std::size_t fill = bytes > xml.size() ? bytes - xml.size() : 0;
    return xml.substr(0, at) + "<!--" + std::string(fill, ' ') + "-->" + xml.substr(at);
}

inline std::string paddedJsonPast(const std::string& json, std::size_t bytes) {
    return json + std::string(bytes > json.size() ? bytes - json.size() + 1 : 1, ' ');
}

} // namespace corvo::test
