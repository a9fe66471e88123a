/*
 * Converts between the Plist value tree, JSON, and property lists in XML. Reading goes through
 * XmlReader to a libxml2 tree, which parseValue turns into values recursively; one bad element
 * fails the whole document, except in salvageDictionary, which keeps the top-level entries it can.
 * Writing is checked first for depth, text and size, so that what reaches the disk fits the limits
 * the reader applies, and then built as one string and handed to an atomic file write.
 */
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/JsonInteger.h"

#include <cerrno>

#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>
#include <string_view>

#include "Platform/Core/Base64.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NumberText.h"
#include "Platform/Core/TextCoding.h"
#include "Platform/Core/XmlReader.h"

namespace pf {

namespace {
// Shared empty values for the accessors that return references, so a wrong type or a missing key
// still gives something valid to refer to.
const Plist kNull;
const Data kEmptyData;
const PlistArray kEmptyArray;
const PlistDict kEmptyDict;
} // namespace

// Numbers count as true when not zero; a text such as "true" is not interpreted and gives the
// fallback.
bool Plist::asBool(bool fallback) const {
    if (auto b = std::get_if<bool>(&m_v))
        return *b;
    if (auto i = std::get_if<std::int64_t>(&m_v))
        return *i != 0;
    if (auto d = std::get_if<double>(&m_v))
        return *d != 0;
    return fallback;
}

std::int64_t Plist::asInteger(std::int64_t fallback) const {
    if (auto i = std::get_if<std::int64_t>(&m_v))
        return *i;
    // NaN and the infinities have no integer counterpart and give the fallback.
    if (auto d = std::get_if<double>(&m_v))
        return std::isfinite(*d) ? clampToInteger<std::int64_t>(*d) : fallback;
    if (auto b = std::get_if<bool>(&m_v))
        return *b ? 1 : 0;
    return fallback;
}

double Plist::asReal(double fallback) const {
    if (auto d = std::get_if<double>(&m_v))
        return *d;
    // Integers beyond 2^53 may be rounded, as a double has 53 bits of precision.
    if (auto i = std::get_if<std::int64_t>(&m_v))
        return static_cast<double>(*i);
    if (auto b = std::get_if<bool>(&m_v))
        return *b ? 1 : 0;
    return fallback;
}

std::string Plist::asString(const std::string& fallback) const {
    if (auto s = std::get_if<std::string>(&m_v))
        return *s;
    return fallback;
}

pf::Date Plist::asDate(pf::Date fallback) const {
    if (auto d = std::get_if<pf::Date>(&m_v))
        return *d;
    return fallback;
}

const Data& Plist::asData() const {
    if (auto d = std::get_if<Data>(&m_v))
        return *d;
    return kEmptyData;
}

const PlistArray& Plist::asArray() const {
    if (auto a = std::get_if<PlistArray>(&m_v))
        return *a;
    return kEmptyArray;
}

const PlistDict& Plist::asDict() const {
    if (auto d = std::get_if<PlistDict>(&m_v))
        return *d;
    return kEmptyDict;
}

// Turns the value into an array if it is anything else, discarding what it held, so callers can
// append to a fresh value directly. References into the old content are then dangling.
PlistArray& Plist::array() {
    if (!isArray())
        m_v = PlistArray{};
    return std::get<PlistArray>(m_v);
}

PlistDict& Plist::dict() {
    if (!isDict())
        m_v = PlistDict{};
    return std::get<PlistDict>(m_v);
}

// Never inserts. A missing key, or a value that is not a dictionary, gives the shared null, so
// lookups can be chained: p["a"]["b"] is null when "a" is absent.
const Plist& Plist::operator[](const std::string& key) const {
    const auto& d = asDict();
    auto it = d.find(key);
    return it == d.end() ? kNull : it->second;
}

bool Plist::contains(const std::string& key) const {
    return asDict().count(key) != 0;
}

// Loses types that JSON lacks: a date becomes its ISO 8601 text and data its base64 text, and
// fromJson() brings both back as plain strings.
nlohmann::json Plist::toJson() const {
    switch (type()) {
    case Type::Null:
        return nullptr;
    case Type::Bool:
        return std::get<bool>(m_v);
    case Type::Integer:
        return std::get<std::int64_t>(m_v);
    case Type::Real:
        return std::get<double>(m_v);
    case Type::String:
        return std::get<std::string>(m_v);
    case Type::Date:
        return std::get<pf::Date>(m_v).iso8601();
    case Type::Data:
        return base64Encode(std::get<Data>(m_v));
    case Type::Array: {
        nlohmann::json a = nlohmann::json::array();
        for (const auto& v : std::get<PlistArray>(m_v))
            a.push_back(v.toJson());
        return a;
    }
    case Type::Dict: {
        nlohmann::json o = nlohmann::json::object();
        for (const auto& [k, v] : std::get<PlistDict>(m_v))
            o[k] = v.toJson();
        return o;
    }
    }
    return nullptr;
}

Plist Plist::fromJson(const nlohmann::json& j) {
    switch (j.type()) {
    case nlohmann::json::value_t::boolean:
        return Plist(j.get<bool>());
    case nlohmann::json::value_t::number_integer:
        return Plist(static_cast<long long>(j.get<std::int64_t>()));
    // The JSON parser gives every non-negative integer this type, so 5 comes here as well as
    // values above 9223372036854775807, which a signed 64-bit integer cannot hold.
    case nlohmann::json::value_t::number_unsigned:
        return Plist(clampToInteger<long long>(j.get<std::uint64_t>()));
    case nlohmann::json::value_t::number_float:
        return Plist(j.get<double>());
    case nlohmann::json::value_t::string:
        return Plist(j.get<std::string>());
    case nlohmann::json::value_t::array: {
        PlistArray a;
        for (const auto& v : j)
            a.push_back(fromJson(v));
        return Plist(std::move(a));
    }
    case nlohmann::json::value_t::object: {
        PlistDict d;
        for (auto it = j.begin(); it != j.end(); ++it)
            d[it.key()] = fromJson(it.value());
        return Plist(std::move(d));
    }
    // JSON null, and the library's binary and discarded kinds, become a default Plist.
    default:
        return Plist();
    }
}

// --- XML

namespace {

// Covers element content, the one place it is used; quotes would need escaping only inside
// attributes. "a<b" becomes "a&lt;b".
void escapeInto(std::string& out, const std::string& s) {
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '\r': // a reader of XML takes a raw one for the end of a line, "\n"
            out += "&#13;";
            break;
        default:
            out += c;
        }
    }
}

// Appends v and its children as indented elements. It recurses without a limit and does not check
// the text, so a caller whose output must be readable checks depth and characters first, as
// writeFile() does.
void writeValue(std::string& out, const Plist& v, int depth) {
    const std::string ind(static_cast<size_t>(depth), '\t');
    out += ind;
    switch (v.type()) {
    case Plist::Type::Null:
        out += "<string></string>\n";
        break; // plists have no null
    case Plist::Type::Bool:
        out += v.asBool() ? "<true/>\n" : "<false/>\n";
        break;
    case Plist::Type::Integer:
        out += "<integer>" + std::to_string(v.asInteger()) + "</integer>\n";
        break;
    case Plist::Type::Real: {
        const double real = v.asReal();
        // The longest "%.17g" result is 24 characters, as in "-1.7976931348623157e+308". Seventeen
        // significant digits let a double come back unchanged: 0.1 is written as
        // 0.10000000000000001.
        char buf[40];
        // The format's own words for what is no finite number, which the reader below takes back.
        if (std::isnan(real))
            std::snprintf(buf, sizeof buf, "nan");
        else if (std::isinf(real))
            std::snprintf(buf, sizeof buf, "%s", real < 0 ? "-infinity" : "+infinity");
        else
            std::snprintf(buf, sizeof buf, "%.17g", real);
        out += std::string("<real>") + buf + "</real>\n";
        break;
    }
    case Plist::Type::String:
        out += "<string>";
        escapeInto(out, v.asString());
        out += "</string>\n";
        break;
    case Plist::Type::Date:
        out += "<date>" + v.asDate().iso8601() + "</date>\n";
        break;
    case Plist::Type::Data:
        out += "<data>" + base64Encode(v.asData()) + "</data>\n";
        break;
    case Plist::Type::Array:
        if (v.asArray().empty()) {
            out += "<array/>\n";
            break;
        }
        out += "<array>\n";
        for (const auto& e : v.asArray())
            writeValue(out, e, depth + 1);
        out += ind + "</array>\n";
        break;
    case Plist::Type::Dict:
        if (v.asDict().empty()) {
            out += "<dict/>\n";
            break;
        }
        out += "<dict>\n";
        for (const auto& [k, e] : v.asDict()) {
            out += ind + "\t<key>";
            escapeInto(out, k);
            out += "</key>\n";
            writeValue(out, e, depth + 1);
        }
        out += ind + "</dict>\n";
        break;
    }
}

// xmlNodeGetContent returns a new copy that the caller must free; a null result becomes an empty
// string.
std::string nodeText(xmlNode* n) {
    xmlChar* c = xmlNodeGetContent(n);
    std::string s = c ? reinterpret_cast<const char*>(c) : "";
    xmlFree(c);
    return s;
}

// The line breaks and indentation between tags are text nodes in the tree, and comments are nodes
// too, so walks over children have to pass over whatever is not an element.
bool isElement(xmlNode* n) {
    return n && n->type == XML_ELEMENT_NODE;
}

// A real that is no finite number, as the writer above spells it ("nan", "+infinity", "-infinity") or as
// earlier writers did ("inf", "-inf"), in any case and with blanks around; none for any other text.
std::optional<double> propertyListNonFiniteReal(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    double sign = 1;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        // The sign matters only for infinities; before "nan" it is accepted and dropped.
        sign = text.front() == '-' ? -1 : 1;
        text.remove_prefix(1);
    }
    std::string word;
    for (const char c : text)
        word.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    if (word == "nan")
        return std::numeric_limits<double>::quiet_NaN();
    if (word == "inf" || word == "infinity")
        return sign * std::numeric_limits<double>::infinity();
    return std::nullopt;
}

// Builds the value of one element, where depth is the number of containers around it. It assigns
// out only on success; a false travels up through every enclosing call, so no partly read
// container is returned.
bool parseValue(xmlNode* n, Plist& out, int depth) {
    const std::string name = reinterpret_cast<const char*>(n->name);
    // The outermost container has depth 0 and is level 1, so exactly kMaxDepth nested containers
    // are accepted and one more is refused, which also bounds this recursion. Plain values add no
    // level.
    if ((name == "array" || name == "dict") && depth + 1 > PropertyList::kMaxDepth)
        return false;
    if (name == "string") {
        out = Plist(nodeText(n));
    } else if (name == "integer") {
        // Text that is not wholly a decimal number, or that is outside the type's range, is
        // refused rather than truncated: "12px" and "0x1F" both fail.
        const auto v = integerFromText<long long>(nodeText(n));
        if (!v)
            return false;
        out = Plist(*v);
    } else if (name == "real") {
        const std::string text = nodeText(n);
        const auto v = doubleFromText(text);
        // The first reader refuses everything that is not finite, so only then are the special
        // words tried. "1e999" passes neither and fails the document.
        const auto nonFinite = v ? std::nullopt : propertyListNonFiniteReal(text);
        if (!v && !nonFinite)
            return false;
        out = Plist(v ? *v : *nonFinite);
    } else if (name == "true") {
        out = Plist(true);
    } else if (name == "false") {
        out = Plist(false);
    } else if (name == "date") {
        Date d;
        if (!Date::parseIso8601(nodeText(n), d))
            return false;
        out = Plist(d);
    } else if (name == "data") {
        auto bytes = base64Decode(nodeText(n));
        if (!bytes)
            return false;
        out = Plist(std::move(*bytes));
    } else if (name == "array") {
        PlistArray a;
        for (xmlNode* c = n->children; c; c = c->next) {
            if (!isElement(c))
                continue;
            Plist v;
            if (!parseValue(c, v, depth + 1))
                return false;
            a.push_back(std::move(v));
        }
        out = Plist(std::move(a));
    } else if (name == "dict") {
        PlistDict d;
        for (xmlNode* c = n->children; c; c = c->next) {
            if (!isElement(c))
                continue;
            if (std::string(reinterpret_cast<const char*>(c->name)) != "key")
                return false;
            // Keys and values are siblings, so the value is the next element after its key. A key
            // with nothing after it fails the dictionary, and for a repeated key the last value
            // wins.
            const std::string key = nodeText(c);
            xmlNode* v = c->next;
            while (v && !isElement(v))
                v = v->next;
            if (!v)
                return false;
            Plist value;
            if (!parseValue(v, value, depth + 1))
                return false;
            d[key] = std::move(value);
            // Steps onto the value, so that the loop's own advance moves to the following key.
            c = v;
        }
        out = Plist(std::move(d));
    } else {
        return false;
    }
    return true;
}

// Counts container levels from v down, with level being v's own position from 1. A text gives 0,
// an empty array 1, and an array holding a dictionary of texts 2.
int depthBelow(const Plist& v, int level) {
    if (!v.isArray() && !v.isDict())
        return 0;
    // Stops one level past the limit. Each enclosing call adds one, so the outermost result is
    // then kMaxDepth + 1, enough for the caller's comparison without following the rest of a very
    // deep value.
    if (level > PropertyList::kMaxDepth)
        return 1; // far enough to know it is too deep
    int deepest = 0;
    if (v.isArray())
        for (const auto& e : v.asArray())
            deepest = std::max(deepest, depthBelow(e, level + 1));
    else
        for (const auto& [k, e] : v.asDict())
            deepest = std::max(deepest, depthBelow(e, level + 1));
    return deepest + 1;
}

// The first character of text that XML 1.0 cannot carry, as "U+XXXX"; empty when there is none. The
// text is valid UTF-8.
std::string firstNonXmlCharacter(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        // The lead byte gives the sequence length and the top bits; each following byte adds six
        // more. For C3 A9, 0x03 shifted left by six, joined with 0x29, gives U+00E9. Nothing here
        // checks that the following bytes exist, which is why the text must be valid beforehand.
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        unsigned cp = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        for (int k = 1; k < length; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += length;
        // Tab, line feed and carriage return are the only characters below U+0020 that XML 1.0
        // allows. Escaping would not help the others, since a character reference to them is just
        // as ill-formed.
        if ((cp < 0x20 && cp != 0x09 && cp != 0x0A && cp != 0x0D) || cp == 0xFFFE || cp == 0xFFFF) {
            char name[16];
            std::snprintf(name, sizeof name, "U+%04X", cp);
            return name;
        }
    }
    return {};
}

// Gives a description of the first fault found, walking depth first and checking each key before
// its value; nothing when all the text can be written.
std::optional<std::string> unwritableTextIn(const Plist& v) {
    const auto check = [](const std::string& text, const char* what) -> std::optional<std::string> {
        // Has to come first, as firstNonXmlCharacter() relies on valid sequences.
        if (!isValidUtf8(text))
            return std::string(what) + " that is not UTF-8";
        if (auto c = firstNonXmlCharacter(text); !c.empty())
            return std::string(what) + " holding the control character " + c;
        return std::nullopt;
    };
    if (v.isString())
        return check(v.asString(), "a text");
    if (v.isArray())
        for (const auto& e : v.asArray())
            if (auto why = unwritableTextIn(e))
                return why;
    if (v.isDict())
        for (const auto& [k, e] : v.asDict()) {
            if (auto why = check(k, "a key"))
                return why;
            if (auto why = unwritableTextIn(e))
                return why;
        }
    return std::nullopt;
}

// Starts with n itself, so to move on from an element pass its next sibling.
xmlNode* firstElement(xmlNode* n) {
    while (n && !isElement(n))
        n = n->next;
    return n;
}

} // namespace

int PropertyList::depthOf(const Plist& value) {
    return depthBelow(value, 1);
}

std::optional<std::string> PropertyList::unwritableText(const Plist& value) {
    return unwritableTextIn(value);
}

// Writes whatever it is given; the checks for depth and characters are in writeFile().
std::string PropertyList::toXml(const Plist& value) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                      "<plist version=\"1.0\">\n";
    writeValue(out, value, 0);
    out += "</plist>\n";
    return out;
}

std::optional<Plist> PropertyList::fromXml(const std::string& xml) {
    // Read under the bounds of every document from outside: the file is data, never instructions.
    XmlReader::Result read = XmlReader::read(xml, {});
    if (!read.document)
        return std::nullopt;
    std::optional<Plist> result;
    xmlNode* root = xmlDocGetRootElement(read.document.get());
    // Only the first element inside the plist root is read; later ones are ignored.
    if (root && std::string(reinterpret_cast<const char*>(root->name)) == "plist") {
        xmlNode* first = root->children;
        while (first && !isElement(first))
            first = first->next;
        Plist v;
        if (first && parseValue(first, v, 0))
            result = std::move(v);
    }
    return result;
}

// Gives nothing both when the file cannot be read and when its content cannot be parsed; only the
// second case is logged here, once per path.
std::optional<Plist> PropertyList::readFile(const std::string& path, std::size_t maxBytes) {
    auto text = readFileText(path, maxBytes);
    if (!text)
        return std::nullopt;
    auto v = fromXml(*text);
    if (!v)
        Log::warningOnce("plist:" + path, "unreadable property list ignored: " + path);
    return v;
}

// Reads the top-level dictionary entry by entry, so a value that does not parse costs its own
// entry and not the whole result. The outcome is empty when the root is not a plist holding a
// dictionary.
PlistDict PropertyList::salvageDictionary(const std::string& xml) {
    PlistDict out;
    // A document refused by a bound gives nothing; one that is only broken gives what was read before
    // its fault.
    XmlReader::Options options;
    options.recover = true;
    XmlReader::Result read = XmlReader::read(xml, options);
    if (!read.document)
        return out;
    const bool wellFormed = !read.error;
    xmlDocPtr doc = read.document.get();
    xmlNode* root = xmlDocGetRootElement(doc);
    xmlNode* dict = root && std::string(reinterpret_cast<const char*>(root->name)) == "plist"
                        ? firstElement(root->children)
                        : nullptr;
    std::string lastKey;
    if (dict && std::string(reinterpret_cast<const char*>(dict->name)) == "dict") {
        for (xmlNode* c = firstElement(dict->children); c; c = firstElement(c->next)) {
            if (std::string(reinterpret_cast<const char*>(c->name)) != "key")
                continue;
            xmlNode* v = firstElement(c->next);
            if (!v)
                break;
            Plist value;
            // Depth 1, as the dictionary being walked is already the first level.
            if (parseValue(v, value, 1)) {
                lastKey = nodeText(c);
                out[lastKey] = std::move(value);
            }
            c = v;
        }
    }
    // In a broken document the last entry read may have been cut short by the fault, so it is
    // dropped. If the text ends inside "b" in
    // "<key>a</key><string>x</string><key>b</key><string>hel", the parser may still offer "hel" as
    // b's value; a is kept and b is not.
    if (!wellFormed && !lastKey.empty())
        out.erase(lastKey);
    return out;
}

bool PropertyList::writeFile(const std::string& path, const Plist& value, Durability durability, std::size_t maxBytes) {
    // Comes before the other steps because the depth count stops at the limit, while the text
    // check and the writer recurse as deep as the value goes.
    if (depthOf(value) > kMaxDepth) {
        Log::warning("not written: " + path + " nests deeper than " + std::to_string(kMaxDepth) + " levels");
        return false;
    }
    // A single such character would make the whole file unreadable, so nothing is written and a
    // file already there is left as it was.
    if (auto why = unwritableText(value)) {
        Log::warning("not written: " + path + " has " + *why);
        return false;
    }
    const std::string xml = toXml(value);
    // A maxBytes of 0 means no limit.
    if (maxBytes > 0 && xml.size() > maxBytes) {
        Log::warning("not written: " + path + " would take " + std::to_string(xml.size()) + " bytes, past the " +
                     std::to_string(maxBytes) + " it is read under");
        // Set after the warning, since writing the log can itself change errno.
        errno = EFBIG; // callers that say why read it
        return false;
    }
    // Mode 0600 gives read and write access to the file's owner alone.
    return writeFileAtomically(path, xml.data(), xml.size(), 0600, durability);
}

} // namespace pf
