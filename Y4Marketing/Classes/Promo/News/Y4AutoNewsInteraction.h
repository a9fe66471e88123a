#pragma once
// The interaction of the automatic news: an opening marks the news shown and records its time, a
// closing spends it. Made by the native promo manager; main thread.
#include <memory>

#include "Y4Marketing/Classes/Promo/News/Y4AutoNewsManager.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsInteraction.h"

class Y4AutoNewsInteraction : public Y4NewsInteraction {
public:
    Y4AutoNewsInteraction(std::shared_ptr<Y4AutoNewsManager> manager, std::shared_ptr<Y4NewsEventReporter> reporter);
    bool opened(const ContextPtr& context) override;
    bool closed(const ContextPtr& context) override;

private:
    std::shared_ptr<Y4AutoNewsManager> autoManager() const;
};
