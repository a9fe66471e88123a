#pragma once
// The raw VAST documents of one ad (the wrappers that led to it first, then the inline ad) and the
// answers a player needs from them. Each document is parsed once, when it is added (or by the parser
// that hands its tree over), and its answering elements are found in the same walk; every accessor
// reads those elements of every document, so answers combine the whole chain, outermost first. Collections are nothing
// when no document had a match. Filled by the parser on its worker thread, read afterwards on the main thread; not
// locked.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVASTMediaFile.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVASTUrlWithId.h"

struct _xmlDoc;
struct _xmlNode;

using Y4QXVASTTrackingEvents = std::map<std::string, std::vector<std::string>>;

class Y4QXVASTModel {
public:
    void addVASTDocument(std::vector<std::uint8_t> data);
    // A document its caller has parsed already (null when it did not parse).
    void addVASTDocument(std::vector<std::uint8_t> data, std::shared_ptr<_xmlDoc> parsed);
    const std::vector<std::vector<std::uint8_t>>& vastDocumentArray() const { return m_vastDocumentArray; }

    std::optional<std::string> vastVersion() const;
    std::optional<std::vector<Y4QXVASTUrlWithId>> errors() const;
    std::optional<std::vector<Y4QXVASTUrlWithId>> impressions() const;
    std::optional<Y4QXVASTTrackingEvents> trackingEvents() const;
    std::optional<Y4QXVASTUrlWithId> clickThrough() const;
    std::optional<std::vector<Y4QXVASTUrlWithId>> clickTracking() const;
    std::optional<std::vector<Y4QXVASTMediaFile>> mediaFiles() const;

    std::optional<std::vector<Y4QXVASTUrlWithId>> resultsForQuery(const std::string& query) const;
    // The node's own text when not empty, else that of its first child that is not a comment.
    static std::optional<std::string> content(const nlohmann::json& node);
    // Trimmed, every "|" written "%7c", then made a URL.
    static std::optional<std::string> urlWithCleanString(const std::optional<std::string>& text);

    // The elements of one parsed document that answer the accessors, each list in document order:
    // those an XPath "//Name" matches (no namespace), and Tracking only under a Linear.
    struct Elements {
        std::vector<const _xmlNode*> errors, impressions, clickThroughs, clickTrackings, mediaFiles, linearTrackings,
            vastAdTagUris;
    };
    static Elements elementsOf(const _xmlDoc* doc);
    // The last document added, as found when it was added.
    const Elements* lastDocumentElements() const;

private:
    std::optional<std::vector<Y4QXVASTUrlWithId>> urlsOf(std::vector<const _xmlNode*> Elements::*list,
                                                         const char* name) const;

    std::vector<std::vector<std::uint8_t>> m_vastDocumentArray;
    // One per document, in the same order; null for one that does not parse. Shared by copies of the
    // model, which only read them; the elements point into them.
    std::vector<std::shared_ptr<_xmlDoc>> m_parsedDocuments;
    std::vector<Elements> m_documentElements;
};
