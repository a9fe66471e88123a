/*
 * Checks that a pair is stored in a JSON dictionary only when both key and value are given.
 */
#include "Classes/Game/Utils/NSMutableDictionary_Utils.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

TEST(NSMutableDictionary_UtilsTest, StoresOnlyWhenKeyAndValueArePresent) {
    // Starts as JSON null, not an object; the first stored pair turns it into one.
    nlohmann::json dict;
    NSMutableDictionary_Utils::setKeyIfNoNilWithValue(dict, "id", nlohmann::json("a1"));
    NSMutableDictionary_Utils::setKeyIfNoNilWithValue(dict, std::nullopt, nlohmann::json("x"));
    NSMutableDictionary_Utils::setKeyIfNoNilWithValue(dict, "gone", std::nullopt);
    NSMutableDictionary_Utils::setKeyIfNoNilWithValue(dict, "null", nlohmann::json(nullptr)); // a value
    NSMutableDictionary_Utils::setKeyIfNoNilWithValue(dict, "id", nlohmann::json(2));         // replaces
    EXPECT_EQ(dict, nlohmann::json::parse(R"({"id":2,"null":null})"));

    // An array cannot take a key, so the call must leave it as it is rather than throw.
    nlohmann::json list = nlohmann::json::array();
    NSMutableDictionary_Utils::setKeyIfNoNilWithValue(list, "k", nlohmann::json(1));
    EXPECT_EQ(list, nlohmann::json::array());
}

} // namespace
