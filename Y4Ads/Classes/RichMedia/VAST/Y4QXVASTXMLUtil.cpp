#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVASTXMLUtil.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>
#include <libxml/xpath.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "Y4Ads/Classes/RichMedia/Y4QXLogger.h"

namespace {

constexpr const char* kVASTXMLUtilTag = "VAST - XML Util";

void initLibxml() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

// As large as a fetched document may be.
constexpr std::size_t kMaxDocumentBytes = 16u * 1024 * 1024;
// A document's text as its readers see it, with each entity reference standing for its whole
// text: a small document can name one large entity many times, and every reader copies it again.
constexpr std::size_t kExpansionAllowance = 1u * 1024 * 1024;

// Text and nodes reached from node as the readers below walk them, an entity's text once for
// each reference to it; false once past budget.
bool withinBudget(xmlNodePtr node, std::size_t& budget, int depth) {
    if (depth > 256)
        return false;
    for (; node; node = node->next) {
        std::size_t cost = 1;
        switch (node->type) {
        case XML_ELEMENT_NODE:
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_PI_NODE:
        case XML_COMMENT_NODE:
            if (node->content)
                cost += static_cast<std::size_t>(xmlStrlen(node->content));
            break;
        default:
            break;
        }
        if (cost > budget)
            return false;
        budget -= cost;
        if (node->type == XML_ELEMENT_NODE)
            for (xmlAttrPtr attr = node->properties; attr; attr = attr->next)
                if (!withinBudget(attr->children, budget, depth + 1))
                    return false;
        if (node->type != XML_ATTRIBUTE_NODE && node->type != XML_NAMESPACE_DECL &&
            !withinBudget(node->children, budget, depth + 1))
            return false;
    }
    return true;
}

// No option of the documents' own may reach the network, and entities are never expanded in
// place; a document too large, or whose text grows too much through its entities, is refused.
xmlDocPtr readDocument(const VastXmlData& data) {
    initLibxml();
    if (data.empty())
        return nullptr;
    if (data.size() > kMaxDocumentBytes) {
        Y4QXLogger::errorWithMessage(kVASTXMLUtilTag, "Document too large: " + std::to_string(data.size()) + " bytes.");
        return nullptr;
    }
    xmlDocPtr doc = xmlReadMemory(reinterpret_cast<const char*>(data.data()), static_cast<int>(data.size()), "",
                                  nullptr, XML_PARSE_NONET);
    std::size_t budget = 2 * data.size() + kExpansionAllowance;
    if (doc && !withinBudget(doc->children, budget, 0)) {
        Y4QXLogger::errorWithMessage(kVASTXMLUtilTag, "Document's text grows too large through its entities.");
        xmlFreeDoc(doc);
        return nullptr;
    }
    return doc;
}

std::string formatMessage(const char* format, va_list args) {
    if (!format)
        return {};
    char buffer[2048];
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (n < 0)
        return {};
    return vastXmlTrim(buffer);
}

} // namespace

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

VAST_XML_HANDLER(vastXmlDocumentErrorHandler, errorWithMessage, "Document parser error: ")
VAST_XML_HANDLER(vastXmlSchemaParserErrorHandler, errorWithMessage, "Schema parser error: ")
VAST_XML_HANDLER(vastXmlSchemaParserWarningHandler, warningWithMessage, "Schema parser warning: ")
VAST_XML_HANDLER(vastXmlSchemaValidationErrorHandler, errorWithMessage, "Schema validation error: ")
VAST_XML_HANDLER(vastXmlSchemaValidationWarningHandler, warningWithMessage, "Schema validation warning: ")
#undef VAST_XML_HANDLER

namespace {

// Parses with this module's error handler (libxml2 keeps one per thread); logs a failure.
xmlDocPtr readDocumentLogged(const VastXmlData& data) {
    initLibxml();
    xmlSetGenericErrorFunc(nullptr, vastXmlDocumentErrorHandler);
    xmlDocPtr doc = readDocument(data);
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

bool vastXmlValidateAgainstSchema(const VastXmlData& data, const VastXmlData& schema) {
    xmlDocPtr doc = readDocumentLogged(data);
    if (!doc)
        return false;
    xmlLineNumbersDefault(1);
    xmlSchemaPtr parsedSchema = nullptr;
    if (xmlSchemaParserCtxtPtr parserCtxt =
            xmlSchemaNewMemParserCtxt(reinterpret_cast<const char*>(schema.data()), static_cast<int>(schema.size()))) {
        xmlSchemaSetParserErrors(parserCtxt, vastXmlSchemaParserErrorHandler, vastXmlSchemaParserWarningHandler,
                                 nullptr);
        parsedSchema = xmlSchemaParse(parserCtxt);
        xmlSchemaFreeParserCtxt(parserCtxt);
    }
    int result = -1;
    if (xmlSchemaValidCtxtPtr validCtxt = xmlSchemaNewValidCtxt(parsedSchema)) {
        xmlSchemaSetValidErrors(validCtxt, vastXmlSchemaValidationErrorHandler, vastXmlSchemaValidationWarningHandler,
                                nullptr);
        result = xmlSchemaValidateDoc(validCtxt, doc);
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
    auto result = vastXmlPerformXPathQuery(doc, query);
    xmlFreeDoc(doc);
    return result;
}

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
    if (!object->nodesetval) {
        Y4QXLogger::debugWithMessage(kVASTXMLUtilTag, "Nodes was nil.");
        xmlXPathFreeObject(object);
        xmlXPathFreeContext(context);
        return std::nullopt;
    }
    nlohmann::json matches = nlohmann::json::array();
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

std::optional<nlohmann::json> vastXmlDictionaryForNode(xmlNodePtr node, nlohmann::json* parent) {
    nlohmann::json dict = nlohmann::json::object();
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
        if (parent && named && xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>("text")) == 0) {
            const std::string trimmed = vastXmlTrim(content);
            auto it = parent->find("nodeContent");
            if (it != parent->end() && it->is_string())
                *it = it->get<std::string>() + trimmed;
            else
                (*parent)["nodeContent"] = trimmed;
            return std::nullopt;
        }
        dict["nodeContent"] = std::move(content);
    }
    if (node->type == XML_ELEMENT_NODE) {
        nlohmann::json attributes = nlohmann::json::array();
        for (xmlAttrPtr attr = node->properties; attr; attr = attr->next) {
            nlohmann::json attribute = nlohmann::json::object();
            if (attr->name)
                attribute["attributeName"] = reinterpret_cast<const char*>(attr->name);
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
    for (xmlNodePtr child = node->children; child; child = child->next)
        if (auto converted = vastXmlDictionaryForNode(child, &dict))
            children.push_back(std::move(*converted));
    if (!children.empty())
        dict["nodeChildArray"] = std::move(children);
    return dict;
}

std::shared_ptr<_xmlDoc> vastXmlParseDocument(const VastXmlData& data) {
    xmlDocPtr doc = readDocumentLogged(data);
    if (!doc)
        return nullptr;
    return std::shared_ptr<_xmlDoc>(doc, xmlFreeDoc);
}

std::optional<nlohmann::json> vastXmlQueryDocument(_xmlDoc* doc, const std::string& query) {
    if (!doc)
        return std::nullopt;
    // XPath errors go to the log on whichever thread reads.
    xmlSetGenericErrorFunc(nullptr, vastXmlDocumentErrorHandler);
    return vastXmlPerformXPathQuery(doc, query);
}
