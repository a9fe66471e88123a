// Each enumeration's shared table holds what its mapping gives, and its display names read from it.
#include <gtest/gtest.h>

#include <functional>

#include "Y4Marketing/Classes/Promo/News/Y4PromoEnumerations.h"

namespace {

// One row per enumeration. The name becomes the test's suffix, so it has to be unique and made of
// letters and digits; value and text are one sample pair from the table.
struct PromoEnumerationCase {
    const char* name;
    std::function<const Y4PromoEnumeration&()> shared;
    std::function<std::map<std::int64_t, std::string>()> mapping;
    std::function<std::optional<std::string>(std::int64_t)> displayName;
    std::int64_t value;
    const char* text;
    std::size_t size;
};

class Y4PromoEnumerationTest : public ::testing::TestWithParam<PromoEnumerationCase> {};

TEST_P(Y4PromoEnumerationTest, TheSharedTableIsTheMappingAndNamesComeFromIt) {
    const auto& c = GetParam();
    const Y4PromoEnumeration& shared = c.shared();
    EXPECT_EQ(&shared, &c.shared()) << "one instance";
    EXPECT_EQ(shared.typesAndNames(), c.mapping());
    // The size is pinned on its own because the comparison above would still pass if the mapping
    // and the shared table had both lost the same entry.
    EXPECT_EQ(shared.typesAndNames().size(), c.size);
    EXPECT_EQ(c.displayName(c.value), c.text);
    // 99 is a key in none of the three tables, so the lookup has to give an empty optional.
    EXPECT_FALSE(c.displayName(99));
}

// The lambdas spell out their reference return type. Without it they would return a copy, and the
// check that two calls give the same address would have no shared object to compare.
INSTANTIATE_TEST_SUITE_P(
    Enumerations, Y4PromoEnumerationTest,
    ::testing::Values(
        PromoEnumerationCase{"ButtonType",
                             []() -> const Y4PromoEnumeration& { return Y4ButtonType::sharedButtonType(); },
                             Y4ButtonType::typeNameMapping, Y4ButtonType::displayNameForType, 27, "nobutton", 28},
        PromoEnumerationCase{
            "CreativeImagePosition",
            []() -> const Y4PromoEnumeration& { return Y4CreativeImagePosition::sharedCreativeImagePosition(); },
            Y4CreativeImagePosition::typeNameMapping, Y4CreativeImagePosition::displayNameForType, 2, "bottom", 3},
        PromoEnumerationCase{
            "PrecacheStrategy", []() -> const Y4PromoEnumeration& { return Y4PrecacheStrategy::sharedStrategy(); },
            Y4PrecacheStrategy::typeNameMapping, Y4PrecacheStrategy::displayNameForType, 4, "first-then-all", 6}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
