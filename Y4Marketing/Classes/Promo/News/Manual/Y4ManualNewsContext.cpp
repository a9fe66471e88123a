/*
 * Adds the buttons preparer to the common news context and describes its counters as text.
 */
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsContext.h"

Y4ManualNewsContext::Y4ManualNewsContext(std::shared_ptr<Y4NewsData> data, std::shared_ptr<Y4NewsPreparer> preparer,
                                         std::shared_ptr<Y4ManualNewsButtonsPreparer> buttonsPreparer)
    : Y4NewsContext(std::move(data), std::move(preparer)), m_buttonsPreparer(std::move(buttonsPreparer)) {}

std::string Y4ManualNewsContext::description() const {
    // The two counters are read separately, so with a concurrent writer they may belong to
    // different moments.
    return "[ManualNewsContext: OpenCount=" + std::to_string(openCount()) +
           ", LastNextShownCreativePosition=" + std::to_string(lastNextShownCreativePosition()) +
           ", Data=" + data()->description() + "]";
}
