#include "Y4Marketing/Classes/Promo/News/Y4News.h"

std::shared_ptr<Y4News> Y4News::sharedNews() {
    static std::shared_ptr<Y4News> news = std::make_shared<Y4News>();
    return news;
}
