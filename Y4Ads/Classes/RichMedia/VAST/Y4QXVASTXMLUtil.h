#pragma once
// Well-formedness and schema checks and XPath queries over VAST documents, on libxml2. Each entry
// takes the document's raw bytes, parses them itself and frees what it parsed; matches come back in
// the node dictionary form, so no other VAST code touches libxml2 types:
//   "nodeName", "nodeContent", "nodeAttributeArray" (of {"attributeName", "nodeContent",
//   "attributeContent"}) and "nodeChildArray".
// An element's direct text children are trimmed and joined into its "nodeContent"; CDATA and
// comments stay children. Free functions with no state of their own; any thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Core/XmlReader.h"

struct _xmlDoc;
struct _xmlNode;

using VastXmlData = std::vector<std::uint8_t>;

bool vastXmlValidateSyntax(const VastXmlData& data);
bool vastXmlValidateAgainstSchema(const VastXmlData& data, const VastXmlData& schema);
// The array of matches (empty when nothing matches), or nothing when the data does not parse or the
// query fails.
std::optional<nlohmann::json> vastXmlQueryData(const VastXmlData& data, const std::string& query);
std::optional<nlohmann::json> vastXmlPerformXPathQuery(_xmlDoc* doc, const std::string& query);
// Nothing when the node is a text node folded into parent.
std::optional<nlohmann::json> vastXmlDictionaryForNode(_xmlNode* node, nlohmann::json* parent);

// libxml2's callbacks: each logs the message under the tag "VAST - XML Util".
void vastXmlDocumentErrorHandler(void* ctx, const char* msg, ...);
void vastXmlSchemaParserErrorHandler(void* ctx, const char* msg, ...);
void vastXmlSchemaParserWarningHandler(void* ctx, const char* msg, ...);
void vastXmlSchemaValidationErrorHandler(void* ctx, const char* msg, ...);
void vastXmlSchemaValidationWarningHandler(void* ctx, const char* msg, ...);

// For a document queried many times: parsed once, as the queries above parse it (nothing when it does
// not parse, which is logged, and why is set to the reader's reason), freed with its last owner.
std::shared_ptr<_xmlDoc> vastXmlParseDocument(const VastXmlData& data, std::optional<pf::Error>* why = nullptr);
// vastXmlQueryData on a document parsed already.
std::optional<nlohmann::json> vastXmlQueryDocument(_xmlDoc* doc, const std::string& query);

// Readings of a parsed tree that give what the node dictionary form would hold, without building it:
// the node's "nodeContent" (an element's text children trimmed and joined; nothing when it has none);
std::optional<std::string> vastXmlNodeContent(const _xmlNode* node);
// the "nodeContent" of the first entry of its "nodeChildArray" (folded text makes no entry), comments
// skipped when asked;
std::optional<std::string> vastXmlFirstChildContent(const _xmlNode* node, bool skipComments);
// the "nodeContent" of the first attribute of that name in its "nodeAttributeArray".
std::optional<std::string> vastXmlAttributeContent(const _xmlNode* node, const char* name);

// At most this many nodes (elements, attributes, text runs, comments, references) in one document: a
// parsed node costs tens of times the bytes that wrote it, so the size cap alone bounds nothing.
constexpr std::size_t kVastXmlMaxDocumentNodes = 100000;
// At most this many attributes on one element, checked on the raw text first (see pf::XmlReader, through
// which every document here is read).
constexpr std::size_t kVastXmlMaxAttributesPerElement = pf::XmlReader::kMaxAttributesPerElement;
// Whether no start tag in the raw document carries more than kVastXmlMaxAttributesPerElement
// attributes; one pass over the text, before any parser sees it.
bool vastXmlAttributesWithinBound(const VastXmlData& data);

// The text with white space and line ends taken off both ends.
std::string vastXmlTrim(const std::string& text);
