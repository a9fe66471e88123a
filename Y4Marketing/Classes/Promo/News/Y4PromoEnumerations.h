#pragma once
// The small numbered enumerations of native promotion with the names they are shown and logged by.
// Each is one shared table, made once under a lock and read-only afterwards, so any thread may ask.
// The button types and image positions are shown by their server names.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

class Y4PromoEnumeration {
public:
    virtual ~Y4PromoEnumeration() = default;
    const std::map<std::int64_t, std::string>& typesAndNames() const { return m_typesAndNames; }

protected:
    explicit Y4PromoEnumeration(std::map<std::int64_t, std::string> names) : m_typesAndNames(std::move(names)) {}
    std::optional<std::string> nameForType(std::int64_t type) const;

private:
    const std::map<std::int64_t, std::string> m_typesAndNames;
};

class Y4PrecacheStrategy : public Y4PromoEnumeration {
public:
    enum : std::uint32_t { None = 0, AllOnOpen = 1, First = 2, FirstThenOpen = 3, FirstThenAll = 4, All = 5 };
    static const Y4PrecacheStrategy& sharedStrategy();
    static std::map<std::int64_t, std::string> typeNameMapping();
    // None for a number outside the table.
    static std::optional<std::string> displayNameForType(std::int64_t type);

private:
    Y4PrecacheStrategy() : Y4PromoEnumeration(typeNameMapping()) {}
};

class Y4NewsShowPolicy : public Y4PromoEnumeration {
public:
    enum : std::int32_t { None = 0, RollRight = 1 };
    static const Y4NewsShowPolicy& sharedShowPolicy();
    static std::map<std::int64_t, std::string> typeNameMapping();
    static std::optional<std::string> displayNameForType(std::int64_t type);

private:
    Y4NewsShowPolicy() : Y4PromoEnumeration(typeNameMapping()) {}
};

class Y4NewsPlacementPolicy : public Y4PromoEnumeration {
public:
    enum : std::int32_t { Default = 0, Pause = 1, End = 2 };
    static const Y4NewsPlacementPolicy& sharedPlacementPolicy();
    static std::map<std::int64_t, std::string> typeNameMapping();
    static std::optional<std::string> displayNameForType(std::int64_t type);

private:
    Y4NewsPlacementPolicy() : Y4PromoEnumeration(typeNameMapping()) {}
};

// The colour of a news creative's button; the number is what the server's name maps to.
class Y4ButtonType : public Y4PromoEnumeration {
public:
    static constexpr std::int32_t kDefault = 10; // "lila"
    static const Y4ButtonType& sharedButtonType();
    static std::map<std::int64_t, std::string> typeNameMapping();
    static const std::map<std::string, std::int32_t>& typesByName();
    static std::optional<std::string> displayNameForType(std::int64_t type);

private:
    Y4ButtonType() : Y4PromoEnumeration(typeNameMapping()) {}
};

// Vertical anchoring of a creative image: 0 top, 1 center, 2 bottom.
class Y4CreativeImagePosition : public Y4PromoEnumeration {
public:
    static const Y4CreativeImagePosition& sharedCreativeImagePosition();
    static std::map<std::int64_t, std::string> typeNameMapping();
    static const std::map<std::string, std::int32_t>& positionsByName();
    static std::optional<std::string> displayNameForType(std::int64_t type);

private:
    Y4CreativeImagePosition() : Y4PromoEnumeration(typeNameMapping()) {}
};
