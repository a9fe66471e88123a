#pragma once
// A last-in-first-out list of texts: the script bridge's results of the last request. Owned by the
// bridge; main thread.
#include <optional>
#include <string>
#include <vector>

class Y4Stack {
public:
    void push(std::string value) { m_items.push_back(std::move(value)); }
    std::optional<std::string> pop() {
        if (m_items.empty())
            return std::nullopt;
        std::string v = std::move(m_items.back());
        m_items.pop_back();
        return v;
    }
    std::optional<std::string> peek() const {
        return m_items.empty() ? std::nullopt : std::optional<std::string>(m_items.back());
    }
    void clear() { m_items.clear(); }
    std::size_t count() const { return m_items.size(); }
    // Bottom first.
    const std::vector<std::string>& items() const { return m_items; }

private:
    std::vector<std::string> m_items;
};
