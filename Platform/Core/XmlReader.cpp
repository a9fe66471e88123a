#include "Platform/Core/XmlReader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include <iconv.h>

#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

namespace pf {

namespace {

// What one read keeps beside libxml2's context (its _private): the caller's callbacks, which the
// guards below call on, and what the guards found.
struct XmlReaderParse {
    xmlSAXHandler given{};
    void* owner = nullptr;
    std::size_t maxDepth = 0;
    std::size_t depth = 0;
    std::optional<Error> refusal;
    // The refusal only ends the document where it stands (too many levels), as a fault of its text would,
    // so a recovering read keeps what came before.
    bool endsHere = false;
};

XmlReaderParse& xmlReaderParseOf(void* context) {
    return *static_cast<XmlReaderParse*>(static_cast<xmlParserCtxtPtr>(context)->_private);
}

Error xmlReaderError(int code, std::string message) {
    return Error{XmlReader::kErrorDomain, code, std::move(message)};
}

void xmlReaderRefuse(void* context, Error why) {
    XmlReaderParse& parse = xmlReaderParseOf(context);
    if (!parse.refusal)
        parse.refusal = std::move(why);
    xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
}

void xmlReaderRefuseDeclarations(void* context) {
    xmlReaderRefuse(context,
                    xmlReaderError(XmlReader::kErrorInternalSubset, "the document declares an internal subset"));
}

// Called once the DOCTYPE's name and external identifier are read, before any subset: a '[' next
// opens an internal one.
void xmlReaderInternalSubset(void* context, const xmlChar* name, const xmlChar* externalId, const xmlChar* systemId) {
    const auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
    if (ctxt->input && ctxt->input->cur && *ctxt->input->cur == '[') {
        xmlReaderRefuseDeclarations(context);
        return;
    }
    XmlReaderParse& parse = xmlReaderParseOf(context);
    if (parse.given.internalSubset)
        parse.given.internalSubset(context, name, externalId, systemId);
}

// Declarations are only ever read from an internal subset, refused above; these answer for any way
// into one that the check above would not see.
void xmlReaderElementDecl(void* context, const xmlChar*, int, xmlElementContentPtr) {
    xmlReaderRefuseDeclarations(context);
}
void xmlReaderAttributeDecl(void* context, const xmlChar*, const xmlChar*, int, int, const xmlChar*,
                            xmlEnumerationPtr tree) {
    // The tree is handed over to the callback.
    xmlFreeEnumeration(tree);
    xmlReaderRefuseDeclarations(context);
}
void xmlReaderEntityDecl(void* context, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
    xmlReaderRefuseDeclarations(context);
}
void xmlReaderNotationDecl(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    xmlReaderRefuseDeclarations(context);
}
void xmlReaderUnparsedEntityDecl(void* context, const xmlChar*, const xmlChar*, const xmlChar*, const xmlChar*) {
    xmlReaderRefuseDeclarations(context);
}

void xmlReaderStartElement(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri,
                           int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaultedCount,
                           const xmlChar** attributes) {
    XmlReaderParse& parse = xmlReaderParseOf(context);
    if (++parse.depth > parse.maxDepth) {
        parse.endsHere = !parse.refusal;
        xmlReaderRefuse(context, xmlReaderError(XmlReader::kErrorTooLarge, "the document nests deeper than " +
                                                                               std::to_string(parse.maxDepth) +
                                                                               " levels of elements"));
        return;
    }
    if (parse.given.startElementNs)
        parse.given.startElementNs(context, localName, prefix, uri, namespaceCount, namespaces, attributeCount,
                                   defaultedCount, attributes);
}

void xmlReaderEndElement(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri) {
    XmlReaderParse& parse = xmlReaderParseOf(context);
    if (parse.depth > 0)
        --parse.depth;
    if (parse.given.endElementNs)
        parse.given.endElementNs(context, localName, prefix, uri);
}

// A start tag cannot hold a '<' (nor can an attribute's value), so when no stretch of the text
// between one '<' and the next holds more '=' signs than the bound, no element can hold more
// attributes than it: one pass of plain searches answers for nearly every real document.
bool xmlReaderNoStretchPastAttributeBound(std::string_view data, std::size_t bound) {
    const char* p = data.data();
    const char* const end = p + data.size();
    while (p < end) {
        const char* next = static_cast<const char*>(std::memchr(p + 1, '<', static_cast<std::size_t>(end - p - 1)));
        if (!next)
            next = end;
        std::size_t equals = 0;
        for (const char* q = p; (q = static_cast<const char*>(std::memchr(q, '=', static_cast<std::size_t>(next - q))));
             ++q)
            if (++equals > bound)
                return false;
        p = next;
    }
    return true;
}

// The encoding an XML declaration at the very start names, as written; none without a declaration or
// without an encoding in it.
std::optional<std::string> xmlReaderDeclaredEncoding(std::string_view data) {
    if (data.size() < 6 || data.compare(0, 5, "<?xml") != 0 || !std::strchr(" \t\r\n", data[5]))
        return std::nullopt;
    const std::size_t end = data.find("?>");
    const std::string_view declaration = data.substr(0, end);
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    for (std::size_t at = declaration.find("encoding"); at != std::string_view::npos;
         at = declaration.find("encoding", at + 1)) {
        if (!isBlank(declaration[at - 1]))
            continue;
        std::size_t p = at + 8;
        while (p < declaration.size() && isBlank(declaration[p]))
            ++p;
        if (p >= declaration.size() || declaration[p] != '=')
            continue;
        ++p;
        while (p < declaration.size() && isBlank(declaration[p]))
            ++p;
        if (p >= declaration.size() || (declaration[p] != '"' && declaration[p] != '\''))
            continue;
        const std::size_t close = declaration.find(declaration[p], p + 1);
        if (close == std::string_view::npos)
            return std::string(declaration.substr(p + 1));
        return std::string(declaration.substr(p + 1, close - p - 1));
    }
    return std::nullopt;
}

// Labels documents give that iconv does not take as written, in capitals with everything but letters and
// digits dropped, and the name iconv knows each by. Any other label goes to iconv as written.
struct XmlReaderEncodingName {
    const char* iconvName;
    const char* labels; // separated by spaces
};
constexpr XmlReaderEncodingName kXmlReaderEncodings[] = {
    {"ASCII", "ASCII USASCII ANSIX341968 ISO646US CSASCII CP367 IBM367"},
    {"ISO-8859-1", "ISO88591 LATIN1 L1 CSISOLATIN1 CP819 IBM819"},
    {"ISO-8859-2", "ISO88592 LATIN2 L2 CSISOLATIN2"},
    {"ISO-8859-3", "ISO88593 LATIN3 L3 CSISOLATIN3"},
    {"ISO-8859-4", "ISO88594 LATIN4 L4 CSISOLATIN4"},
    {"ISO-8859-5", "ISO88595 CYRILLIC CSISOLATINCYRILLIC"},
    {"ISO-8859-6", "ISO88596 ARABIC CSISOLATINARABIC"},
    {"ISO-8859-7", "ISO88597 GREEK CSISOLATINGREEK"},
    {"ISO-8859-8", "ISO88598 HEBREW CSISOLATINHEBREW"},
    {"ISO-8859-9", "ISO88599 LATIN5 L5 CSISOLATIN5"},
    {"ISO-8859-10", "ISO885910 LATIN6 L6 CSISOLATIN6"},
    {"ISO-8859-11", "ISO885911"},
    {"ISO-8859-13", "ISO885913 LATIN7 L7"},
    {"ISO-8859-14", "ISO885914 LATIN8 L8"},
    {"ISO-8859-15", "ISO885915 LATIN9"},
    {"ISO-8859-16", "ISO885916 LATIN10 L10"},
    {"CP874", "WINDOWS874 CP874"},
    {"TIS-620", "TIS620 TIS6200 ISOIR166"},
    {"KOI8-RU", "KOI8RU"},
    {"MACINTOSH", "MACINTOSH MAC CSMACINTOSH XMACROMAN MACROMAN"},
    {"MAC-CYRILLIC", "MACCYRILLIC XMACCYRILLIC"},
    {"MAC-CENTRALEUROPE", "MACCENTRALEUROPE MACCE XMACCE XMACCENTRALEUROPE"},
    {"SJIS", "SHIFTJIS SJIS MSKANJI CSSHIFTJIS XSJIS"},
    {"CP932", "WINDOWS31J CP932 MS932 CSWINDOWS31J"},
    {"SHIFT_JISX0213", "SHIFTJISX0213"},
    {"EUC-JP", "EUCJP CSEUCPKDFMTJAPANESE UJIS XEUCJP"},
    {"EUC-JISX0213", "EUCJISX0213"},
    {"EUC-KR", "EUCKR CSEUCKR"},
    {"UHC", "UHC CP949 MSCP949 KSC56011987 KSC5601"},
    {"EUC-CN", "GB2312 EUCCN CSGB2312 CNGB"},
    {"GBK", "GBK CP936 MS936 WINDOWS936"},
    {"BIG5", "BIG5 BIGFIVE CNBIG5 CP950 CSBIG5 XXBIG5"},
    {"BIG5-HKSCS", "BIG5HKSCS"},
    {"ISO-2022-JP", "ISO2022JP CSISO2022JP"},
    {"PT154", "PT154 PTCP154 CSPTCP154 CP154"},
};

std::string xmlReaderEncodingKey(std::string_view name) {
    std::string key;
    for (const char c : name)
        if (std::isalnum(static_cast<unsigned char>(c)))
            key.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    return key;
}

// Encodings that write markup in bytes other readers show as text: in UTF-7 "+ADw-" is '<', the escapes of
// the ISO-2022 family but ISO-2022-JP (the one the web reads) and HZ's "~{" shift ASCII bytes into other
// characters, and a JOHAB lead byte takes the '<' after it. A viewer, an XML tool or a reviewer that does
// not decode them sees an element where this reader would find text, or text where it would find an
// element; the web reads none of them for that reason. The key of any of their labels, refused whether
// this system converts them or not; any other such encoding iconv opens is found by what its converter
// does (xmlReaderConverterMovesMarkup).
bool xmlReaderEncodingRefusedByName(std::string_view key) {
    if (key.find("UTF7") != std::string_view::npos)
        return true;
    for (const std::string_view prefix : {"ISO2022", "CSISO2022"})
        if (key.compare(0, prefix.size(), prefix) == 0)
            return key.substr(prefix.size()) != "JP";
    if (key.compare(0, 4, "HZGB") == 0)
        return true;
    return key == "HZ" || key == "JOHAB" || key == "CP1361" || key == "MSCP1361" || key == "REPLACEMENT";
}

// The converters of the encodings the web reads, by the key of the name iconv is given: read as they are,
// as every other reader of the document reads them (the lead bytes of Shift_JIS, Big5, GBK and gb18030
// take ASCII punctuation after them, and ISO-2022-JP has escapes: its kanji set, after ESC $ B, makes
// "<!--" two kanji, which a reader of the bytes still sees as markup), and with no need to try them.
bool xmlReaderConverterTheWebReads(std::string_view key) {
    static constexpr std::string_view kKeys[] = {
        "ISO88591",    "ISO88592",    "ISO88593",    "ISO88594",    "ISO88595",    "ISO88596",    "ISO88597",
        "ISO88598",    "ISO88599",    "ISO885910",   "ISO885913",   "ISO885914",   "ISO885915",   "ISO885916",
        "CP1250",      "CP1251",      "CP1252",      "CP1253",      "CP1254",      "CP1255",      "CP1256",
        "CP1257",      "CP1258",      "WINDOWS1250", "WINDOWS1251", "WINDOWS1252", "WINDOWS1253", "WINDOWS1254",
        "WINDOWS1255", "WINDOWS1256", "WINDOWS1257", "WINDOWS1258", "KOI8R",       "KOI8U",       "MACINTOSH",
        "MACCYRILLIC", "CP874",       "IBM866",      "CP866",       "ASCII",       "SJIS",        "CP932",
        "EUCJP",       "ISO2022JP",   "EUCKR",       "UHC",         "GBK",         "EUCCN",       "GB18030",
        "BIG5",        "BIG5HKSCS"};
    return std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys);
}

// The bytes that make markup, or switch a stateful encoding into other characters: blanks, ASCII
// punctuation, ESC, SO and SI. Letters and digits name things but open or close nothing.
bool xmlReaderIsMarkupByte(unsigned char byte) {
    const bool letterOrDigit =
        (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
    return byte == '\t' || byte == '\n' || byte == '\r' || byte == 0x0E || byte == 0x0F || byte == 0x1B ||
           (byte >= 0x20 && byte < 0x7F && !letterOrDigit);
}

// The markup characters a converter reads in what it is given, its state reset first; a byte that begins
// no character is stepped over, as it would end the document's reading.
std::string xmlReaderMarkupRead(iconv_t cd, std::string bytes) {
    std::string read;
    char out[1024];
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = bytes.data();
    std::size_t inLeft = bytes.size();
    for (bool flushing = false;;) {
        char* to = out;
        std::size_t toLeft = sizeof out;
        const std::size_t done =
            flushing ? iconv(cd, nullptr, nullptr, &to, &toLeft) : iconv(cd, &in, &inLeft, &to, &toLeft);
        for (const char* p = out; p < to; ++p)
            if (xmlReaderIsMarkupByte(static_cast<unsigned char>(*p)))
                read += *p;
        if (done != static_cast<std::size_t>(-1)) {
            if (flushing)
                break;
            flushing = true;
        } else if (errno != E2BIG) {
            if (inLeft == 0)
                break;
            ++in;
            --inLeft;
        }
    }
    return read;
}

// Whether a byte before a markup byte changes how the converter from `from` reads it (a lead byte takes
// it, an escape or a shift makes it another character), so that its bytes can say markup where other
// readers see text. The markup bytes are the ASCII ones, each to be read as itself (so a byte read as a
// markup byte it is not, or one read as another character outright, moves markup too), or, for a page
// that does not write ASCII as ASCII (EBCDIC), whichever bytes the page reads alone as markup, each to be
// read as it is alone. Every byte is tried before each markup byte, with the converter's state reset for
// each. Answered once per name and kind in the process (a few milliseconds); false when there is no
// converter, which the conversion then says.
bool xmlReaderConverterMovesMarkup(const std::string& from, bool asciiMarkup = true) {
    static std::mutex& mutex = *new std::mutex;
    static auto& answers = *new std::map<std::string, bool>;
    std::string name = from;
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    name += asciiMarkup ? "" : "\n";
    {
        std::lock_guard lock(mutex);
        if (const auto it = answers.find(name); it != answers.end())
            return it->second;
    }
    iconv_t cd = iconv_open("UTF-8", from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    std::string alone[0x100];
    std::string markup;
    for (int byte = 0; byte < 0x100; ++byte) {
        const std::string one(1, static_cast<char>(byte));
        alone[byte] = asciiMarkup ? (byte < 0x80 && xmlReaderIsMarkupByte(static_cast<unsigned char>(byte)) ? one : "")
                                  : xmlReaderMarkupRead(cd, one);
        if (!alone[byte].empty())
            markup += one;
    }
    bool moves = false;
    for (int lead = 0; lead < 0x100 && !moves; ++lead) {
        std::string tried, expected;
        for (const char byte : markup) {
            tried += static_cast<char>(lead);
            tried += byte;
        }
        for (const char byte : tried)
            expected += alone[static_cast<unsigned char>(byte)];
        moves = xmlReaderMarkupRead(cd, tried) != expected;
    }
    iconv_close(cd);
    std::lock_guard lock(mutex);
    // The names iconv opens, in capitals, are about 1,200; the bound keeps spellings it may also take.
    if (answers.size() < 4096)
        answers.emplace(std::move(name), moves);
    return moves;
}

// The characters that make XML's markup, and the blanks and line ends between it.
constexpr std::string_view kXmlReaderMarkupCharacters = "<>!?/-=\"'&[];\t\n\r ";

// Whether an EBCDIC page reads every byte IBM037 (the page its declaration is read in) reads as a markup
// character as that same character, and no other byte as one: a page that reads IBM037's '!' as a letter
// makes "<!-- />" an empty element to this reader and a comment opening to a reader of the bytes in
// IBM037. The brackets alone may sit in other bytes, as IBM1047's do, once the page's '[' is in none of
// IBM037's: they open only a CDATA section (a DOCTYPE's subset is refused), which then begins as broken
// markup to one of the two readers, so no document reads well to both with other markup. Answered once
// per name in the process; true when there is no converter, which the conversion then says.
bool xmlReaderPageReadsMarkupAsIbm037(const std::string& page) {
    static std::mutex& mutex = *new std::mutex;
    static auto& answers = *new std::map<std::string, bool>;
    std::string name = page;
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    {
        std::lock_guard lock(mutex);
        if (const auto it = answers.find(name); it != answers.end())
            return it->second;
    }
    iconv_t ours = iconv_open("UTF-8", page.c_str());
    if (ours == reinterpret_cast<iconv_t>(-1))
        return true;
    iconv_t theirs = iconv_open("UTF-8", "IBM037");
    if (theirs == reinterpret_cast<iconv_t>(-1)) {
        iconv_close(ours);
        return false;
    }
    const auto markupOf = [](iconv_t cd, int byte) {
        std::string read = xmlReaderMarkupRead(cd, std::string(1, static_cast<char>(byte)));
        std::erase_if(read, [](char c) { return kXmlReaderMarkupCharacters.find(c) == std::string_view::npos; });
        return read;
    };
    std::string own[0x100], ibm037[0x100];
    bool bracketsMayMove = true;
    for (int byte = 0; byte < 0x100; ++byte) {
        own[byte] = markupOf(ours, byte);
        ibm037[byte] = markupOf(theirs, byte);
        if (ibm037[byte].find('[') != std::string::npos && own[byte].find('[') != std::string::npos)
            bracketsMayMove = false;
    }
    iconv_close(ours);
    iconv_close(theirs);
    const auto bracketsOnly = [](const std::string& read) { return read.find_first_not_of("[]") == std::string::npos; };
    bool same = true;
    for (int byte = 0; byte < 0x100 && same; ++byte)
        same = own[byte] == ibm037[byte] || (bracketsMayMove && bracketsOnly(own[byte]) && bracketsOnly(ibm037[byte]));
    std::lock_guard lock(mutex);
    if (answers.size() < 4096)
        answers.emplace(std::move(name), same);
    return same;
}

// The name iconv is given for a declared label: "UTF-8" for UTF-8 itself, a name from the table above, or
// the label as written when it is a plain name (iconv then says whether it converts it); nothing for a
// label that is no name at all or one refused by name.
std::optional<std::string> xmlReaderEncodingRead(std::string_view declared) {
    const std::string key = xmlReaderEncodingKey(declared);
    if (key == "UTF8")
        return std::string("UTF-8");
    if (xmlReaderEncodingRefusedByName(key))
        return std::nullopt;
    for (const auto& encoding : kXmlReaderEncodings) {
        const std::string_view labels = encoding.labels;
        for (std::size_t at = 0; at < labels.size();) {
            std::size_t end = labels.find(' ', at);
            if (end == std::string_view::npos)
                end = labels.size();
            if (labels.substr(at, end - at) == key)
                return std::string(encoding.iconvName);
            at = end + 1;
        }
    }
    // iconv reads "//" as the start of its own suffixes: a name never carries one.
    const bool plain =
        !declared.empty() && declared.size() <= 40 && std::all_of(declared.begin(), declared.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("-_.:+()", c);
        });
    if (!plain)
        return std::nullopt;
    return std::string(declared);
}

// A declared name as a message shows it: short, and nothing a terminal would act on.
std::string xmlReaderShownName(std::string_view declared) {
    std::string shown(declared.substr(0, 40));
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            c = '?';
    return shown;
}

std::string xmlReaderMovesMarkupRefusal(std::string_view declared) {
    return "the document's encoding is not read: " + xmlReaderShownName(declared) +
           " (it can write markup that other readers of the same bytes see as plain text, so the web reads no "
           "document in it)";
}

std::string xmlReaderEncodingRefusal(std::string_view declared) {
    if (xmlReaderEncodingRefusedByName(xmlReaderEncodingKey(declared)))
        return xmlReaderMovesMarkupRefusal(declared);
    return "the document's encoding is not read: " + xmlReaderShownName(declared) +
           " (this system has no converter for it)";
}

// Whether a declared label names a width of Unicode that writes ASCII in more than one byte.
bool xmlReaderNamesWideUnicode(std::string_view declared) {
    const std::string key = xmlReaderEncodingKey(declared);
    for (const std::string_view prefix : {"UTF16", "UTF32", "UCS2", "UCS4", "UNICODE", "ISO10646"})
        if (key.compare(0, prefix.size(), prefix) == 0 && key != "UNICODE11UTF7")
            return true;
    return false;
}

// What the first bytes say of a document not written with ASCII bytes for ASCII: UTF-16 or UTF-32 by a
// byte order mark or by the layout of "<?" in them, or EBCDIC by that of "<?xm". The name iconv reads
// the rest with, and how many bytes of mark to skip.
struct XmlReaderLayout {
    const char* iconvName;
    std::size_t mark;
};
std::optional<XmlReaderLayout> xmlReaderWideLayout(std::string_view data) {
    const auto startsWith = [&data](std::string_view prefix) { return data.compare(0, prefix.size(), prefix) == 0; };
    using namespace std::string_view_literals;
    if (startsWith("\x00\x00\xFE\xFF"sv))
        return XmlReaderLayout{"UTF-32BE", 4};
    if (startsWith("\xFF\xFE\x00\x00"sv))
        return XmlReaderLayout{"UTF-32LE", 4};
    if (startsWith("\xFE\xFF"sv))
        return XmlReaderLayout{"UTF-16BE", 2};
    if (startsWith("\xFF\xFE"sv))
        return XmlReaderLayout{"UTF-16LE", 2};
    if (startsWith("\x00\x00\x00<"sv))
        return XmlReaderLayout{"UTF-32BE", 0};
    if (startsWith("<\x00\x00\x00"sv))
        return XmlReaderLayout{"UTF-32LE", 0};
    if (startsWith("\x00<\x00?"sv))
        return XmlReaderLayout{"UTF-16BE", 0};
    if (startsWith("<\x00?\x00"sv))
        return XmlReaderLayout{"UTF-16LE", 0};
    if (startsWith("\x4C\x6F\xA7\x94"sv))
        return XmlReaderLayout{"EBCDIC", 0};
    return std::nullopt;
}

// The text converted to UTF-8 into out, no more than maxBytes of it; or why it could not be.
std::optional<Error> xmlReaderToUtf8(std::string_view data, const std::string& from, std::string_view declared,
                                     std::size_t maxBytes, std::string& out) {
    const std::string shown = xmlReaderShownName(declared);
    iconv_t cd = iconv_open("UTF-8", from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return Error{XmlReader::kErrorDomain, XmlReader::kErrorNotUtf8,
                     "the document's encoding is not read: " + shown + " (this system has no converter for it)"};
    out.assign(std::min(maxBytes, data.size() + data.size() / 2 + 64), '\0');
    char* in = const_cast<char*>(data.data());
    std::size_t inLeft = data.size();
    std::size_t written = 0;
    std::optional<Error> why;
    // Past the input, a flush gives what a converter still holds (a character that may combine with
    // the next).
    for (bool flushing = false;;) {
        char* to = out.data() + written;
        std::size_t toLeft = out.size() - written;
        const std::size_t done =
            flushing ? iconv(cd, nullptr, nullptr, &to, &toLeft) : iconv(cd, &in, &inLeft, &to, &toLeft);
        written = out.size() - toLeft;
        if (done != static_cast<std::size_t>(-1)) {
            if (flushing)
                break;
            flushing = true;
            continue;
        }
        if (errno == E2BIG) {
            if (out.size() >= maxBytes) {
                why = Error{XmlReader::kErrorDomain, XmlReader::kErrorTooLarge,
                            "the document, in UTF-8, is larger than the parser takes (" + std::to_string(maxBytes) +
                                " bytes)"};
                break;
            }
            out.resize(std::min(maxBytes, out.size() * 2));
            continue;
        }
        const std::size_t at = data.size() - inLeft;
        if (errno == EINVAL) {
            why = Error{XmlReader::kErrorDomain, XmlReader::kErrorNotInEncoding,
                        "the document ends inside a character of " + shown};
        } else {
            char byte[8];
            std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(data[at]));
            const auto line = 1 + std::count(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(at), '\n');
            why = Error{XmlReader::kErrorDomain, XmlReader::kErrorNotInEncoding,
                        "the document is not " + shown + " text: line " + std::to_string(line) + " holds the byte " +
                            byte + ", which begins no character of it"};
        }
        break;
    }
    iconv_close(cd);
    out.resize(written);
    return why;
}

// An encoding named in the prolog anywhere but the declaration at the very start (a DOCTYPE, a second
// declaration after a comment or a blank) is never read: the text would be taken as UTF-8 and fail
// somewhere further on, so the refusal says where the name stands. The prolog alone is looked at: an ad
// may carry any text in its elements.
bool xmlReaderNamesAnEncoding(std::string_view text) {
    for (std::size_t at = text.find("encoding"); at != std::string_view::npos; at = text.find("encoding", at + 1)) {
        std::size_t p = at + 8;
        while (p < text.size() && std::strchr(" \t\r\n", text[p]))
            ++p;
        if (p < text.size() && text[p] == '=')
            return true;
    }
    return false;
}

std::optional<Error> xmlReaderEncodingNamedElsewhere(std::string_view text) {
    std::size_t p = 0;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        p = 3;
    if (text.compare(p, 5, "<?xml") == 0 && p + 5 < text.size() && std::strchr(" \t\r\n", text[p + 5])) {
        p = text.find("?>", p);
        if (p == std::string_view::npos)
            return std::nullopt;
        p += 2;
    }
    const auto refuse = [](const std::string& where) {
        return Error{XmlReader::kErrorDomain, XmlReader::kErrorNotUtf8,
                     "the document names an encoding in " + where +
                         ", which is never read: only the XML declaration at the very start names it"};
    };
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (p < text.size()) {
        while (p < text.size() && isBlank(text[p]))
            ++p;
        if (text.compare(p, 4, "<!--") == 0) {
            p = text.find("-->", p + 4);
            if (p == std::string_view::npos)
                return std::nullopt;
            p += 3;
        } else if (text.compare(p, 2, "<?") == 0) {
            const std::size_t end = text.find("?>", p + 2);
            const std::string_view body = text.substr(p + 2, end == std::string_view::npos ? end : end - p - 2);
            const std::string_view target = body.substr(0, std::min(body.find_first_of(" \t\r\n"), body.size()));
            if (xmlReaderEncodingKey(target) == "XML" && target.size() == 3 && xmlReaderNamesAnEncoding(body))
                return refuse("an XML declaration that is not at the start");
            if (end == std::string_view::npos)
                return std::nullopt;
            p = end + 2;
        } else if (text.compare(p, 9, "<!DOCTYPE") == 0) {
            // Up to the internal subset or the end, outside quotes.
            std::size_t q = p + 9;
            for (char quote = 0; q < text.size(); ++q) {
                if (quote) {
                    quote = text[q] == quote ? 0 : quote;
                } else if (text[q] == '"' || text[q] == '\'') {
                    quote = text[q];
                } else if (text[q] == '[' || text[q] == '>') {
                    break;
                }
            }
            if (xmlReaderNamesAnEncoding(text.substr(p, q - p)))
                return refuse("its DOCTYPE");
            return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace

bool XmlReader::attributesWithinBound(std::string_view data, std::size_t bound) {
    if (xmlReaderNoStretchPastAttributeBound(data, bound))
        return true;
    const char* p = data.data();
    const char* const end = p + data.size();
    const auto startsWith = [&](const char* at, const char* text) {
        const std::size_t n = std::strlen(text);
        return static_cast<std::size_t>(end - at) >= n && std::memcmp(at, text, n) == 0;
    };
    // Past the first occurrence of text after at; the end when there is none.
    const auto skipPast = [&](const char* at, const char* text) {
        const std::size_t n = std::strlen(text);
        for (const char* q = at; q + n <= end; ++q) {
            q = static_cast<const char*>(std::memchr(q, text[0], static_cast<std::size_t>(end - q)));
            if (!q || q + n > end)
                break;
            if (std::memcmp(q, text, n) == 0)
                return q + n;
        }
        return end;
    };
    while (p < end) {
        p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
        if (!p)
            break;
        if (startsWith(p, "<!--")) {
            p = skipPast(p + 4, "-->");
        } else if (startsWith(p, "<![CDATA[")) {
            p = skipPast(p + 9, "]]>");
        } else if (startsWith(p, "<?")) {
            p = skipPast(p + 2, "?>");
        } else {
            // A start tag, an end tag or a declaration: up to its '>' outside quotes (and, for a
            // declaration, outside its internal subset); only a start tag's '=' signs are counted.
            const bool startTag = p + 1 < end && p[1] != '!' && p[1] != '/';
            std::size_t attributes = 0;
            char quote = 0;
            int subset = 0;
            for (++p; p < end; ++p) {
                const char c = *p;
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (subset > 0 && c == '<' && (startsWith(p, "<!--") || startsWith(p, "<?"))) {
                    p = skipPast(p + 2, p[1] == '!' ? "-->" : "?>") - 1;
                } else if (c == '[' && !startTag) {
                    ++subset;
                } else if (c == ']' && subset > 0) {
                    --subset;
                } else if (c == '=' && startTag && ++attributes > bound) {
                    return false;
                } else if (c == '>' && subset == 0) {
                    ++p;
                    break;
                }
            }
        }
    }
    return true;
}

void XmlReader::DocumentFree::operator()(_xmlDoc* document) const {
    xmlFreeDoc(document);
}

void* XmlReader::owner(void* context) {
    return xmlReaderParseOf(context).owner;
}

void XmlReader::stop(void* context, Error why) {
    xmlReaderRefuse(context, std::move(why));
}

XmlReader::Result XmlReader::read(std::string_view data, const Options& options) {
    Result result;
    const Limits& limits = options.limits;
    // libxml2's own limits are lifted (a text node may pass its 10,000,000 bytes) only because no
    // document is larger than this.
    const std::size_t maxBytes = std::min(limits.maxBytes, kMaxDocumentBytes);
    if (data.size() > maxBytes) {
        result.error = xmlReaderError(kErrorTooLarge, "the document is larger than the parser takes (" +
                                                          std::to_string(maxBytes) + " bytes)");
        return result;
    }
    if (data.empty()) {
        result.error = xmlReaderError(kErrorMalformed, "the document is empty");
        return result;
    }
    // Every encoding is converted to UTF-8 whole before anything is counted or parsed, so the checks below
    // look at the very text the parser reads. A UTF-8 mark makes the text UTF-8 whatever its declaration
    // says, as a UTF-16 or UTF-32 mark or layout makes it that; an EBCDIC document names its code page in
    // a declaration read in the letters all of them share.
    std::string converted;
    const bool utf8Mark = data.size() >= 3 && data.compare(0, 3, "\xEF\xBB\xBF") == 0;
    if (const auto layout = utf8Mark ? std::nullopt : xmlReaderWideLayout(data)) {
        std::string from = layout->iconvName;
        std::string shown = from;
        if (from == "EBCDIC") {
            std::string head;
            xmlReaderToUtf8(data.substr(0, 256), "IBM037", "EBCDIC", 1024, head);
            const auto declared = xmlReaderDeclaredEncoding(head);
            if (!declared) {
                result.error = xmlReaderError(kErrorNotUtf8,
                                              "the document is EBCDIC text whose XML declaration names no code page");
                return result;
            }
            const auto taken = xmlReaderEncodingRead(*declared);
            if (!taken) {
                result.error = xmlReaderError(kErrorNotUtf8, xmlReaderEncodingRefusal(*declared));
                return result;
            }
            // The double-byte pages' SO makes the markup bytes after it halves of other characters, which
            // a reader of the bytes in the page the declaration is read in sees as markup; other pages read
            // some of that page's markup bytes as letters.
            if (xmlReaderConverterMovesMarkup(*taken, false) || !xmlReaderPageReadsMarkupAsIbm037(*taken)) {
                result.error = xmlReaderError(kErrorNotUtf8, xmlReaderMovesMarkupRefusal(*declared));
                return result;
            }
            from = *taken;
            shown = *declared;
        }
        if (auto why = xmlReaderToUtf8(data.substr(layout->mark), from, shown, maxBytes, converted)) {
            result.error = std::move(why);
            return result;
        }
        data = converted;
    } else if (!utf8Mark) {
        if (const auto declared = xmlReaderDeclaredEncoding(data)) {
            const auto taken = xmlReaderEncodingRead(*declared);
            if (!taken) {
                result.error = xmlReaderError(kErrorNotUtf8, xmlReaderEncodingRefusal(*declared));
                return result;
            }
            // A wide Unicode named over bytes that write ASCII as ASCII is read as UTF-8, as libxml2 does.
            if (*taken != "UTF-8" && !xmlReaderNamesWideUnicode(*declared)) {
                if (!xmlReaderConverterTheWebReads(xmlReaderEncodingKey(*taken)) &&
                    xmlReaderConverterMovesMarkup(*taken)) {
                    result.error = xmlReaderError(kErrorNotUtf8, xmlReaderMovesMarkupRefusal(*declared));
                    return result;
                }
                if (auto why = xmlReaderToUtf8(data, *taken, *declared, maxBytes, converted)) {
                    result.error = std::move(why);
                    return result;
                }
                data = converted;
            }
        }
    }
    if (auto why = xmlReaderEncodingNamedElsewhere(data)) {
        result.error = std::move(why);
        return result;
    }
    if (!attributesWithinBound(data, limits.maxAttributesPerElement)) {
        result.error =
            xmlReaderError(kErrorTooLarge, "an element has more than " +
                                               std::to_string(limits.maxAttributesPerElement) + " attributes");
        return result;
    }
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });

    xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(data.data(), static_cast<int>(data.size()));
    if (!ctxt) {
        result.error = xmlReaderError(kErrorMalformed, "no parser");
        return result;
    }
    XmlReaderParse parse;
    if (options.handler)
        parse.given = *options.handler;
    else
        xmlSAXVersion(&parse.given, 2);
    parse.owner = options.owner;
    parse.maxDepth = limits.maxDepth;
    ctxt->_private = &parse;
    *ctxt->sax = parse.given;
    // The text is UTF-8 by now, whatever its declaration names.
    int flags = XML_PARSE_NONET | XML_PARSE_IGNORE_ENC | XML_PARSE_HUGE;
    if (!options.reportErrors)
        flags |= XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    if (options.recover)
        flags |= XML_PARSE_RECOVER;
    // The options drop the complaint callbacks they silence, so the handler is taken back from the
    // context after them, and the guards go in last.
    xmlCtxtUseOptions(ctxt, flags);
    parse.given = *ctxt->sax;
    xmlSAXHandler& sax = *ctxt->sax;
    sax.initialized = XML_SAX2_MAGIC;
    sax.internalSubset = xmlReaderInternalSubset;
    sax.externalSubset = nullptr;
    sax.elementDecl = xmlReaderElementDecl;
    sax.attributeDecl = xmlReaderAttributeDecl;
    sax.entityDecl = xmlReaderEntityDecl;
    sax.notationDecl = xmlReaderNotationDecl;
    sax.unparsedEntityDecl = xmlReaderUnparsedEntityDecl;
    sax.startElementNs = xmlReaderStartElement;
    sax.endElementNs = xmlReaderEndElement;
    sax.startElement = nullptr;
    sax.endElement = nullptr;

    xmlParseDocument(ctxt);
    result.document.reset(ctxt->myDoc);
    ctxt->myDoc = nullptr;
    if (parse.refusal) {
        result.error = std::move(parse.refusal);
        if (!(parse.endsHere && options.recover))
            result.document.reset();
    } else if (!ctxt->wellFormed) {
        const xmlError* e = xmlCtxtGetLastError(ctxt);
        std::string message =
            e && e->message ? std::string(e->message) : std::string("the document is not well formed");
        while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
            message.pop_back();
        result.error = xmlReaderError(kErrorMalformed, std::move(message));
        if (!options.recover)
            result.document.reset();
    }
    ctxt->_private = nullptr;
    xmlFreeParserCtxt(ctxt);
    return result;
}

} // namespace pf
