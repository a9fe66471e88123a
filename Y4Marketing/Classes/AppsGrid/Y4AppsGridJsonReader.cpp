/*
 * Turns the grid's answer text into a JSON document, trying a fast single-pass reader before the
 * general one. The fast reader moves one cursor through the bytes and builds values in place,
 * recursing through readValue for nested objects and arrays. Its read methods share that cursor
 * and expect it on the first byte of their value; on success they leave it just past the value. A
 * false from any of them ends the whole attempt, and the general reader then starts again from the
 * untouched text.
 */
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridJsonReader.h"

#include "Y4Marketing/Classes/Utils/Y4JSONArrayExt.h"

namespace y4grid {

namespace {

// Length of the well-formed UTF-8 sequence at p (RFC 3629: no overlong forms, no surrogates, nothing
// above U+10FFFF), 0 when it is not one. The general reader accepts exactly these.
std::size_t utf8SequenceLength(const unsigned char* p, const unsigned char* end) {
    // Tests the bound before it reads the byte. Callers check the bytes in order with &&, so a
    // sequence cut off at the end of the text fails without a read past it.
    const auto in = [&](std::size_t i, unsigned char lo, unsigned char hi) {
        return p + i < end && p[i] >= lo && p[i] <= hi;
    };
    const unsigned char c = p[0];
    // Lead bytes 0xC0 and 0xC1 could only start overlong forms of ASCII, so the range begins at
    // 0xC2.
    if (c >= 0xC2 && c <= 0xDF)
        return in(1, 0x80, 0xBF) ? 2 : 0;
    // The second byte starts at 0xA0 because a lower one would encode a value below U+0800, which
    // fits in two bytes.
    if (c == 0xE0)
        return in(1, 0xA0, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
        return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
    // The second byte stops at 0x9F: 0xED 0xA0 0x80 would be U+D800, the first surrogate.
    if (c == 0xED)
        return in(1, 0x80, 0x9F) && in(2, 0x80, 0xBF) ? 3 : 0;
    // The second byte starts at 0x90, as anything lower would be a value below U+10000, which fits
    // in three bytes.
    if (c == 0xF0)
        return in(1, 0x90, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3)
        return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    // 0xF4 0x8F 0xBF 0xBF is U+10FFFF, the last code point, so a second byte of 0x90 or more is
    // refused.
    if (c == 0xF4)
        return in(1, 0x80, 0x8F) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    return 0;
}

// Reads straight from the bytes into the document's own containers: no token buffer, each string
// made once and each member placed where it stays. Every read answers false at the first thing outside
// the plain form; what was built so far is then dropped.
class PlainReader {
public:
    // Keeps pointers into the text without copying it, so the string has to outlive the reader.
    explicit PlainReader(const std::string& text)
        : m_p(reinterpret_cast<const unsigned char*>(text.data())), m_end(m_p + text.size()) {}

    bool readDocument(nlohmann::json& out) {
        skipSpace();
        // Takes an object at the top level only. A text that starts with "[" is left to the
        // general reader.
        if (m_p == m_end || *m_p != '{' || !readValue(out, 0))
            return false;
        skipSpace();
        // Anything but white space after the closing brace fails the read.
        return m_p == m_end;
    }

private:
    void skipSpace() {
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    bool readWord(const char* word, std::size_t n) {
        // Compares the remaining length first, so "tru" at the end of the text fails without
        // reading beyond it.
        if (static_cast<std::size_t>(m_end - m_p) < n ||
            std::char_traits<char>::compare(reinterpret_cast<const char*>(m_p), word, n) != 0)
            return false;
        m_p += n;
        return true;
    }

    // The depth passed in is that of the enclosing container. The top-level object is read with 0
    // and so has depth 1, and each object or array inside adds one.
    bool readValue(nlohmann::json& out, int depth) {
        if (m_p == m_end)
            return false;
        switch (*m_p) {
        case '{':
            return readObject(out, depth + 1);
        case '[':
            return readArray(out, depth + 1);
        case '"': {
            std::string s;
            if (!readString(s))
                return false;
            out = std::move(s);
            return true;
        }
        case 't':
            // The value is set before the word is checked; if the check fails, the whole document
            // is dropped, so the early value does no harm.
            out = true;
            return readWord("true", 4);
        case 'f':
            out = false;
            return readWord("false", 5);
        case 'n':
            out = nullptr;
            return readWord("null", 4);
        default:
            return false; // numbers keep the general reader's exact integer and float rules
        }
    }

    bool readObject(nlohmann::json& out, int depth) {
        // Bounds the recursion, and so the stack used, for deeply nested text.
        if (depth > Y4JSONArrayExt::kMaxDepth)
            return false;
        ++m_p;
        out = nlohmann::json::object();
        auto& members = out.get_ref<nlohmann::json::object_t&>();
        skipSpace();
        if (m_p != m_end && *m_p == '}') {
            ++m_p;
            return true;
        }
        // One string serves all the names of this object. readString assigns to it afresh, so its
        // state after the move below does not matter.
        std::string name;
        for (;;) {
            skipSpace();
            if (m_p == m_end || *m_p != '"' || !readString(name))
                return false;
            skipSpace();
            if (m_p == m_end || *m_p != ':')
                return false;
            ++m_p;
            skipSpace();
            // A repeated name keeps its place and takes the later value, as in the general reader.
            nlohmann::json& slot = members.try_emplace(std::move(name)).first->second;
            if (!readValue(slot, depth))
                return false;
            skipSpace();
            if (m_p == m_end)
                return false;
            // After a comma the loop needs another quoted name, so a trailing comma as in
            // {"a":"x",} fails.
            if (*m_p == ',') {
                ++m_p;
                continue;
            }
            if (*m_p != '}')
                return false;
            ++m_p;
            return true;
        }
    }

    bool readArray(nlohmann::json& out, int depth) {
        if (depth > Y4JSONArrayExt::kMaxDepth)
            return false;
        ++m_p;
        out = nlohmann::json::array();
        auto& elements = out.get_ref<nlohmann::json::array_t&>();
        skipSpace();
        if (m_p != m_end && *m_p == ']') {
            ++m_p;
            return true;
        }
        for (;;) {
            skipSpace();
            // The element is made first and filled in place. Nested reads grow their own
            // containers, not this vector, so the reference from back() holds until the next pass.
            // For ["a",] the second pass finds "]" where a value must start and fails.
            elements.emplace_back();
            if (!readValue(elements.back(), depth))
                return false;
            skipSpace();
            if (m_p == m_end)
                return false;
            if (*m_p == ',') {
                ++m_p;
                continue;
            }
            if (*m_p != ']')
                return false;
            ++m_p;
            return true;
        }
    }

    bool readString(std::string& out) {
        ++m_p;
        const unsigned char* start = m_p;
        // Runs over plain ASCII without copying, then assigns the run at once. A string with no
        // escape and no byte from 0x80 up is finished by the first pass of the loop below.
        while (m_p != m_end && *m_p != '"' && *m_p != '\\' && *m_p >= 0x20 && *m_p < 0x80)
            ++m_p;
        if (m_p == m_end)
            return false;
        out.assign(reinterpret_cast<const char*>(start), reinterpret_cast<const char*>(m_p));
        for (;;) {
            if (m_p == m_end)
                return false;
            const unsigned char c = *m_p;
            if (c == '"') {
                ++m_p;
                return true;
            }
            // Raw control characters are not allowed inside a JSON string; they have to be written
            // as escapes.
            if (c < 0x20)
                return false;
            if (c < 0x80 && c != '\\') {
                out.push_back(static_cast<char>(c));
                ++m_p;
            } else if (c >= 0x80) {
                const std::size_t n = utf8SequenceLength(m_p, m_end);
                if (n == 0)
                    return false;
                out.append(reinterpret_cast<const char*>(m_p), n);
                m_p += n;
            } else {
                // Steps over the backslash, and the switch then consumes the byte after it, so
                // "\n" in the text becomes one line feed.
                if (++m_p == m_end)
                    return false;
                switch (*m_p++) {
                case '"':
                    out.push_back('"');
                    break;
                case '\\':
                    out.push_back('\\');
                    break;
                case '/':
                    out.push_back('/');
                    break;
                case 'b':
                    out.push_back('\b');
                    break;
                case 'f':
                    out.push_back('\f');
                    break;
                case 'n':
                    out.push_back('\n');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                default:
                    return false; // "\u" and anything else: the general reader
                }
            }
        }
    }

    const unsigned char* m_p;
    const unsigned char* m_end;
};

} // namespace

std::optional<nlohmann::json> readPlainGridDocumentForTests(const std::string& text) {
    nlohmann::json doc;
    if (!PlainReader(text).readDocument(doc))
        return std::nullopt;
    return doc;
}

std::optional<nlohmann::json> readGridDocument(const std::string& text) {
    nlohmann::json doc;
    // A failed attempt may leave a half-built document, which is not used: the general reader
    // works from the text alone.
    if (PlainReader(text).readDocument(doc))
        return doc;
    return Y4JSONArrayExt::getDictionaryFromJSONStr(text);
}

} // namespace y4grid
