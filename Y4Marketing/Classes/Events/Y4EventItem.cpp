#include "Y4Marketing/Classes/Events/Y4EventItem.h"

void Y4EventItem::addParamForKey(const std::optional<std::string>& value, const std::optional<std::string>& key) {
    if (value && key)
        m_params[*key] = *value;
}
