#include "Y4Marketing/Classes/Promo/News/Y4EventReporting.h"

bool Y4EventReporting::startSession() {
    return true;
}

void Y4EventReporting::logEventForNewsItemWithParamsShouldSendNow(const std::string&,
                                                                  const std::shared_ptr<Y4NewsItem>&,
                                                                  const nlohmann::json*, bool) {}

void Y4EventReporting::logEventErrorForNewsItemWithReasonOnlyIfNetConnection(const std::shared_ptr<Y4NewsItem>&,
                                                                             const std::string&, bool) {}
