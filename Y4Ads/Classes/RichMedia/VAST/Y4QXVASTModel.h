#pragma once
// The raw VAST documents of one ad (the wrappers that led to it first, then the inline ad) and the
// answers a player needs from them. Each document is parsed once, when it is added; every accessor
// queries every parsed document again, so answers combine the whole chain, outermost first. Collections are nothing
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

using Y4QXVASTTrackingEvents = std::map<std::string, std::vector<std::string>>;

class Y4QXVASTModel {
public:
    void addVASTDocument(std::vector<std::uint8_t> data);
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

private:
    std::vector<std::vector<std::uint8_t>> m_vastDocumentArray;
    // One per document, in the same order; null for one that does not parse. Shared by copies of the
    // model, which only read them.
    std::vector<std::shared_ptr<_xmlDoc>> m_parsedDocuments;
};
