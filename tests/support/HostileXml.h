#pragma once
// Documents that slip past an XML reader's bounds where only the start tags as written are looked at:
// attributes given by default or written inside an entity (both declared in an internal subset),
// attributes written in an encoding whose '=' is not the byte '=' (counted once converted), and the plain excesses (too
// many attributes, too many levels). Each wraps a root element of the caller's (its name and content), so that without
// the trick the document reads as a good one. The counts are modest: a reader refuses them whatever their number, so no
// test needs the sizes that take minutes.
#include <iconv.h>

#include <ostream>
#include <string>
#include <vector>

namespace corvo::test {

struct HostileXmlCase {
    const char* name;
    std::string (*document)(const std::string& root, const std::string& content);
    int code; // pf::XmlReader's error code for it: 1 malformed, 2 too large, 3 internal subset, 4 an encoding not read
};

inline void PrintTo(const HostileXmlCase& c, std::ostream* os) {
    *os << c.name;
}

// Past the bound of 256 attributes an element.
constexpr int kHostileXmlAttributes = 300;

inline std::string hostileXmlElement(const std::string& root, const std::string& attributes,
                                     const std::string& content) {
    return "<" + root + attributes + ">" + content + "</" + root + ">";
}

inline std::string hostileXmlAttributeList(const char* format) {
    std::string out;
    for (int i = 0; i < kHostileXmlAttributes; ++i) {
        std::string one = format;
        one.replace(one.find('#'), 1, std::to_string(i));
        out += one;
    }
    return out;
}

inline std::string hostileXmlDefaultedAttributes(const std::string& root, const std::string& content) {
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE " + root + " [<!ATTLIST " + root +
           hostileXmlAttributeList(" a# CDATA \"1\"") + ">]>\n" + hostileXmlElement(root, "", content);
}

inline std::string hostileXmlAttributesInAnEntity(const std::string& root, const std::string& content) {
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE " + root + " [<!ENTITY e \"<x" + hostileXmlAttributeList(" a#='1'") +
           "/>\">]>\n" + hostileXmlElement(root, "", "&e;" + content);
}

inline std::string hostileXmlEmptyInternalSubset(const std::string& root, const std::string& content) {
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE " + root + " [ ]>\n" + hostileXmlElement(root, "", content);
}

// EBCDIC writes '=' as the byte 0x7E: not one '=' byte for the attributes.
inline std::string hostileXmlEbcdicAttributes(const std::string& root, const std::string& content) {
    const std::string text = "<?xml version=\"1.0\" encoding=\"IBM037\"?>\n" +
                             hostileXmlElement(root, hostileXmlAttributeList(" a#=\"1\""), content);
    iconv_t cd = iconv_open("IBM037", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return "no converter for IBM037";
    std::string out(text.size(), '\0');
    char* in = const_cast<char*>(text.data());
    char* to = out.data();
    std::size_t inLeft = text.size(), outLeft = out.size();
    iconv(cd, &in, &inLeft, &to, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

// UTF-16 writes every '=' as two bytes, one of them zero.
inline std::string hostileXmlUtf16Attributes(const std::string& root, const std::string& content) {
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n" +
                             hostileXmlElement(root, hostileXmlAttributeList(" a#=\"1\""), content);
    std::string out = "\xFF\xFE";
    for (const char c : text) {
        out += c;
        out += '\0';
    }
    return out;
}

inline std::string hostileXmlTooManyAttributes(const std::string& root, const std::string& content) {
    return "<?xml version=\"1.0\"?>\n" + hostileXmlElement(root, hostileXmlAttributeList(" a#=\"1\""), content);
}

inline std::string hostileXmlTooDeep(const std::string& root, const std::string& content) {
    std::string open, close;
    for (int i = 0; i < 300; ++i) {
        open += "<d>";
        close += "</d>";
    }
    return "<?xml version=\"1.0\"?>\n" + hostileXmlElement(root, "", content + open + close);
}

inline std::vector<HostileXmlCase> hostileXmlCases() {
    return {{"DefaultedAttributes", hostileXmlDefaultedAttributes, 3},
            {"AttributesInAnEntity", hostileXmlAttributesInAnEntity, 3},
            {"EmptyInternalSubset", hostileXmlEmptyInternalSubset, 3},
            {"EbcdicAttributes", hostileXmlEbcdicAttributes, 2},
            {"Utf16Attributes", hostileXmlUtf16Attributes, 2},
            {"TooManyAttributes", hostileXmlTooManyAttributes, 2},
            {"TooDeep", hostileXmlTooDeep, 2}};
}

} // namespace corvo::test
