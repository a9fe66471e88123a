#include "Platform/Core/XmlParser.h"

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

bool XmlParser::parse() {
    m_error.reset();
    if (m_data.size() > kMaxDocumentBytes) {
        m_error = Error{kErrorDomain, kErrorTooLarge, "the document is larger than the parser takes"};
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
