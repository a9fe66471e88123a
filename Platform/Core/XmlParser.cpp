/*
 * Turns libxml2's SAX callbacks into calls on an XmlParser's delegate. parse() hands
 * XmlReader::read a handler and itself as owner; while the read runs, each callback gets the
 * parser back from the context. Names and values are copied into strings before the delegate sees
 * them.
 */
#include "Platform/Core/XmlParser.h"

#include <libxml/parser.h>

#include "Platform/Core/XmlReader.h"

namespace pf {

struct XmlParserCallbacks {
    static std::string text(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : std::string(); }
    static std::string qualified(const xmlChar* prefix, const xmlChar* local) {
        return prefix ? text(prefix) + ":" + text(local) : text(local);
    }

    static void startDocument(void* context) {
        auto* parser = static_cast<XmlParser*>(XmlReader::owner(context));
        if (parser->m_delegate)
            parser->m_delegate->parserDidStartDocument(*parser);
    }

    // Entities are not substituted, so the parser hands an attribute's "&" on as "&#38;" (and any
    // other entity reference as written); the value given out has the "&" back.
    static std::string attributeValue(const xmlChar* begin, const xmlChar* end) {
        // The value has no terminating zero of its own, so its length comes from the two pointers.
        const std::string raw(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin));
        std::string out;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            // In "a&#38;b" the match at index 1 adds "&" and moves i to 5; the loop's own step
            // then lands on "b". Output is not scanned again, so "&#38;#38;" gives "&#38;".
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
        auto* parser = static_cast<XmlParser*>(XmlReader::owner(context));
        if (!parser->m_delegate)
            return;
        std::map<std::string, std::string> values;
        for (int i = 0; i < attributeCount; ++i) {
            // Five pointers per attribute: the second one's start at index 5.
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
    // Callbacks not set here stay null, so text is dropped and no document tree is built.
    xmlSAXHandler handler{};
    handler.initialized = XML_SAX2_MAGIC;
    handler.startDocument = &XmlParserCallbacks::startDocument;
    handler.startElementNs = &XmlParserCallbacks::startElement;
    XmlReader::Options options;
    options.handler = &handler;
    options.owner = this;
    XmlReader::Result result = XmlReader::read(m_data, options);
    m_error = std::move(result.error);
    return !m_error;
}

} // namespace pf
