/*
 * A news object that is already installed is kept, whatever its class.
 */
#include "Classes/Game/TarvoltNews.h"

std::shared_ptr<Y4News> TarvoltNews::sharedNews() {
    if (!Y4News::hasSharedNews())
        Y4News::setSharedNews(std::make_shared<TarvoltNews>());
    return Y4News::sharedNews();
}
