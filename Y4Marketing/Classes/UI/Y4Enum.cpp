#include "Y4Marketing/Classes/UI/Y4Enum.h"

#include <mutex>
#include <stdexcept>
#include <vector>

#include "Platform/Core/Log.h"

std::shared_ptr<Y4Enum> Y4Enum::make(std::uint32_t ordinal, std::string name) {
    struct Instance : Y4Enum {};
    auto* e = new Instance();
    {
        // Kept reachable for good, so leak checkers see a value that lives by design.
        static std::mutex lock;
        static auto* all = new std::vector<Y4Enum*>;
        std::lock_guard<std::mutex> guard(lock);
        all->push_back(e);
    }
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
