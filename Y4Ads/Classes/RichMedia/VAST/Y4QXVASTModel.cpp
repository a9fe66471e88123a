#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVASTModel.h"

#include <algorithm>
#include <cctype>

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

std::optional<std::string> vastUrlWithString(const std::optional<std::string>& text) {
    if (!text || text->empty())
        return std::nullopt;
    static const std::string allowed = "-._~:/?#[]@!$&'()*+,;=%";
    for (unsigned char c : *text)
        if (!(std::isalnum(c) && c < 0x80) && allowed.find(static_cast<char>(c)) == std::string::npos)
            return std::nullopt;
    return text;
}

void Y4QXVASTModel::addVASTDocument(std::vector<std::uint8_t> data) {
    m_parsedDocuments.push_back(vastXmlParseDocument(data));
    m_vastDocumentArray.push_back(std::move(data));
}

std::optional<std::string> Y4QXVASTModel::vastVersion() const {
    if (m_vastDocumentArray.empty())
        return std::nullopt;
    auto matches = vastXmlQueryDocument(m_parsedDocuments.front().get(), "/VAST/@version");
    if (!matches || matches->empty())
        return std::nullopt;
    return modelStringAt(matches->front(), "nodeContent");
}

std::optional<std::string> Y4QXVASTModel::content(const nlohmann::json& node) {
    if (auto own = modelStringAt(node, "nodeContent"); own && !own->empty())
        return own;
    for (const auto& child : arrayAt(node, "nodeChildArray"))
        if (modelStringAt(child, "nodeName") != "comment")
            return modelStringAt(child, "nodeContent");
    return std::nullopt;
}

std::optional<std::string> Y4QXVASTModel::urlWithCleanString(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    std::string cleaned = vastXmlTrim(*text);
    std::string out;
    out.reserve(cleaned.size());
    for (char c : cleaned) {
        if (c == '|')
            out += "%7c";
        else
            out += c;
    }
    return vastUrlWithString(out);
}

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
    name.erase(std::remove(name.begin(), name.end(), '/'), name.end());
    Y4QXLogger::debugWithMessage(kVASTModelTag, "returning " + name + " array with " +
                                                    std::to_string(results ? results->size() : 0) + " element(s)");
    return results;
}

std::optional<std::vector<Y4QXVASTUrlWithId>> Y4QXVASTModel::errors() const {
    return resultsForQuery("//Error");
}

std::optional<std::vector<Y4QXVASTUrlWithId>> Y4QXVASTModel::impressions() const {
    return resultsForQuery("//Impression");
}

std::optional<Y4QXVASTUrlWithId> Y4QXVASTModel::clickThrough() const {
    auto list = resultsForQuery("//ClickThrough");
    if (!list || list->empty())
        return std::nullopt;
    return list->front();
}

std::optional<std::vector<Y4QXVASTUrlWithId>> Y4QXVASTModel::clickTracking() const {
    return resultsForQuery("//ClickTracking");
}

std::optional<Y4QXVASTTrackingEvents> Y4QXVASTModel::trackingEvents() const {
    std::optional<Y4QXVASTTrackingEvents> events;
    for (const auto& document : m_parsedDocuments) {
        auto matches = vastXmlQueryDocument(document.get(), "//Linear//Tracking");
        if (!matches)
            continue;
        for (const auto& node : *matches) {
            if (!events)
                events.emplace();
            const auto text = content(node);
            for (const auto& attr : arrayAt(node, "nodeAttributeArray")) {
                if (modelStringAt(attr, "attributeName") != "event")
                    continue;
                const auto name = modelStringAt(attr, "nodeContent");
                if (!name)
                    continue;
                if (auto url = urlWithCleanString(text))
                    (*events)[*name].push_back(*url);
            }
        }
    }
    Y4QXLogger::debugWithMessage(kVASTModelTag, "returning event dictionary with " +
                                                    std::to_string(events ? events->size() : 0) + " event(s)");
    if (events)
        for (const auto& [name, urls] : *events)
            Y4QXLogger::debugWithMessage(kVASTModelTag, name + " has " + std::to_string(urls.size()) + " URL(s)");
    return events;
}

std::optional<std::vector<Y4QXVASTMediaFile>> Y4QXVASTModel::mediaFiles() const {
    static const char* const kNames[] = {
        "id", "delivery", "type", "bitrate", "width", "height", "scalable", "maintainAspectRatio", "apiFramework"};
    std::optional<std::vector<Y4QXVASTMediaFile>> files;
    for (const auto& document : m_parsedDocuments) {
        auto matches = vastXmlQueryDocument(document.get(), "//MediaFile");
        if (!matches)
            continue;
        for (const auto& node : *matches) {
            if (!files)
                files.emplace();
            std::optional<std::string> values[9];
            for (const auto& attr : arrayAt(node, "nodeAttributeArray")) {
                const auto name = modelStringAt(attr, "attributeName");
                for (int i = 0; i < 9; ++i)
                    if (name == kNames[i])
                        values[i] = modelStringAt(attr, "nodeContent");
            }
            std::optional<std::string> urlText;
            if (auto text = content(node))
                urlText = urlWithCleanString(text);
            files->emplace_back(values[0], values[1], values[2], values[3], values[4], values[5], values[6], values[7],
                                values[8], urlText);
        }
    }
    return files;
}
