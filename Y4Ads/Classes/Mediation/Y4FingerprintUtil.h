#pragma once
// Builds the one-point-high strip that an ad on screen puts at the top of the window: coloured cells
// telling which network delivered what kind of ad, on which platform, when and in which country, so a
// screenshot tells who showed what. The server configuration switches it on and picks the current or
// the legacy strip. Class operations, no state; main thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Graphics/Color.h"

namespace pf {
class View;
}

class Y4FingerprintUtil {
public:
    static pf::Color darkBlue() { return {0, 0, 52 / 255.0, 1}; }
    static pf::Color darkRed() { return {52 / 255.0, 0, 0, 1}; }
    static pf::Color darkGreen() { return {0, 52 / 255.0, 0, 1}; }
    static pf::Color darkCyan() { return {0, 52 / 255.0, 52 / 255.0, 1}; }

    // Nil unless the configuration's "ad"."useBannerFingerPrinting" is true; the legacy strip when
    // "bFPUEB" is present and false.
    static std::shared_ptr<pf::View> getFingerprintForType(int index, int type);
    static std::shared_ptr<pf::View> legacyFingerprintForViewWithIndexForType(const pf::View* view, int index,
                                                                              int type);
    // To y 0 at the key window's right edge, with flexible left and bottom margins.
    static void alignTopRight(pf::View& view);

    static std::shared_ptr<pf::View> generateCheckBits();
    static std::shared_ptr<pf::View> generateBarcodeVersionBits() { return generateDynamicBitsIndex(5, 1); }
    static std::shared_ptr<pf::View> generateStoreBits() { return generateDynamicBitsIndex(8, 0); }
    static std::shared_ptr<pf::View> generatePlatformBits();
    static std::shared_ptr<pf::View> generateAdTypeBits(int type) { return generateDynamicBitsIndex(6, type); }
    static std::shared_ptr<pf::View> generateProviderBits(int index) { return generateDynamicBitsIndex(10, index); }
    static std::shared_ptr<pf::View> generateTimestampBits() { return generateDynamicBitsIndex(36, timestampMs()); }
    // The code's second letter.
    static std::shared_ptr<pf::View> generateCCFirstBits(const std::optional<std::string>& code);
    // The code's first letter.
    static std::shared_ptr<pf::View> generateCCSecondBits(const std::optional<std::string>& code);
    static std::shared_ptr<pf::View> generatePayloadBits();
    static std::shared_ptr<pf::View> generateDynamicBitsIndex(int cells, std::int64_t value);
    // Cell k (from 1, the rightmost) of a field.
    static void addBitAtPositionColorOnView(int k, pf::Color color, pf::View& field);

    // Milliseconds since 1 January 00:00 UTC of the current year.
    static std::int64_t timestampMs();
    static double getShortestScreenWidth();
};
