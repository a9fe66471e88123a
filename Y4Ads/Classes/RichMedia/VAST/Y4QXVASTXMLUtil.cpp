/*
 * Turns the raw bytes of a VAST document into a libxml2 tree, then checks, queries or reads that
 * tree. The document goes through readDocumentLogged, which sets the log handler, and
 * readDocument, which runs pf::XmlReader with SAX callbacks that count nodes before passing them
 * to libxml2's own tree builder. From the tree there are two ways to an answer: XPath matches
 * copied into JSON by vastXmlDictionaryForNode, or direct readings by vastXmlNodeContent and its
 * neighbours. Both ways fold text by the same rule, so a change to one needs the same change in
 * the other. The internal readers return a raw tree that their caller must free, while
 * vastXmlParseDocument wraps it in a shared owner.
 */
#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVASTXMLUtil.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>
#include <libxml/xpath.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "Platform/Core/XmlReader.h"
#include "Y4Ads/Classes/RichMedia/Y4QXLogger.h"

namespace {

constexpr const char* kVASTXMLUtilTag = "VAST - XML Util";

void initLibxml() {
    static std::once_flag once;
    // Documents may be parsed on several threads, so call_once makes later callers wait until the
    // library's set-up has finished.
    std::call_once(once, [] { xmlInitParser(); });
}

// Counts what the tree builder is asked to make and stops the parse once past the node budget, so an
// oversized tree is never built.
struct VastXmlNodeCount {
    // Total asked for so far, the refused nodes included. It only grows, so once past the budget
    // each later callback is refused as well.
    std::size_t nodes = 0;
    bool exceeded = false;
};

// Gets the VastXmlNodeCount that readDocument passed as the reader's owner, adds to it, and tells
// the callback whether it may build. The budget itself is allowed: with a limit of 100000, a total
// of 99995 plus an element worth 5 passes, and one worth 6 is refused before any part of it is
// made.
bool vastXmlCountNodes(void* ctx, std::size_t nodes) {
    auto* count = static_cast<VastXmlNodeCount*>(pf::XmlReader::owner(ctx));
    count->nodes += nodes;
    if (count->nodes <= kVastXmlMaxDocumentNodes)
        return true;
    // The stop is requested once, with the error the caller will see. The flag also tells
    // readDocument afterwards that the node budget was the cause.
    if (!count->exceeded) {
        count->exceeded = true;
        pf::XmlReader::stop(
            ctx, pf::Error{pf::XmlReader::kErrorDomain, pf::XmlReader::kErrorTooLarge,
                           "the document has more than " + std::to_string(kVastXmlMaxDocumentNodes) + " nodes"});
    }
    return false;
}

// Counts an element with all it carries in one step, so it is built whole or not at all. Three
// attributes and one namespace declaration cost 1 + 2 * 3 + 1 = 8.
void vastXmlCountedStartElementNs(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                                  int nbNamespaces, const xmlChar** namespaces, int nbAttributes, int nbDefaulted,
                                  const xmlChar** attributes) {
    // An attribute is a node and its value another.
    if (vastXmlCountNodes(ctx, 1 + 2 * static_cast<std::size_t>(nbAttributes) + nbNamespaces))
        xmlSAX2StartElementNs(ctx, localname, prefix, uri, nbNamespaces, namespaces, nbAttributes, nbDefaulted,
                              attributes);
}

// The parser may deliver one run of text in several calls and the tree builder may join them into
// one node, so the count can run higher than the nodes really made. It errs towards refusing.
void vastXmlCountedCharacters(void* ctx, const xmlChar* ch, int len) {
    if (vastXmlCountNodes(ctx, 1))
        xmlSAX2Characters(ctx, ch, len);
}

void vastXmlCountedCdataBlock(void* ctx, const xmlChar* value, int len) {
    if (vastXmlCountNodes(ctx, 1))
        xmlSAX2CDataBlock(ctx, value, len);
}

void vastXmlCountedComment(void* ctx, const xmlChar* value) {
    if (vastXmlCountNodes(ctx, 1))
        xmlSAX2Comment(ctx, value);
}

void vastXmlCountedProcessingInstruction(void* ctx, const xmlChar* target, const xmlChar* data) {
    if (vastXmlCountNodes(ctx, 1))
        xmlSAX2ProcessingInstruction(ctx, target, data);
}

void vastXmlCountedReference(void* ctx, const xmlChar* name) {
    if (vastXmlCountNodes(ctx, 1))
        xmlSAX2Reference(ctx, name);
}

// Read as every document from outside is (pf::XmlReader: a size cap, a bound on the attributes of an
// element and on its levels, no internal subset, so no entity of the document's own, ASCII-compatible encodings only,
// no network), its tree built with each node counted; a document with too many nodes is refused. The parser's
// complaints go to this module's log.
xmlDocPtr readDocument(const VastXmlData& data, std::optional<pf::Error>* why) {
    initLibxml();
    // Empty input never reaches the reader. It is reported as malformed, and the only log line for
    // it is the one from readDocumentLogged.
    if (data.empty()) {
        if (why)
            *why = pf::Error{pf::XmlReader::kErrorDomain, pf::XmlReader::kErrorMalformed, "the document is empty"};
        return nullptr;
    }
    xmlSAXHandler handler{};
    // Fills the table with libxml2's default tree-building callbacks. This must come before the
    // assignments below, which it would otherwise overwrite; events not replaced there keep their
    // default and are not counted.
    xmlSAXVersion(&handler, 2);
    handler.startElementNs = vastXmlCountedStartElementNs;
    handler.characters = vastXmlCountedCharacters;
    // White space between elements can also become text nodes, so it is counted against the same
    // budget.
    handler.ignorableWhitespace = vastXmlCountedCharacters;
    handler.cdataBlock = vastXmlCountedCdataBlock;
    handler.comment = vastXmlCountedComment;
    handler.processingInstruction = vastXmlCountedProcessingInstruction;
    handler.reference = vastXmlCountedReference;
    VastXmlNodeCount count;
    pf::XmlReader::Options options;
    options.limits.maxAttributesPerElement = kVastXmlMaxAttributesPerElement;
    options.reportErrors = true;
    options.handler = &handler;
    // The reader is given addresses of locals here, handler and count, so both must outlive the
    // read call.
    options.owner = &count;
    pf::XmlReader::Result read =
        pf::XmlReader::read(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), options);
    // Ownership passes to the caller, who must call xmlFreeDoc.
    if (read.document)
        return read.document.release();
    const pf::Error& error = *read.error;
    if (why)
        *why = error;
    // The order matters: the node budget error also carries kErrorTooLarge, so it is told apart by
    // the flag first. The size message then needs the byte count to be over the cap as well, since
    // other limits may share that code. A malformed document gets no extra line here.
    if (count.exceeded)
        Y4QXLogger::errorWithMessage(kVASTXMLUtilTag,
                                     "Document has more than " + std::to_string(kVastXmlMaxDocumentNodes) + " nodes.");
    else if (error.code == pf::XmlReader::kErrorTooLarge && data.size() > pf::XmlReader::kMaxDocumentBytes)
        Y4QXLogger::errorWithMessage(kVASTXMLUtilTag, "Document too large: " + std::to_string(data.size()) + " bytes.");
    else if (error.code != pf::XmlReader::kErrorMalformed)
        Y4QXLogger::errorWithMessage(kVASTXMLUtilTag, "Document refused: " + error.message + ".");
    return nullptr;
}

std::string formatMessage(const char* format, va_list args) {
    if (!format)
        return {};
    // A longer message is cut to 2047 characters and still terminated. vsnprintf then returns the
    // full length, which is no failure; only a negative result is.
    char buffer[2048];
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (n < 0)
        return {};
    // Trimming drops the line end that libxml2 puts on its messages, and a message of white space
    // alone becomes empty, which the handlers do not log.
    return vastXmlTrim(buffer);
}

} // namespace

bool vastXmlAttributesWithinBound(const VastXmlData& data) {
    return pf::XmlReader::attributesWithinBound(
        std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), kVastXmlMaxAttributesPerElement);
}

// For "  a b\n" first is 2 and last is 4, so three characters, "a b", are returned and the inner
// space stays. Once first is found, last must exist too, so only the first search is tested.
std::string vastXmlTrim(const std::string& text) {
    const char* space = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(space);
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(space);
    return text.substr(first, last - first + 1);
}

// libxml2 hands a format with its arguments; the text is formatted whole rather than read from the
// first argument, which is not always a string.
#define VAST_XML_HANDLER(name, logCall, prefix)                                                                        \
    void name(void*, const char* msg, ...) {                                                                           \
        va_list args;                                                                                                  \
        va_start(args, msg);                                                                                           \
        const std::string text = formatMessage(msg, args);                                                             \
        va_end(args);                                                                                                  \
        if (!text.empty())                                                                                             \
            Y4QXLogger::logCall(kVASTXMLUtilTag, prefix + text);                                                       \
    }

// libxml2 may send one complaint as several calls, and each non-empty piece then becomes a log
// line of its own.
VAST_XML_HANDLER(vastXmlDocumentErrorHandler, errorWithMessage, "Document parser error: ")
VAST_XML_HANDLER(vastXmlSchemaParserErrorHandler, errorWithMessage, "Schema parser error: ")
VAST_XML_HANDLER(vastXmlSchemaParserWarningHandler, warningWithMessage, "Schema parser warning: ")
VAST_XML_HANDLER(vastXmlSchemaValidationErrorHandler, errorWithMessage, "Schema validation error: ")
VAST_XML_HANDLER(vastXmlSchemaValidationWarningHandler, warningWithMessage, "Schema validation warning: ")
#undef VAST_XML_HANDLER

namespace {

// Parses with this module's error handler (libxml2 keeps one per thread); logs a failure.
xmlDocPtr readDocumentLogged(const VastXmlData& data, std::optional<pf::Error>* why = nullptr) {
    // The library is set up before its error function is set. readDocument calls this again, which
    // then does nothing.
    initLibxml();
    xmlSetGenericErrorFunc(nullptr, vastXmlDocumentErrorHandler);
    xmlDocPtr doc = readDocument(data, why);
    if (!doc)
        Y4QXLogger::errorWithMessage(kVASTXMLUtilTag, "Unable to parse.");
    return doc;
}

} // namespace

bool vastXmlValidateSyntax(const VastXmlData& data) {
    xmlDocPtr doc = readDocumentLogged(data);
    if (!doc)
        return false;
    xmlFreeDoc(doc);
    return true;
}

// Parses the document, builds a schema from the second buffer and validates one against the other.
// True comes only from a validation result of 0; a document that does not parse returns before the
// schema is looked at.
bool vastXmlValidateAgainstSchema(const VastXmlData& data, const VastXmlData& schema) {
    xmlDocPtr doc = readDocumentLogged(data);
    if (!doc)
        return false;
    xmlLineNumbersDefault(1);
    // The schema's own text is read as any document is (libxml2's schema reader would substitute its
    // entities); the tree is kept until the schema made from it goes.
    pf::XmlReader::Options schemaOptions;
    // No handler or owner is set here, so the schema is held to the reader's default limits and
    // its nodes are not counted.
    schemaOptions.reportErrors = true;
    const pf::XmlReader::Result schemaRead = pf::XmlReader::read(
        std::string_view(reinterpret_cast<const char*>(schema.data()), schema.size()), schemaOptions);
    xmlSchemaPtr parsedSchema = nullptr;
    if (schemaRead.document)
        if (xmlSchemaParserCtxtPtr parserCtxt = xmlSchemaNewDocParserCtxt(schemaRead.document.get())) {
            xmlSchemaSetParserErrors(parserCtxt, vastXmlSchemaParserErrorHandler, vastXmlSchemaParserWarningHandler,
                                     nullptr);
            parsedSchema = xmlSchemaParse(parserCtxt);
            xmlSchemaFreeParserCtxt(parserCtxt);
        }
    // Starts as a failure, so that when no validation context can be made the internal error
    // branch below is taken. xmlSchemaValidateDoc gives 0 for valid, a positive code for invalid
    // and -1 for its own errors.
    int result = -1;
    if (xmlSchemaValidCtxtPtr validCtxt = xmlSchemaNewValidCtxt(parsedSchema)) {
        xmlSchemaSetValidErrors(validCtxt, vastXmlSchemaValidationErrorHandler, vastXmlSchemaValidationWarningHandler,
                                nullptr);
        result = xmlSchemaValidateDoc(validCtxt, doc);
        // The context refers to both the schema and the document, so it is freed before either of
        // them.
        xmlSchemaFreeValidCtxt(validCtxt);
    }
    if (result == 0)
        Y4QXLogger::errorWithMessage(kVASTXMLUtilTag, "document is valid");
    else if (result > 0)
        Y4QXLogger::errorWithMessage(kVASTXMLUtilTag, "document is invalid");
    else
        Y4QXLogger::errorWithMessage(kVASTXMLUtilTag, "validation generated an internal error");
    xmlFreeDoc(doc);
    if (parsedSchema)
        xmlSchemaFree(parsedSchema);
    return result == 0;
}

std::optional<nlohmann::json> vastXmlQueryData(const VastXmlData& data, const std::string& query) {
    // The handler is installed here too: a worker thread that never ran a check would print to
    // standard error.
    xmlDocPtr doc = readDocumentLogged(data);
    if (!doc)
        return std::nullopt;
    // The matches are copies in JSON and hold no pointers into the tree, so the document can be
    // freed before they are returned.
    auto result = vastXmlPerformXPathQuery(doc, query);
    xmlFreeDoc(doc);
    return result;
}

// Evaluates the query, converts each matched node and frees the XPath objects on every way out.
// The document stays the caller's.
std::optional<nlohmann::json> vastXmlPerformXPathQuery(xmlDocPtr doc, const std::string& query) {
    xmlXPathContextPtr context = xmlXPathNewContext(doc);
    if (!context) {
        Y4QXLogger::errorWithMessage(kVASTXMLUtilTag, "Unable to create XPath context.");
        return std::nullopt;
    }
    xmlXPathObjectPtr object = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(query.c_str()), context);
    if (!object) {
        Y4QXLogger::errorWithMessage(kVASTXMLUtilTag, "Unable to evaluate XPath.");
        xmlXPathFreeContext(context);
        return std::nullopt;
    }
    // A query that yields a number, string or boolean, such as count(//Ad), has no node set and
    // gives nothing rather than an empty array.
    if (!object->nodesetval) {
        Y4QXLogger::debugWithMessage(kVASTXMLUtilTag, "Nodes was nil.");
        xmlXPathFreeObject(object);
        xmlXPathFreeContext(context);
        return std::nullopt;
    }
    nlohmann::json matches = nlohmann::json::array();
    // With no parent to fold into, a text node matched directly, as by //Ad/text(), is kept as an
    // entry with its text untrimmed. Conversion must finish before the XPath object is freed,
    // since that frees the node set.
    for (int i = 0; i < object->nodesetval->nodeNr; ++i)
        if (auto node = vastXmlDictionaryForNode(object->nodesetval->nodeTab[i], nullptr))
            matches.push_back(std::move(*node));
    xmlXPathFreeObject(object);
    xmlXPathFreeContext(context);
    return matches;
}

// Only these node kinds share xmlNode's layout up to its content field; attributes, documents and
// namespace records have other fields there.
static bool hasContentField(xmlElementType type) {
    switch (type) {
    case XML_ELEMENT_NODE:
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_ENTITY_REF_NODE:
    case XML_PI_NODE:
    case XML_COMMENT_NODE:
        return true;
    default:
        return false;
    }
}

// Converts a node and, by recursion, what lies below it. A text child writes itself into its
// parent's dictionary and returns nothing, so callers add only what comes back. <A> x <B/> y </A>
// gives A a "nodeContent" of "xy" and one child, B.
std::optional<nlohmann::json> vastXmlDictionaryForNode(xmlNodePtr node, nlohmann::json* parent) {
    nlohmann::json dict = nlohmann::json::object();
    // An XPath match on a namespace is really an xmlNs behind an xmlNode pointer. It must be
    // handled before name, content or children are read, because those fields are not there.
    if (node->type == XML_NAMESPACE_DECL) {
        const auto* ns = reinterpret_cast<const xmlNs*>(node);
        if (ns->prefix)
            dict["nodeName"] = reinterpret_cast<const char*>(ns->prefix);
        if (ns->href)
            dict["nodeContent"] = reinterpret_cast<const char*>(ns->href);
        return dict;
    }
    const bool named = node->name != nullptr;
    if (named)
        dict["nodeName"] = reinterpret_cast<const char*>(node->name);
    if (hasContentField(node->type) && node->content) {
        std::string content = reinterpret_cast<const char*>(node->content);
        // libxml2 names its text nodes "text", while a CDATA node has no name and so stays a
        // child. An element that happens to be called text has no content of its own and does not
        // get this far.
        if (parent && named && xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>("text")) == 0) {
            const std::string trimmed = vastXmlTrim(content);
            // Later runs are appended with nothing between them, since each was trimmed first.
            auto it = parent->find("nodeContent");
            if (it != parent->end() && it->is_string())
                *it = it->get<std::string>() + trimmed;
            else
                (*parent)["nodeContent"] = trimmed;
            return std::nullopt;
        }
        // Content kept on the node itself, such as that of a comment or CDATA section, is not
        // trimmed.
        dict["nodeContent"] = std::move(content);
    }
    if (node->type == XML_ELEMENT_NODE) {
        nlohmann::json attributes = nlohmann::json::array();
        for (xmlAttrPtr attr = node->properties; attr; attr = attr->next) {
            nlohmann::json attribute = nlohmann::json::object();
            if (attr->name)
                attribute["attributeName"] = reinterpret_cast<const char*>(attr->name);
            // An attribute's value is a child node. Passing the attribute as parent folds a text
            // value into its "nodeContent"; "attributeContent" appears only when the first value
            // node is of a kind that does not fold.
            if (attr->children)
                if (auto child = vastXmlDictionaryForNode(attr->children, &attribute))
                    attribute["attributeContent"] = std::move(*child);
            if (!attribute.empty())
                attributes.push_back(std::move(attribute));
        }
        if (!attributes.empty())
            dict["nodeAttributeArray"] = std::move(attributes);
    }
    nlohmann::json children = nlohmann::json::array();
    // This also serves an attribute matched directly, as by //@id: it has no content field, and
    // its value is folded in from its text child here.
    for (xmlNodePtr child = node->children; child; child = child->next)
        if (auto converted = vastXmlDictionaryForNode(child, &dict))
            children.push_back(std::move(*converted));
    if (!children.empty())
        dict["nodeChildArray"] = std::move(children);
    return dict;
}

std::shared_ptr<_xmlDoc> vastXmlParseDocument(const VastXmlData& data, std::optional<pf::Error>* why) {
    xmlDocPtr doc = readDocumentLogged(data, why);
    if (!doc)
        return nullptr;
    // Node pointers taken from this tree are valid only while some owner of it lives.
    return std::shared_ptr<_xmlDoc>(doc, xmlFreeDoc);
}

std::optional<nlohmann::json> vastXmlQueryDocument(_xmlDoc* doc, const std::string& query) {
    if (!doc)
        return std::nullopt;
    // XPath errors go to the log on whichever thread reads.
    xmlSetGenericErrorFunc(nullptr, vastXmlDocumentErrorHandler);
    return vastXmlPerformXPathQuery(doc, query);
}

namespace {

// The same test by which vastXmlDictionaryForNode folds a child into its parent. The two must stay
// alike, or the direct readings will differ from the dictionary form.
bool vastXmlIsFoldedText(const xmlNode* node) {
    return hasContentField(node->type) && node->content && node->name &&
           xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>("text")) == 0;
}

} // namespace

// A node with content of its own, such as a comment or CDATA section, gives it untrimmed; for an
// element that field is null and its direct text children are joined instead. Text deeper down is
// not included.
std::optional<std::string> vastXmlNodeContent(const _xmlNode* node) {
    if (!node || node->type == XML_NAMESPACE_DECL)
        return std::nullopt;
    if (hasContentField(node->type) && node->content)
        return std::string(reinterpret_cast<const char*>(node->content));
    std::optional<std::string> folded;
    for (const xmlNode* child = node->children; child; child = child->next)
        if (vastXmlIsFoldedText(child)) {
            // Created at the first text child, even one of white space only, so such an element
            // gives an empty string and one without text children gives nothing.
            if (!folded)
                folded.emplace();
            *folded += vastXmlTrim(reinterpret_cast<const char*>(child->content));
        }
    return folded;
}

// Finds the first child that would have an entry in "nodeChildArray" and reads it. For <A> x
// <!--c--><![CDATA[ y ]]></A> the text is passed over, then the result is " y " with comments
// skipped and "c" without.
std::optional<std::string> vastXmlFirstChildContent(const _xmlNode* node, bool skipComments) {
    if (!node || node->type == XML_NAMESPACE_DECL)
        return std::nullopt;
    for (const xmlNode* child = node->children; child; child = child->next) {
        if (vastXmlIsFoldedText(child))
            continue;
        // By name, as the dictionary form tells them apart.
        if (skipComments && child->name && xmlStrcmp(child->name, reinterpret_cast<const xmlChar*>("comment")) == 0)
            continue;
        // The search ends at this child even when it has no content; later siblings are not tried.
        return vastXmlNodeContent(child);
    }
    return std::nullopt;
}

// Walks the attributes in order and compares names exactly, case included. libxml2 keeps a
// namespace prefix apart from the name, so the prefix plays no part in the match.
std::optional<std::string> vastXmlAttributeContent(const _xmlNode* node, const char* name) {
    if (!node || node->type != XML_ELEMENT_NODE)
        return std::nullopt;
    for (const xmlAttr* attr = node->properties; attr; attr = attr->next) {
        if (!attr->name || xmlStrcmp(attr->name, reinterpret_cast<const xmlChar*>(name)) != 0)
            continue;
        // Only the value's first node is read, and only text folds into the attribute.
        const xmlNode* value = attr->children;
        if (value && vastXmlIsFoldedText(value))
            return vastXmlTrim(reinterpret_cast<const char*>(value->content));
        // The first attribute of the name decides: when its value is missing or does not start
        // with text, the answer is nothing and no further attribute is tried.
        return std::nullopt;
    }
    return std::nullopt;
}
