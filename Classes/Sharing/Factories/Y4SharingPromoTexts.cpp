/*
 * Looks up sharing texts in the server's document by group and key, and fills in their "%s" marks.
 * Each lookup fetches the document afresh through texts(), and a part that is missing or of the
 * wrong type counts as absent.
 */
#include "Classes/Sharing/Factories/Y4SharingPromoTexts.h"

#include <nlohmann/json.hpp>

#include "Classes/Game/AppsGridNews.h"

namespace {
std::optional<std::string> textAt(const nlohmann::json& p, const std::string& group, const std::string& key) {
    const auto g = p.find(group);
    if (g == p.end() || !g->is_object())
        return std::nullopt;
    const auto t = g->find(key);
    if (t == g->end() || !t->is_string())
        return std::nullopt;
    return t->get<std::string>();
}
} // namespace

const nlohmann::json* Y4SharingPromoTexts::texts() {
    // Holds the document alive for the raw pointer returned below. The pointer is good only until
    // the next call on the same thread, which may release the document, so callers must not store
    // it.
    static thread_local Y4AppsGrid::JsonPtr keep;
    keep = AppsGridNews::sharedAppsGridNews()->sharingPromoText();
    return keep && keep->is_object() ? keep.get() : nullptr;
}

std::optional<std::string> Y4SharingPromoTexts::messageForKey(const std::string& group, const std::string& key) {
    const nlohmann::json* p = texts();
    if (!p)
        return std::nullopt;
    // Goes from the most to the least specific pair. An empty string counts as present and ends
    // the search.
    for (const auto& [g, k] : {std::pair{group, key},
                               {group, std::string("default")},
                               {std::string("default"), key},
                               {std::string("default"), std::string("default")}})
        if (auto t = textAt(*p, g, k))
            return t;
    return std::nullopt;
}

std::optional<std::string> Y4SharingPromoTexts::placeholderForKey(const std::string& group, const std::string& key) {
    const nlohmann::json* p = texts();
    if (!p)
        return std::nullopt;
    // The "default" key is not tried.
    if (auto t = textAt(*p, group, key))
        return t;
    return textAt(*p, "default", key);
}

std::string Y4SharingPromoTexts::substitute(const std::string& text, const std::optional<std::string>& substitute) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A single pass, so a "%s" inside the substitute is not replaced again; a final "%" is
        // copied.
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's') {
            out += substitute.value_or(std::string());
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}
