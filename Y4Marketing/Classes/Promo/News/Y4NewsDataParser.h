#pragma once
// Turns a news node ("nC" or "gC") into news data: its creatives through the owned creative parser,
// its settings with the subclass's defaults, and a last check that some creative survived (else an
// "onDataParseError" with the node and no data). Owned by a news manager; posts with itself as the
// sender; runs on the caller's thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Core/Error.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsCreativeDataParser.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsData.h"

class Y4NewsDataParser {
public:
    static constexpr const char* kDataParseErrorNotification = "onDataParseError";

    virtual ~Y4NewsDataParser() = default;

    // None when the node has no valid creative.
    std::shared_ptr<Y4NewsData> parseData(const nlohmann::json& node);
    // Throws std::logic_error("MUST implement in subclass!") in the base.
    virtual std::shared_ptr<Y4NewsData> createNewsData();
    virtual void parseDataWithJSONNodeAndCreativesList(Y4NewsData& data, const nlohmann::json& node,
                                                       std::shared_ptr<Y4NewsData::CreativeList> creatives);
    static std::uint32_t parsePrechacheStrategyType(std::uint32_t defaultStrategy,
                                                    const std::optional<std::string>& name);
    bool validateDataWithError(const Y4NewsData& data, pf::Error* error) const;

    std::uint32_t defaultPrecacheStrategy() const { return m_defaultPrecacheStrategy; }
    void setDefaultPrecacheStrategy(std::uint32_t v) { m_defaultPrecacheStrategy = v; }
    const std::shared_ptr<Y4NewsCreativeDataParser>& creativeDataParser() const { return m_creativeDataParser; }
    void setCreativeDataParser(std::shared_ptr<Y4NewsCreativeDataParser> p) { m_creativeDataParser = std::move(p); }

private:
    std::uint32_t m_defaultPrecacheStrategy = 4;
    std::shared_ptr<Y4NewsCreativeDataParser> m_creativeDataParser;
};
