#pragma once
// The parser of the automatic news ("nC"): automatic news data and creatives, the base defaults.
#include <memory>

#include "Y4Marketing/Classes/Promo/News/Y4NewsDataParser.h"

class Y4AutoNewsDataParser : public Y4NewsDataParser {
public:
    Y4AutoNewsDataParser();
    std::shared_ptr<Y4NewsData> createNewsData() override;
};
