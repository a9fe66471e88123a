#include "Platform/Core/XmlReader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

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

// The encodings read besides UTF-8: those that write every ASCII character as its own single byte, so
// the raw text's '<', '=' and quotes are the ones the parser reads. Answers the name libxml2 is given,
// "UTF-8" for UTF-8 itself, and nothing for any other encoding (UTF-16, UCS-4, EBCDIC, UTF-7, ...).
std::optional<std::string> xmlReaderAsciiCompatibleEncoding(std::string name) {
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "utf-8" || name == "utf8")
        return std::string("UTF-8");
    if (name == "us-ascii" || name == "ascii")
        return std::string("ASCII");
    if (name == "latin1")
        return std::string("ISO-8859-1");
    const auto numberAfter = [&name](std::string_view prefix) -> int {
        if (name.size() <= prefix.size() || name.size() > prefix.size() + 2 ||
            name.compare(0, prefix.size(), prefix) != 0)
            return -1;
        int n = 0;
        for (std::size_t i = prefix.size(); i < name.size(); ++i) {
            if (name[i] < '0' || name[i] > '9')
                return -1;
            n = n * 10 + (name[i] - '0');
        }
        return name[prefix.size()] == '0' ? -1 : n;
    };
    for (const std::string_view prefix : {"iso-8859-", "iso8859-", "iso_8859-"})
        // ISO-8859-12 was never published.
        if (const int n = numberAfter(prefix); n >= 1 && n <= 16 && n != 12)
            return "ISO-8859-" + std::to_string(n);
    for (const std::string_view prefix : {"windows-125", "cp125"})
        if (name.size() == prefix.size() + 1 && name.compare(0, prefix.size(), prefix) == 0 && name.back() >= '0' &&
            name.back() <= '8')
            return "WINDOWS-125" + std::string(1, name.back());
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
    // What libxml2 would make of the first bytes: a byte order mark or the start of a declaration in
    // another width is refused; a UTF-8 mark makes the text UTF-8 whatever its declaration says.
    // Otherwise the declared encoding is read when it writes ASCII as ASCII, and none is UTF-8.
    const bool utf8Mark = data.size() >= 3 && data.compare(0, 3, "\xEF\xBB\xBF") == 0;
    if (data.size() >= 4) {
        const xmlCharEncoding encoding = xmlDetectCharEncoding(reinterpret_cast<const unsigned char*>(data.data()), 4);
        if (encoding != XML_CHAR_ENCODING_NONE && encoding != XML_CHAR_ENCODING_UTF8) {
            result.error = xmlReaderError(kErrorNotUtf8, "the document is neither UTF-8 nor in an encoding read");
            return result;
        }
    }
    std::string encoding = "UTF-8";
    if (!utf8Mark)
        if (const auto declared = xmlReaderDeclaredEncoding(data)) {
            const auto taken = xmlReaderAsciiCompatibleEncoding(*declared);
            if (!taken) {
                result.error =
                    xmlReaderError(kErrorNotUtf8, "the document's encoding is not read: " + declared->substr(0, 40));
                return result;
            }
            encoding = *taken;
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
    // The declaration is not read again: the text is converted from the encoding chosen above.
    if (encoding != "UTF-8") {
        xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(encoding.c_str());
        if (!handler || xmlSwitchToEncoding(ctxt, handler) != 0) {
            xmlFreeParserCtxt(ctxt);
            result.error = xmlReaderError(kErrorNotUtf8, "the document's encoding is not read: " + encoding);
            return result;
        }
    }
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
