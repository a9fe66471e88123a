#include "Platform/Core/XmlParser.h"

#include <cstring>
#include <mutex>

#include <libxml/parser.h>

namespace pf {

struct XmlParserCallbacks {
    static std::string text(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : std::string(); }
    static std::string qualified(const xmlChar* prefix, const xmlChar* local) {
        return prefix ? text(prefix) + ":" + text(local) : text(local);
    }

    static void startDocument(void* context) {
        auto* parser = static_cast<XmlParser*>(static_cast<xmlParserCtxtPtr>(context)->_private);
        if (parser->m_delegate)
            parser->m_delegate->parserDidStartDocument(*parser);
    }

    // Entities are not substituted, so the parser hands an attribute's "&" on as "&#38;" (and any
    // other entity reference as written); the value given out has the "&" back.
    static std::string attributeValue(const xmlChar* begin, const xmlChar* end) {
        const std::string raw(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin));
        std::string out;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw.compare(i, 5, "&#38;") == 0) {
                out += '&';
                i += 4;
            } else {
                out += raw[i];
            }
        }
        return out;
    }

    // Attributes come as (local name, prefix, URI, value start, value end) tuples.
    static void startElement(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri,
                             int /*namespaceCount*/, const xmlChar** /*namespaces*/, int attributeCount,
                             int /*defaultedCount*/, const xmlChar** attributes) {
        auto* parser = static_cast<XmlParser*>(static_cast<xmlParserCtxtPtr>(context)->_private);
        if (!parser->m_delegate)
            return;
        std::map<std::string, std::string> values;
        for (int i = 0; i < attributeCount; ++i) {
            const xmlChar** a = attributes + 5 * i;
            values[qualified(a[1], a[0])] = attributeValue(a[3], a[4]);
        }
        const std::string name = qualified(prefix, localName);
        parser->m_delegate->parserDidStartElementNamespaceURIQualifiedNameAttributes(*parser, name, text(uri), name,
                                                                                     values);
    }
};

namespace {

// A start tag cannot hold a '<' (nor can an attribute's value), so when no stretch of the text
// between one '<' and the next holds more '=' signs than the bound, no element can hold more
// attributes than it: one pass of plain searches answers for nearly every real document.
bool xmlParserNoStretchPastAttributeBound(std::string_view data, std::size_t bound) {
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

} // namespace

bool XmlParser::attributesWithinBound(std::string_view data, std::size_t bound) {
    if (xmlParserNoStretchPastAttributeBound(data, bound))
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

bool XmlParser::parse() {
    m_error.reset();
    if (m_data.size() > kMaxDocumentBytes) {
        m_error = Error{kErrorDomain, kErrorTooLarge, "the document is larger than the parser takes"};
        return false;
    }
    if (!attributesWithinBound(m_data)) {
        m_error = Error{kErrorDomain, kErrorTooLarge,
                        "an element has more than " + std::to_string(kMaxAttributesPerElement) + " attributes"};
        return false;
    }
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });

    xmlSAXHandler handler{};
    handler.initialized = XML_SAX2_MAGIC;
    handler.startDocument = &XmlParserCallbacks::startDocument;
    handler.startElementNs = &XmlParserCallbacks::startElement;
    xmlParserCtxtPtr context = xmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, nullptr);
    if (!context) {
        m_error = Error{kErrorDomain, kErrorMalformed, "no parser"};
        return false;
    }
    // The context is what the callbacks get; the parser rides along in it.
    context->_private = this;
    xmlCtxtUseOptions(context, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    const int status = xmlParseChunk(context, m_data.data(), static_cast<int>(m_data.size()), 1);
    const bool wellFormed = status == 0 && context->wellFormed;
    if (!wellFormed) {
        const xmlError* e = xmlCtxtGetLastError(context);
        m_error = Error{kErrorDomain, kErrorMalformed,
                        e && e->message ? std::string(e->message) : std::string("the document is not well formed")};
    }
    xmlFreeParserCtxt(context);
    return wellFormed;
}

} // namespace pf
