/*
 * Supplies the automatic news creative object whenever the base parser needs a new one.
 */
#include "Y4Marketing/Classes/Promo/News/Y4AutoNewsCreativeDataParser.h"

#include "Y4Marketing/Classes/Promo/News/Y4AutoNewsCreativeData.h"

std::shared_ptr<Y4PromoCreativeData> Y4AutoNewsCreativeDataParser::createCreativeData() {
    return std::make_shared<Y4AutoNewsCreativeData>();
}
