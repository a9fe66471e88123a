#pragma once
// Property-list values and the XML property-list format (the format of the user-defaults store
// and of the small state files). Reading never throws on bad input: it answers nothing.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Core/Date.h"
#include "Platform/Core/FileUtils.h"

namespace pf {

class Plist;
using PlistArray = std::vector<Plist>;
using PlistDict = std::map<std::string, Plist>;
using Data = std::vector<std::uint8_t>;

class Plist {
public:
    enum class Type { Null, Bool, Integer, Real, String, Date, Data, Array, Dict };

    Plist() = default;
    Plist(bool b) : m_v(b) {}
    Plist(int i) : m_v(std::int64_t(i)) {}
    Plist(long i) : m_v(std::int64_t(i)) {}
    Plist(long long i) : m_v(std::int64_t(i)) {}
    Plist(unsigned i) : m_v(std::int64_t(i)) {}
    Plist(double d) : m_v(d) {}
    Plist(const char* s) : m_v(std::string(s)) {}
    Plist(std::string s) : m_v(std::move(s)) {}
    Plist(pf::Date d) : m_v(d) {}
    Plist(Data d) : m_v(std::move(d)) {}
    Plist(PlistArray a) : m_v(std::move(a)) {}
    Plist(PlistDict d) : m_v(std::move(d)) {}

    Type type() const { return static_cast<Type>(m_v.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isReal() const { return type() == Type::Real; }
    bool isNumber() const { return isInteger() || isReal() || isBool(); }
    bool isString() const { return type() == Type::String; }
    bool isDate() const { return type() == Type::Date; }
    bool isData() const { return type() == Type::Data; }
    bool isArray() const { return type() == Type::Array; }
    bool isDict() const { return type() == Type::Dict; }

    // Typed reads; a value of another type answers the fallback.
    bool asBool(bool fallback = false) const;
    std::int64_t asInteger(std::int64_t fallback = 0) const;
    double asReal(double fallback = 0) const;
    std::string asString(const std::string& fallback = {}) const;
    pf::Date asDate(pf::Date fallback = {}) const;
    const Data& asData() const;
    const PlistArray& asArray() const;
    const PlistDict& asDict() const;
    PlistArray& array(); // turns a non-array into an empty array first
    PlistDict& dict();   // turns a non-dict into an empty dict first

    // Dictionary lookup: null when absent or when this is not a dictionary.
    const Plist& operator[](const std::string& key) const;
    bool contains(const std::string& key) const;

    bool operator==(const Plist& o) const { return m_v == o.m_v; }

    // Conversion to and from JSON (dates become ISO 8601 text, data Base64 text).
    nlohmann::json toJson() const;
    static Plist fromJson(const nlohmann::json& j);

private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, pf::Date, Data, PlistArray, PlistDict> m_v;
};

class PropertyList {
public:
    // Levels of arrays and dictionaries one property list may nest (the outermost counts as one). The
    // reader refuses a document past it and the writer refuses a value past it, so whatever is written
    // reads back; it stays well below the XML parser's own limit.
    static constexpr int kMaxDepth = 100;
    // The levels of arrays and dictionaries in value (0 for a plain value); counting stops past kMaxDepth.
    static int depthOf(const Plist& value);
    // Why value cannot be written so that it reads back: a text (a value or a key) that is not UTF-8 or
    // holds a character XML cannot carry (the control characters but tab, line feed and carriage
    // return, U+FFFE, U+FFFF); none when every text can be written.
    static std::optional<std::string> unwritableText(const Plist& value);

    static std::string toXml(const Plist& value);
    static std::optional<Plist> fromXml(const std::string& xml);
    // The entries of a damaged dictionary document that still read whole (a truncated file, a value past
    // the depth limit): each entry is read on its own and a bad one is left out. When the document is
    // not well-formed its last entry read is left out too, as it may be cut short.
    static PlistDict salvageDictionary(const std::string& xml);
    // The bound of a file whose reader names none. A property list costs about 35 times its size once
    // read, so each file the app reads has a bound of its own, from what it can hold.
    static constexpr std::size_t kDefaultMaxFileBytes = 1024 * 1024;
    // Reads a file; a missing, unreadable or malformed file answers nothing (malformed logs once).
    // A file read under the given bound (pf::readFileText); none when it is unreadable.
    static std::optional<Plist> readFile(const std::string& path, std::size_t maxBytes = kDefaultMaxFileBytes);
    // Writes whole or not at all; a value nesting past kMaxDepth or holding an unwritable text is
    // refused and logged, as is one whose text would be longer than maxBytes (the bound its reader
    // reads the file under, so that nothing is written that would be set aside unread; 0: none).
    static bool writeFile(const std::string& path, const Plist& value, Durability durability = Durability::Synced,
                          std::size_t maxBytes = 0);
};

} // namespace pf
