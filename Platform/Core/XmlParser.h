#pragma once
// An event-driven XML reader (libxml2's SAX interface) for a document read once from start to end:
// its delegate hears the start of the document and the start of every element with the element's
// name as written ("media:thumbnail"), its namespace URI (empty without one), its qualified name
// and its attributes by their names as written ("yt:name"). The document is untrusted: it is read
// without network access, its entities are not expanded, and one larger than kMaxDocumentBytes, or
// with an element of more than kMaxAttributesPerElement attributes, is refused unread. One parse per
// parser; the delegate (not owned) is called on the calling thread during parse().
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Core/Error.h"

namespace pf {

class XmlParser;

class XmlParserDelegate {
public:
    virtual ~XmlParserDelegate() = default;
    virtual void parserDidStartDocument(XmlParser& /*parser*/) {}
    virtual void parserDidStartElementNamespaceURIQualifiedNameAttributes(
        XmlParser& /*parser*/, const std::string& /*elementName*/, const std::string& /*namespaceURI*/,
        const std::string& /*qualifiedName*/, const std::map<std::string, std::string>& /*attributes*/) {}
};

class XmlParser {
public:
    static constexpr const char* kErrorDomain = "pf.xml";
    static constexpr int kErrorMalformed = 1, kErrorTooLarge = 2;
    static constexpr std::size_t kMaxDocumentBytes = 16u * 1024 * 1024;
    // libxml2 checks each attribute of an element against the ones before it, so its time grows with
    // their square: a document with an element past this bound is refused from its raw text.
    static constexpr std::size_t kMaxAttributesPerElement = 256;

    // Whether no start tag in the raw text carries more than bound attributes; one pass over the
    // text, before any parser sees it.
    static bool attributesWithinBound(std::string_view data, std::size_t bound = kMaxAttributesPerElement);

    explicit XmlParser(std::string data) : m_data(std::move(data)) {}
    XmlParser(const XmlParser&) = delete;
    XmlParser& operator=(const XmlParser&) = delete;

    void setDelegate(XmlParserDelegate* delegate) { m_delegate = delegate; }
    XmlParserDelegate* delegate() const { return m_delegate; }
    // Reads the whole document; false (with parserError) when it is not well formed or too large.
    // Elements before a fault have been reported by then.
    bool parse();
    const std::optional<Error>& parserError() const { return m_error; }

private:
    friend struct XmlParserCallbacks;
    std::string m_data;
    XmlParserDelegate* m_delegate = nullptr;
    std::optional<Error> m_error;
};

} // namespace pf
