/*
 * A finished context holds neither pointer as null, because construction throws for a missing one.
 */
#include "Y4Marketing/Classes/Promo/News/Y4NewsContext.h"

#include <stdexcept>

Y4NewsContext::Y4NewsContext(std::shared_ptr<Y4NewsData> data, std::shared_ptr<Y4NewsPreparer> preparer)
    : m_data(std::move(data)), m_preparer(std::move(preparer)) {
    // The parameters have been moved from by now, so the members are tested.
    if (!m_data)
        throw std::invalid_argument("data must not be nil");
    if (!m_preparer)
        throw std::invalid_argument("preparer must not be nil");
}
