#pragma once
// The kit player screen's tracking: the movie player's event processor with 1 s request
// time-outs, telling the screen's delegate each event's name. Main thread.
#include <memory>

#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVASTModel.h"

class Y4QXVASTViewControllerDelegate;
class Y4VASTEventProcessor;

class Y4QXVASTEventProcessor {
public:
    static constexpr double kRequestTimeout = 1.0;

    Y4QXVASTEventProcessor(Y4QXVASTTrackingEvents trackingEvents,
                           std::weak_ptr<Y4QXVASTViewControllerDelegate> delegate);
    void trackEvent(int event);
    void sendVASTUrlsWithId(const std::vector<Y4QXVASTUrlWithId>& records);
    void sendTrackingRequest(const std::string& url);

private:
    std::shared_ptr<Y4VASTEventProcessor> m_processor;
};
