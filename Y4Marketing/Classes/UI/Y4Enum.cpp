#include "Y4Marketing/Classes/UI/Y4Enum.h"

#include <stdexcept>

#include "Platform/Core/Log.h"

std::shared_ptr<Y4Enum> Y4Enum::make(std::uint32_t ordinal, std::string name) {
    struct Instance : Y4Enum {};
    auto* e = new Instance();
    e->m_ordinal = ordinal;
    e->m_name = std::move(name);
    // The last reference going away must not free an enumeration value.
    return std::shared_ptr<Y4Enum>(e, [](Y4Enum* dying) {
        try {
            dying->dealloc();
        } catch (const std::logic_error& error) {
            pf::Log::error(error.what());
        }
    });
}

void Y4Enum::dealloc() {
    throw std::logic_error("Y4Enum cannot be dealloced");
}
