#pragma once
// Turns a news node's "cs" array into creative data: each element is filled by the parser chain
// (base keys here, then the news keys, then the manual keys in the subclasses), validated, and
// either kept in order or dropped with an "onCreativeParseError". Owned by a news data parser; it
// posts with itself as the sender, so each news manager hears its own parsers only. Runs on the
// caller's thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Core/Error.h"
#include "Y4Marketing/Classes/Promo/News/Y4PromoCreativeData.h"

class Y4PromoCreativeDataParser {
public:
    using CreativeList = std::vector<std::shared_ptr<Y4PromoCreativeData>>;
    static constexpr const char* kCreativeParseErrorNotification = "onCreativeParseError";
    static constexpr const char* kButtonParseErrorNotification = "onButtonParseError";
    static constexpr int kValidationErrorCode = 66;
    static constexpr int kButtonTextErrorCode = 88;

    virtual ~Y4PromoCreativeDataParser() = default;

    // None for a missing, non-array or empty array; otherwise the valid creatives (possibly none).
    std::shared_ptr<CreativeList> parseCreativeDatas(const std::optional<nlohmann::json>& array);
    // None in the base: only the news parsers know which data class they make.
    virtual std::shared_ptr<Y4PromoCreativeData> createCreativeData() { return nullptr; }
    virtual void parseCreativeDataWithNodeAndPosition(Y4PromoCreativeData& data, const nlohmann::json& node,
                                                      std::int32_t position);
    // False with the first failing check's error.
    virtual bool validateCreativeDataWithError(const Y4PromoCreativeData& data, pf::Error* error);
    std::int32_t parseImagePositionWithDefaultPosition(const nlohmann::json& node, const char* key,
                                                       std::int32_t defaultPosition) const;

    std::int32_t defaultBackgroundImagePosition() const { return m_defaultBackgroundImagePosition; }
    std::int32_t defaultOverlayImagePosition() const { return m_defaultOverlayImagePosition; }

protected:
    static pf::Error validationError(const char* message);

private:
    std::int32_t m_defaultBackgroundImagePosition = 0;
    std::int32_t m_defaultOverlayImagePosition = 0;
};
