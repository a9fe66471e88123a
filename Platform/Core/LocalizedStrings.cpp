/*
 * Looks up texts in the ".strings" tables of a folder's language subfolders. A lookup builds a
 * list of languages to try, fetches each one's table through a cache keyed by file path, and stops
 * at the first table that holds the key. Tables are parsed whole on first use, and a syntax error
 * anywhere discards the entire table. One mutex covers the cache and is held for the whole search,
 * file reading included.
 */
#include "Platform/Core/LocalizedStrings.h"

#include <mutex>
#include <vector>

#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Sandbox.h"

namespace pf {

namespace {

std::mutex g_stringsMutex;
// Table path -> its texts (an empty optional for a missing or unreadable file).
std::map<std::string, std::optional<std::map<std::string, std::string>>> g_tables;

class Parser {
public:
    // Keeps a reference, so the text must outlive the parser.
    explicit Parser(const std::string& t) : m_t(t) {}

    std::optional<std::map<std::string, std::string>> run() {
        std::map<std::string, std::string> out;
        for (;;) {
            if (!skipSpace())
                return std::nullopt;
            // The text may end only here, between entries; an end inside an entry makes the whole
            // parse fail.
            if (m_i >= m_t.size())
                return out;
            std::string key, value;
            // The operands run left to right, each moving m_i on, and spell out one entry: "key" =
            // "value"; with white space or comments allowed between the parts.
            if (!readString(key) || !skipSpace() || !expect('=') || !skipSpace() || !readString(value) ||
                !skipSpace() || !expect(';'))
                return std::nullopt;
            // A repeated key keeps its last value.
            out[key] = value;
        }
    }

private:
    bool expect(char c) {
        if (m_i < m_t.size() && m_t[m_i] == c) {
            ++m_i;
            return true;
        }
        return false;
    }

    // Skips white space and comments; false for an unterminated comment.
    bool skipSpace() {
        while (m_i < m_t.size()) {
            const char c = m_t[m_i];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++m_i;
            } else if (m_t.compare(m_i, 2, "//") == 0) {
                while (m_i < m_t.size() && m_t[m_i] != '\n')
                    ++m_i;
            } else if (m_t.compare(m_i, 2, "/*") == 0) {
                const auto end = m_t.find("*/", m_i + 2);
                if (end == std::string::npos)
                    return false;
                m_i = end + 2;
            } else {
                break;
            }
        }
        return true;
    }

    // Three bytes are enough because cp comes from four hex digits, at most 0xFFFF. For 0xE9 the
    // two-byte branch gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
    static void appendUtf8(std::string& s, unsigned cp) {
        if (cp < 0x80) {
            s.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }

    bool readString(std::string& out) {
        // The opening quote is required; false means a missing quote, a bad escape or a text that
        // ends before the closing quote.
        if (!expect('"'))
            return false;
        while (m_i < m_t.size()) {
            const char c = m_t[m_i++];
            if (c == '"')
                return true;
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (m_i >= m_t.size())
                return false;
            const char e = m_t[m_i++];
            switch (e) {
            case 'n':
                out.push_back('\n');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 'U':
            case 'u': {
                // Exactly four digits must follow, so the loop below can read them without
                // checking the end each time.
                if (m_i + 4 > m_t.size())
                    return false;
                unsigned cp = 0;
                for (int k = 0; k < 4; ++k) {
                    const char h = m_t[m_i++];
                    // Each digit shifts the earlier ones up four bits: "00e9" goes 0, 0, 0xE,
                    // 0xE9.
                    cp <<= 4;
                    if (h >= '0' && h <= '9')
                        cp |= static_cast<unsigned>(h - '0');
                    else if (h >= 'a' && h <= 'f')
                        cp |= static_cast<unsigned>(h - 'a' + 10);
                    else if (h >= 'A' && h <= 'F')
                        cp |= static_cast<unsigned>(h - 'A' + 10);
                    else
                        return false;
                }
                appendUtf8(out, cp);
                break;
            }
            default:
                out.push_back(e);
                break; // \" \\ \' and anything else stand for themselves
            }
        }
        return false;
    }

    const std::string& m_t;
    std::size_t m_i = 0;
};

// The caller must hold g_stringsMutex, and may use the reference only while it does: adding tables
// leaves map elements in place, but clearCache() destroys them.
const std::optional<std::map<std::string, std::string>>& tableAt(const std::string& path) {
    auto it = g_tables.find(path);
    if (it != g_tables.end())
        return it->second;
    std::optional<std::map<std::string, std::string>> table;
    if (auto text = readFileText(path, LocalizedStrings::kMaxTableBytes)) {
        table = LocalizedStrings::parse(*text);
        if (!table)
            Log::warningOnce("strings:" + path, "unreadable strings table ignored: " + path);
    }
    // Failures are stored too, so a missing or malformed file is not read again until the cache is
    // cleared.
    return g_tables.emplace(path, std::move(table)).first->second;
}

} // namespace

// The parser refers to its text; the shortened copy made without the mark is a temporary that
// lives until run() has returned, and the result owns its strings.
std::optional<std::map<std::string, std::string>> LocalizedStrings::parse(const std::string& text) {
    // A UTF-8 byte order mark may open the file.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return Parser(text.substr(3)).run();
    return Parser(text).run();
}

std::string LocalizedStrings::localizedString(const std::string& key, const std::string& table) {
    // A text found nowhere shows as its own key.
    return lookup(Sandbox::bundlePath(), key, table).value_or(key);
}

std::optional<std::string> LocalizedStrings::lookup(const std::string& folder, const std::string& key,
                                                    const std::string& table) {
    std::vector<std::string> languages = Locale::preferredLanguages();
    // "pt-BR" also tries "pt"; English closes the list.
    std::vector<std::string> tried;
    // The short form follows its own language directly, before the user's next one: "pt-BR", "fr"
    // gives "pt-BR", "pt", "fr", "en".
    for (const auto& l : languages) {
        tried.push_back(l);
        if (auto dash = l.find('-'); dash != std::string::npos)
            tried.push_back(l.substr(0, dash));
    }
    tried.push_back("en");
    std::lock_guard lock(g_stringsMutex);
    for (const auto& lang : tried) {
        // A language comes from the environment and a table name from the caller: each is one name.
        const auto lproj = lang.find("..") == std::string::npos ? joinName(folder, lang + ".lproj") : std::nullopt;
        const auto file = lproj ? joinName(*lproj, table + ".strings") : std::nullopt;
        // A name that cannot be joined to the folder drops this language only; the search goes on
        // with the next.
        if (!file)
            continue;
        const auto& t = tableAt(*file);
        if (!t)
            continue;
        // A table without the key does not end the search, so a partly translated language falls
        // back text by text. The text is copied into the result before the lock is released.
        if (auto it = t->find(key); it != t->end())
            return it->second;
    }
    return std::nullopt;
}

void LocalizedStrings::clearCache() {
    std::lock_guard lock(g_stringsMutex);
    g_tables.clear();
}

} // namespace pf
