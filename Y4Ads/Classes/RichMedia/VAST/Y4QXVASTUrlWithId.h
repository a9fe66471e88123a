#pragma once
// A URL of a VAST document (impression, error, click) with the optional "id" of its element.
// Immutable once made; any thread.
#include <optional>
#include <string>

class Y4QXVASTUrlWithId {
public:
    Y4QXVASTUrlWithId(std::optional<std::string> id, std::optional<std::string> url)
        : m_id(std::move(id)), m_url(std::move(url)) {}
    static Y4QXVASTUrlWithId initWithIDUrl(std::optional<std::string> id, std::optional<std::string> url) {
        return Y4QXVASTUrlWithId(std::move(id), std::move(url));
    }

    const std::optional<std::string>& id_() const { return m_id; }
    const std::optional<std::string>& url() const { return m_url; }

private:
    std::optional<std::string> m_id;
    std::optional<std::string> m_url;
};

// The text as a URL, characters outside ASCII percent-encoded as their UTF-8 bytes (as an IRI becomes a
// URI): nothing when it is empty or holds an ASCII character that a URL cannot hold as it stands (white
// space, "|", quotes, angle brackets).
std::optional<std::string> vastUrlWithString(const std::optional<std::string>& text);
std::optional<std::string> vastUrlWithString(std::optional<std::string>&& text);
