#pragma once
// The app's server news object: the shared Y4News of this app. It adds nothing to the news manager
// but its installation, which the launch sequence makes before anything else asks for the news.
// Installed as the shared news on first use; lives for the process. Main thread.
#include <memory>

#include "Y4Marketing/Classes/Promo/News/Y4News.h"

class TarvoltNews : public Y4News {
public:
    // The shared news; a TarvoltNews is made and installed when no news object exists yet.
    static std::shared_ptr<Y4News> sharedNews();
};
