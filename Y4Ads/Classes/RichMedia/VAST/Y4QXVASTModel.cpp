/*
 * Holds the documents of one VAST chain and answers queries about the ad from them.
 * addVASTDocument() keeps each document's bytes, its parsed tree and an index of the sought
 * elements that elementsOf() gathers in one walk. The accessors go through these indexes in the
 * order the documents were added and read attributes and text from the trees, while vastVersion()
 * and resultsForQuery() query the trees directly. Element URLs pass through urlWithCleanString()
 * and then vastUrlWithString(). The indexes are pointers into the trees, so a tree must live as
 * long as its index.
 */
#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVASTModel.h"

#include <algorithm>
#include <array>
#include <cctype>

#include <libxml/tree.h>

#include <cstring>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVASTXMLUtil.h"
#include "Y4Ads/Classes/RichMedia/Y4QXLogger.h"

namespace {

constexpr const char* kVASTModelTag = "VAST - Model";

std::optional<std::string> modelStringAt(const nlohmann::json& node, const char* key) {
    auto it = node.find(key);
    if (it == node.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

// Returns a reference, hence the static empty array: callers can loop over the result without
// testing for a missing key or a value that is not an array.
const nlohmann::json& arrayAt(const nlohmann::json& node, const char* key) {
    static const nlohmann::json empty = nlohmann::json::array();
    auto it = node.find(key);
    return it != node.end() && it->is_array() ? *it : empty;
}

// The value of the first attribute of that name.
std::optional<std::string> attribute(const nlohmann::json& node, const std::string& name) {
    for (const auto& attr : arrayAt(node, "nodeAttributeArray"))
        if (modelStringAt(attr, "attributeName") == name)
            return modelStringAt(attr, "nodeContent");
    return std::nullopt;
}

} // namespace

namespace {

// Every character of every URL a player reads passes here: one table look-up each.
bool vastUrlCharactersAllowed(std::string_view text) {
    // Built once, on first use. Blanks, control characters, quotation marks, angle brackets,
    // braces, backslash, caret, backquote and the vertical bar stay false, as does every byte from
    // 0x80 up.
    static const auto allowed = [] {
        std::array<bool, 256> table{};
        for (int c = '0'; c <= '9'; ++c)
            table[c] = true;
        for (int c = 'a'; c <= 'z'; ++c)
            table[c] = table[c - 'a' + 'A'] = true;
        for (unsigned char c : std::string_view("-._~:/?#[]@!$&'()*+,;=%"))
            table[c] = true;
        return table;
    }();
    // The unsigned type matters: a plain char may be negative and would index before the table.
    for (unsigned char c : text)
        if (!allowed[c])
            return false;
    // An empty text gets through the loop, so it is refused here.
    return !text.empty();
}

} // namespace

namespace {

// An address with characters outside ASCII becomes a URI as an IRI does: its UTF-8 bytes (the text read
// is UTF-8 whatever the document's encoding) each percent-encoded.
std::string vastUrlPercentEncodedBeyondAscii(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() + 16);
    for (const unsigned char c : text) {
        // ASCII is copied as it stands, including '%', so sequences that are already encoded are
        // not encoded twice.
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            // The high half of the byte comes first, then the low half: é is the bytes C3 A9 and
            // becomes %C3%A9.
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

bool vastUrlBeyondAscii(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

} // namespace

std::optional<std::string> vastUrlWithString(const std::optional<std::string>& text) {
    // The encoded temporary selects the rvalue overload below, which finds only ASCII in it, so
    // there is no further encoding.
    if (text && vastUrlBeyondAscii(*text))
        return vastUrlWithString(vastUrlPercentEncodedBeyondAscii(*text));
    if (!text || !vastUrlCharactersAllowed(*text))
        return std::nullopt;
    return text;
}

// Keeps the same rules as the overload above, but reuses the caller's string when it needs no
// encoding.
std::optional<std::string> vastUrlWithString(std::optional<std::string>&& text) {
    if (text && vastUrlBeyondAscii(*text))
        text = vastUrlPercentEncodedBeyondAscii(*text);
    if (!text || !vastUrlCharactersAllowed(*text))
        return std::nullopt;
    return std::move(text);
}

void Y4QXVASTModel::addVASTDocument(std::vector<std::uint8_t> data) {
    auto parsed = vastXmlParseDocument(data);
    // The parse has to come first, since data is moved away here.
    addVASTDocument(std::move(data), std::move(parsed));
}

void Y4QXVASTModel::addVASTDocument(std::vector<std::uint8_t> data, std::shared_ptr<_xmlDoc> parsed) {
    // The index is taken before parsed is moved from. A null tree gives an empty index and is
    // stored all the same, so one position means the same document in all three lists.
    m_documentElements.push_back(elementsOf(parsed.get()));
    m_parsedDocuments.push_back(std::move(parsed));
    m_vastDocumentArray.push_back(std::move(data));
}

const Y4QXVASTModel::Elements* Y4QXVASTModel::lastDocumentElements() const {
    // The pointer holds only until another document is added, which may move the list's storage.
    return m_documentElements.empty() ? nullptr : &m_documentElements.back();
}

// Follows the tree's own child, next and parent links instead of recursing, so deep nesting uses
// no stack. The nodes collected belong to doc and are valid only while it lives.
Y4QXVASTModel::Elements Y4QXVASTModel::elementsOf(const _xmlDoc* doc) {
    Elements found;
    if (!doc)
        return found;
    // Document order is the order of a depth-first walk; an element's own subtree is done before
    // its next sibling, so the Linear count is exact on the way back up.
    int linearDepth = 0;
    const xmlNode* node = doc->children;
    while (node) {
        // An element in a namespace is not collected, but its children are still visited. A
        // default xmlns on the root therefore leaves the index empty, just as unprefixed names in
        // XPath would not match.
        const bool element = node->type == XML_ELEMENT_NODE && !node->ns && node->name;
        bool linear = false;
        if (element) {
            const char* name = reinterpret_cast<const char*>(node->name);
            // Sorting by the first letter spares names with other initials every string
            // comparison.
            switch (name[0]) {
            case 'C':
                if (std::strcmp(name, "ClickThrough") == 0)
                    found.clickThroughs.push_back(node);
                else if (std::strcmp(name, "ClickTracking") == 0)
                    found.clickTrackings.push_back(node);
                break;
            case 'E':
                if (std::strcmp(name, "Error") == 0)
                    found.errors.push_back(node);
                break;
            case 'I':
                if (std::strcmp(name, "Impression") == 0)
                    found.impressions.push_back(node);
                break;
            case 'L':
                linear = std::strcmp(name, "Linear") == 0;
                break;
            case 'M':
                if (std::strcmp(name, "MediaFile") == 0)
                    found.mediaFiles.push_back(node);
                break;
            case 'T':
                // Tracking elements count only somewhere below a Linear; those elsewhere, such as
                // under a NonLinear, are left out.
                if (linearDepth > 0 && std::strcmp(name, "Tracking") == 0)
                    found.linearTrackings.push_back(node);
                break;
            case 'V':
                if (std::strcmp(name, "VASTAdTagURI") == 0)
                    found.vastAdTagUris.push_back(node);
                break;
            default:
                break;
            }
        }
        // Only elements hold the elements sought; entity content is not walked, as XPath does not.
        if (node->type == XML_ELEMENT_NODE && node->children) {
            // Counted only on the way down into children. An empty Linear is never climbed out of,
            // so counting it would leave the depth too high and let later Tracking elements in.
            if (linear)
                ++linearDepth;
            node = node->children;
            continue;
        }
        // Climbs until a node has a next sibling. In <Linear><A/></Linear><B/>, A has none, so the
        // walk goes up to Linear, takes the depth back to 0 and goes on to B. Reaching a parent
        // that is not an element, such as the document itself, ends the walk.
        while (node && !node->next) {
            node = node->parent;
            if (!node || node->type != XML_ELEMENT_NODE) {
                node = nullptr;
                break;
            }
            // This must be the same test as the one that raised the depth, or the count would
            // drift.
            if (!node->ns && node->name && std::strcmp(reinterpret_cast<const char*>(node->name), "Linear") == 0)
                --linearDepth;
        }
        if (node)
            node = node->next;
    }
    return found;
}

std::optional<std::string> Y4QXVASTModel::vastVersion() const {
    if (m_vastDocumentArray.empty())
        return std::nullopt;
    // The first document added is the outermost, so a wrapper's version is given rather than that
    // of the ad it leads to. The emptiness test above looks at the byte list, which works because
    // both lists grow together.
    auto matches = vastXmlQueryDocument(m_parsedDocuments.front().get(), "/VAST/@version");
    if (!matches || matches->empty())
        return std::nullopt;
    return modelStringAt(matches->front(), "nodeContent");
}

std::optional<std::string> Y4QXVASTModel::content(const nlohmann::json& node) {
    if (auto own = modelStringAt(node, "nodeContent"); own && !own->empty())
        return own;
    // The first child that is not a comment decides, even if it has no text; later children are
    // not tried.
    for (const auto& child : arrayAt(node, "nodeChildArray"))
        if (modelStringAt(child, "nodeName") != "comment")
            return modelStringAt(child, "nodeContent");
    return std::nullopt;
}

std::optional<std::string> Y4QXVASTModel::urlWithCleanString(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    std::string_view cleaned = *text;
    const char* space = " \t\n\r\f\v";
    const auto first = cleaned.find_first_not_of(space);
    // Text made only of blanks has no first character to keep and becomes empty, which
    // vastUrlWithString() then refuses.
    cleaned = first == std::string_view::npos ? std::string_view()
                                              : cleaned.substr(first, cleaned.find_last_not_of(space) - first + 1);
    std::optional<std::string> out(std::in_place);
    out->reserve(cleaned.size());
    for (char c : cleaned) {
        // The bar is not an allowed URL character, so it is encoded here to keep the URL from
        // being refused: " a|b " becomes a%7cb.
        if (c == '|')
            out->append("%7c");
        else
            out->push_back(c);
    }
    return vastUrlWithString(std::move(out));
}

namespace {

// content: on a parsed element.
std::optional<std::string> modelNodeText(const xmlNode* node) {
    // The counterpart of content() for a tree node: its own text if not empty, otherwise a
    // child's.
    if (auto own = vastXmlNodeContent(node); own && !own->empty())
        return own;
    return vastXmlFirstChildContent(node, true);
}

void logModelList(const char* name, std::size_t count) {
    // The level is tested first so that no message is put together when it would not be logged.
    if (Y4QXLogger::logLevel() >= Y4QXLogger::kLevelDebug)
        Y4QXLogger::debugWithMessage(kVASTModelTag, std::string("returning ") + name + " array with " +
                                                        std::to_string(count) + " element(s)");
}

} // namespace

// The member pointer picks which list of Elements to read, so one loop serves errors, impressions
// and clicks. The result stays absent until an element is found, and an element whose URL is
// refused still gets an entry, with its id and no URL.
std::optional<std::vector<Y4QXVASTUrlWithId>> Y4QXVASTModel::urlsOf(std::vector<const _xmlNode*> Elements::*list,
                                                                    const char* name) const {
    std::optional<std::vector<Y4QXVASTUrlWithId>> results;
    for (const auto& elements : m_documentElements)
        for (const xmlNode* node : elements.*list) {
            if (!results)
                results.emplace();
            results->emplace_back(vastXmlAttributeContent(node, "id"), urlWithCleanString(modelNodeText(node)));
        }
    logModelList(name, results ? results->size() : 0);
    return results;
}

// Does for any XPath query what urlsOf() does for the indexed lists, but searches each stored tree
// anew and reads the matches as JSON nodes. Documents for which the query gives nothing are passed
// over.
std::optional<std::vector<Y4QXVASTUrlWithId>> Y4QXVASTModel::resultsForQuery(const std::string& query) const {
    std::optional<std::vector<Y4QXVASTUrlWithId>> results;
    for (const auto& document : m_parsedDocuments) {
        auto matches = vastXmlQueryDocument(document.get(), query);
        if (!matches)
            continue;
        for (const auto& node : *matches) {
            if (!results)
                results.emplace();
            results->emplace_back(attribute(node, "id"), urlWithCleanString(content(node)));
        }
    }
    std::string name = query;
    // Drops every slash for the log, so "//Error" is shown as "Error".
    name.erase(std::remove(name.begin(), name.end(), '/'), name.end());
    Y4QXLogger::debugWithMessage(kVASTModelTag, "returning " + name + " array with " +
                                                    std::to_string(results ? results->size() : 0) + " element(s)");
    return results;
}

std::optional<std::vector<Y4QXVASTUrlWithId>> Y4QXVASTModel::errors() const {
    return urlsOf(&Elements::errors, "Error");
}

std::optional<std::vector<Y4QXVASTUrlWithId>> Y4QXVASTModel::impressions() const {
    return urlsOf(&Elements::impressions, "Impression");
}

std::optional<Y4QXVASTUrlWithId> Y4QXVASTModel::clickThrough() const {
    auto list = urlsOf(&Elements::clickThroughs, "ClickThrough");
    if (!list || list->empty())
        return std::nullopt;
    // Documents are searched in the order they were added, so a wrapper's ClickThrough comes
    // before that of the ad it leads to, whether or not its URL was accepted.
    return list->front();
}

std::optional<std::vector<Y4QXVASTUrlWithId>> Y4QXVASTModel::clickTracking() const {
    return urlsOf(&Elements::clickTrackings, "ClickTracking");
}

std::optional<Y4QXVASTTrackingEvents> Y4QXVASTModel::trackingEvents() const {
    std::optional<Y4QXVASTTrackingEvents> events;
    for (const auto& elements : m_documentElements)
        for (const xmlNode* node : elements.linearTrackings) {
            // Created before the name and URL are checked, so an empty dictionary means Tracking
            // elements were found but none was usable, while an absent one means there were none
            // below a Linear.
            if (!events)
                events.emplace();
            const auto name = vastXmlAttributeContent(node, "event");
            if (!name)
                continue;
            // Unlike in urlsOf(), a refused URL is dropped. URLs of one event add up across the
            // chain: "start" in a wrapper and in its target gives one key with two URLs, the
            // wrapper's first.
            if (auto url = urlWithCleanString(modelNodeText(node)))
                (*events)[*name].push_back(std::move(*url));
        }
    if (Y4QXLogger::logLevel() >= Y4QXLogger::kLevelDebug) {
        Y4QXLogger::debugWithMessage(kVASTModelTag, "returning event dictionary with " +
                                                        std::to_string(events ? events->size() : 0) + " event(s)");
        if (events)
            for (const auto& [name, urls] : *events)
                Y4QXLogger::debugWithMessage(kVASTModelTag, name + " has " + std::to_string(urls.size()) + " URL(s)");
    }
    return events;
}

std::optional<std::vector<Y4QXVASTMediaFile>> Y4QXVASTModel::mediaFiles() const {
    // The order must match the first nine parameters of the Y4QXVASTMediaFile constructor, since
    // the values are passed by position.
    static const char* const kNames[] = {
        "id", "delivery", "type", "bitrate", "width", "height", "scalable", "maintainAspectRatio", "apiFramework"};
    std::optional<std::vector<Y4QXVASTMediaFile>> files;
    for (const auto& elements : m_documentElements)
        for (const xmlNode* node : elements.mediaFiles) {
            if (!files)
                files.emplace();
            std::optional<std::string> values[9];
            for (int i = 0; i < 9; ++i)
                values[i] = vastXmlAttributeContent(node, kNames[i]);
            std::optional<std::string> urlText;
            // Without usable text the file is still listed, only with no URL. The constructor
            // checks the URL once more, which leaves an already cleaned one unchanged.
            if (auto text = modelNodeText(node))
                urlText = urlWithCleanString(text);
            files->emplace_back(values[0], values[1], values[2], values[3], values[4], values[5], values[6], values[7],
                                values[8], urlText);
        }
    return files;
}
