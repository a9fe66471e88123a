#pragma once
// A base for named enumeration objects (an ordinal and a name). Instances live for the whole
// process: giving up the last reference does not free one, it reports the misuse instead.
// Nothing in the app makes one. Main thread.
#include <cstdint>
#include <memory>
#include <string>

class Y4Enum {
public:
    static std::shared_ptr<Y4Enum> make(std::uint32_t ordinal, std::string name);

    std::uint32_t ordinal() const { return m_ordinal; }
    void setOrdinal(std::uint32_t o) { m_ordinal = o; }
    const std::string& name() const { return m_name; }
    void setName(const std::string& n) { m_name = n; }
    const std::string& description() const { return m_name; }

    // The destroy step: always refused with "Y4Enum cannot be dealloced".
    void dealloc();

protected:
    Y4Enum() = default;
    virtual ~Y4Enum() = default;

private:
    std::uint32_t m_ordinal = 0;
    std::string m_name;
};
