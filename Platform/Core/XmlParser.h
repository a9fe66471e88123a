#pragma once
// An event-driven XML reader (libxml2's SAX interface) for a document read once from start to end:
// its delegate hears the start of the document and the start of every element with the element's
// name as written ("media:thumbnail"), its namespace URI (empty without one), its qualified name
// and its attributes by their names as written ("yt:name"). The document is untrusted: it is read
// through pf::XmlReader, under its bounds (size, attributes of an element, levels, no internal
// subset, encodings that write ASCII as ASCII only). One parse per parser; the delegate (not owned) is called on the
// calling thread during parse().
#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "Platform/Core/Error.h"
#include "Platform/Core/XmlReader.h"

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
    static constexpr const char* kErrorDomain = XmlReader::kErrorDomain;
    static constexpr int kErrorMalformed = XmlReader::kErrorMalformed, kErrorTooLarge = XmlReader::kErrorTooLarge,
                         kErrorInternalSubset = XmlReader::kErrorInternalSubset,
                         kErrorNotUtf8 = XmlReader::kErrorNotUtf8, kErrorNotInEncoding = XmlReader::kErrorNotInEncoding;
    static constexpr std::size_t kMaxDocumentBytes = XmlReader::kMaxDocumentBytes;
    static constexpr std::size_t kMaxAttributesPerElement = XmlReader::kMaxAttributesPerElement;

    explicit XmlParser(std::string data) : m_data(std::move(data)) {}
    XmlParser(const XmlParser&) = delete;
    XmlParser& operator=(const XmlParser&) = delete;

    void setDelegate(XmlParserDelegate* delegate) { m_delegate = delegate; }
    XmlParserDelegate* delegate() const { return m_delegate; }
    // Reads the whole document; false (with parserError) when it is not well formed or is refused.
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
