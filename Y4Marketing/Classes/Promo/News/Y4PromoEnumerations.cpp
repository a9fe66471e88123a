/*
 * Holds the tables that tie the numbers used in code to their text names. Strategies and policies
 * are listed by number, while button types and image positions are listed by name and reversed
 * when a number must be shown. Each displayNameForType asks the one shared object of its class,
 * which is created on first use.
 */
#include "Y4Marketing/Classes/Promo/News/Y4PromoEnumerations.h"

namespace {
// The server's names keyed by their numbers.
std::map<std::int64_t, std::string> promoEnumerationsNamesByType(const std::map<std::string, std::int32_t>& table) {
    // Turns {"top", 0} into {0, "top"}. If two names shared a number, emplace would keep the one
    // that sorts first, so the numbers in a table should stay distinct.
    std::map<std::int64_t, std::string> out;
    for (const auto& [name, value] : table)
        out.emplace(value, name);
    return out;
}
} // namespace

std::optional<std::string> Y4PromoEnumeration::nameForType(std::int64_t type) const {
    // An unknown number gives no name instead of an error, and the caller picks its own fallback.
    const auto it = m_typesAndNames.find(type);
    if (it == m_typesAndNames.end())
        return std::nullopt;
    return it->second;
}

// Function-local statics: made once, under the compiler's initialisation lock.
const Y4PrecacheStrategy& Y4PrecacheStrategy::sharedStrategy() {
    static const Y4PrecacheStrategy s;
    return s;
}
// A new strategy needs an entry here and a case in both of the news preparer's switches, which
// throw for values they do not list.
std::map<std::int64_t, std::string> Y4PrecacheStrategy::typeNameMapping() {
    return {{None, "none"},
            {AllOnOpen, "all-on-open"},
            {First, "first"},
            {FirstThenOpen, "first-then-open"},
            {FirstThenAll, "first-then-all"},
            {All, "all"}};
}
std::optional<std::string> Y4PrecacheStrategy::displayNameForType(std::int64_t type) {
    return sharedStrategy().nameForType(type);
}

const Y4NewsShowPolicy& Y4NewsShowPolicy::sharedShowPolicy() {
    static const Y4NewsShowPolicy s;
    return s;
}
std::map<std::int64_t, std::string> Y4NewsShowPolicy::typeNameMapping() {
    return {{None, "none"}, {RollRight, "roll-right"}};
}
std::optional<std::string> Y4NewsShowPolicy::displayNameForType(std::int64_t type) {
    return sharedShowPolicy().nameForType(type);
}

const Y4NewsPlacementPolicy& Y4NewsPlacementPolicy::sharedPlacementPolicy() {
    static const Y4NewsPlacementPolicy s;
    return s;
}
std::map<std::int64_t, std::string> Y4NewsPlacementPolicy::typeNameMapping() {
    return {{Default, "DEFAULT"}, {Pause, "PAUSE"}, {End, "END"}};
}
std::optional<std::string> Y4NewsPlacementPolicy::displayNameForType(std::int64_t type) {
    return sharedPlacementPolicy().nameForType(type);
}

const std::map<std::string, std::int32_t>& Y4ButtonType::typesByName() {
    // The rows are written in number order, but the map iterates by name, so "black" (26) comes
    // first. Names are case-sensitive keys.
    static const std::map<std::string, std::int32_t> s{
        {"sky", 0},          {"blue", 1},      {"bluewhite", 2}, {"bluegradient", 3}, {"bluered", 4}, {"deepblue", 5},
        {"darkblue", 6},     {"navyblue", 7},  {"pink", 8},      {"pinkwhite", 9},    {"lila", 10},   {"violet", 11},
        {"violetwhite", 12}, {"red", 13},      {"lightred", 14}, {"bordeaux", 15},    {"wine", 16},   {"yellow", 17},
        {"gold", 18},        {"white", 19},    {"whitered", 20}, {"whiteblack", 21},  {"grey", 22},   {"orange", 23},
        {"green", 24},       {"qozgreen", 25}, {"black", 26},    {"nobutton", 27}};
    return s;
}
const Y4ButtonType& Y4ButtonType::sharedButtonType() {
    static const Y4ButtonType s;
    return s;
}
std::map<std::int64_t, std::string> Y4ButtonType::typeNameMapping() {
    // Built from the table above, so both directions agree and a new button type is added in one
    // place.
    return promoEnumerationsNamesByType(typesByName());
}
std::optional<std::string> Y4ButtonType::displayNameForType(std::int64_t type) {
    return sharedButtonType().nameForType(type);
}

// The parser looks names up here, and the reversed form serves the log and analytics output. The
// returned reference stays valid for the rest of the program because the map is static.
const std::map<std::string, std::int32_t>& Y4CreativeImagePosition::positionsByName() {
    // "top" is 0, which is also the initial value of the creative's positions and of the parser's
    // defaults, so a missing or unknown name ends up as "top".
    static const std::map<std::string, std::int32_t> s{{"top", 0}, {"center", 1}, {"bottom", 2}};
    return s;
}
const Y4CreativeImagePosition& Y4CreativeImagePosition::sharedCreativeImagePosition() {
    static const Y4CreativeImagePosition s;
    return s;
}
std::map<std::int64_t, std::string> Y4CreativeImagePosition::typeNameMapping() {
    return promoEnumerationsNamesByType(positionsByName());
}
// Gives "center" for 1 and nothing for 3.
std::optional<std::string> Y4CreativeImagePosition::displayNameForType(std::int64_t type) {
    return sharedCreativeImagePosition().nameForType(type);
}
