/*
 * Fits the base news parser to the automatic news by giving it the matching creative parser and
 * the matching empty data object.
 */
#include "Y4Marketing/Classes/Promo/News/Y4AutoNewsDataParser.h"

#include "Y4Marketing/Classes/Promo/News/Y4AutoNewsCreativeDataParser.h"
#include "Y4Marketing/Classes/Promo/News/Y4AutoNewsData.h"

Y4AutoNewsDataParser::Y4AutoNewsDataParser() {
    setCreativeDataParser(std::make_shared<Y4AutoNewsCreativeDataParser>());
}

std::shared_ptr<Y4NewsData> Y4AutoNewsDataParser::createNewsData() {
    return std::make_shared<Y4AutoNewsData>();
}
