#pragma once
// The creative parser of the automatic news: makes automatic news creatives.
#include "Y4Marketing/Classes/Promo/News/Y4NewsCreativeDataParser.h"

class Y4AutoNewsCreativeDataParser : public Y4NewsCreativeDataParser {
public:
    std::shared_ptr<Y4PromoCreativeData> createCreativeData() override;
};
