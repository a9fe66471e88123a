/*
 * Draws data as a row of one-point-high views. getFingerprintForType reads the switches from the
 * grid's ad attributes, then either builds the legacy bar or lays ten fields side by side from the
 * right edge. Nearly every field goes through generateDynamicBitsIndex, which turns a number into
 * two-point cells with the lowest bit at the right. The strip is returned unattached, so the
 * caller adds it to a window and can place it with alignTopRight.
 */
#include "Y4Ads/Classes/Mediation/Y4FingerprintUtil.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include <nlohmann/json.hpp>

#include "Platform/Core/Date.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/JsonBoolean.h"
#include "Platform/Core/Random.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"

namespace {

// Drawn above whatever the window shows later, full-screen ads included.
constexpr double kFingerprintZPosition = 500;

// Interaction is off so that touches on the strip reach what lies beneath it.
std::shared_ptr<pf::View> makeBar(const pf::Rect& frame) {
    auto bar = pf::View::make(frame);
    bar->setBackgroundColor(pf::Color::black());
    bar->setUserInteractionEnabled(false);
    bar->setZPosition(kFingerprintZPosition);
    return bar;
}

// A legacy cell: white, 3 points wide, with a black point at x 1 for a set bit.
void addLegacyCell(pf::View& bar, double x, bool set) {
    auto cell = pf::View::make(pf::Rect{x, 0, 3, 1});
    cell->setBackgroundColor(pf::Color::white());
    if (set) {
        auto dot = pf::View::make(pf::Rect{1, 0, 1, 1});
        dot->setBackgroundColor(pf::Color::black());
        cell->addSubview(dot);
    }
    bar.addSubview(cell);
}

// Position of the highest set bit, counted from 0: 5 gives 2, and 0 gives -1, which makes a loop
// up to it draw nothing.
int highestBit(std::int64_t v) {
    int h = -1;
    for (int j = 0; j < 63; ++j)
        if (v & (std::int64_t{1} << j))
            h = j;
    return h;
}

// Letters become 0 for A to 25 for Z, which fits five cells; case does not matter. A missing or
// one-character code, or a character outside A to Z, is passed on as -1. The length test covers
// both letter positions in use.
std::shared_ptr<pf::View> letterField(const std::optional<std::string>& code, std::size_t letter) {
    if (!code || code->size() < 2)
        return Y4FingerprintUtil::generateDynamicBitsIndex(5, -1);
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>((*code)[letter])));
    return Y4FingerprintUtil::generateDynamicBitsIndex(5, c >= 'A' && c <= 'Z' ? c - 'A' : -1);
}

} // namespace

std::shared_ptr<pf::View> Y4FingerprintUtil::getFingerprintForType(int index, int type) {
    auto grid = Y4AppsGrid::sharedAppsGrid();
    auto ad = grid ? grid->adAttributes() : nullptr;
    if (!ad || !ad->is_object())
        return nullptr;
    if (!pf::booleanMember(*ad, "useBannerFingerPrinting"))
        return nullptr;
    // A whole-number width keeps the cells on whole points, as they are placed back from the right
    // edge.
    const double width = std::floor(pf::Screen::main().bounds().size.width);
    auto base = pf::View::make(pf::Rect{0, 0, width, 1});
    // A missing "bFPUEB" counts as true, so only an explicit false picks the legacy bar.
    if (!pf::booleanMember(*ad, "bFPUEB", true))
        return legacyFingerprintForViewWithIndexForType(base.get(), index, type);

    auto strip = makeBar(base->frame());
    const auto code = grid->clientCountryCode();
    // The order here is the reading order from right to left; changing it, or a field's cell
    // count, moves every later field.
    const std::shared_ptr<pf::View> fields[] = {
        generateCheckBits(),        generateBarcodeVersionBits(), generateStoreBits(),     generatePlatformBits(),
        generateAdTypeBits(type),   generateProviderBits(index),  generateTimestampBits(), generateCCFirstBits(code),
        generateCCSecondBits(code), generatePayloadBits()};
    // `left` is the left edge of the last field placed. At width 320 the 12-point check field
    // lands at 308 and the 10-point version field at 298; all ten take 202 points and end at 118.
    double left = width;
    for (const auto& field : fields) {
        auto frame = field->frame();
        left -= frame.size.width;
        frame.origin = {left, 0};
        field->setFrame(frame);
        strip->addSubview(field);
    }
    return strip;
}

// The view lends only its y and width; the bar is not added to it. An index below 1 gives null,
// while a type below 1 merely leaves out the left group.
std::shared_ptr<pf::View> Y4FingerprintUtil::legacyFingerprintForViewWithIndexForType(const pf::View* view, int index,
                                                                                      int type) {
    if (index < 1)
        return nullptr;
    const pf::Rect given = view ? view->frame() : pf::Rect{};
    auto bar = makeBar(pf::Rect{0, given.origin.y, given.size.width, 1});
    const double w = given.size.width;
    for (int j = 0; j <= highestBit(index); ++j)
        addLegacyCell(*bar, w - 3 - 4 * j, (index >> j) & 1);
    if (type >= 1) {
        const int h = highestBit(type);
        // Starts with the highest bit at x 0, so this group also has its lowest bit at the right:
        // type 6 is set at 0 and 4 and clear at 8.
        for (int m = 0; m <= h; ++m)
            addLegacyCell(*bar, 4 * m, (type >> (h - m)) & 1);
    }
    return bar;
}

// Without a key window the screen's width is used. Rounding up keeps x on a whole point.
void Y4FingerprintUtil::alignTopRight(pf::View& view) {
    auto window = pf::Application::shared().keyWindow();
    const double windowWidth = window ? window->bounds().size.width : pf::Screen::main().bounds().size.width;
    auto frame = view.frame();
    frame.origin = {std::ceil(windowWidth - frame.size.width), 0};
    view.setFrame(frame);
    // Stays at the top right when the window changes size.
    view.setAutoresizingMask(pf::Autoresizing::FlexibleLeftMargin | pf::Autoresizing::FlexibleBottomMargin);
}

// A fixed pattern that carries no data. Position 1 is the rightmost, so from left to right it
// reads black, green, black, red, black, blue.
std::shared_ptr<pf::View> Y4FingerprintUtil::generateCheckBits() {
    auto field = pf::View::make(pf::Rect{0, 0, 12, 1});
    const pf::Color colors[] = {darkBlue(),         pf::Color::black(), darkRed(),
                                pf::Color::black(), darkGreen(),        pf::Color::black()};
    for (int k = 1; k <= 6; ++k)
        addBitAtPositionColorOnView(k, colors[k - 1], *field);
    return field;
}

std::shared_ptr<pf::View> Y4FingerprintUtil::generatePlatformBits() {
    return generateDynamicBitsIndex(4, pf::Device::isPad() ? 2 : 1);
}

std::shared_ptr<pf::View> Y4FingerprintUtil::generateCCFirstBits(const std::optional<std::string>& code) {
    return letterField(code, 1);
}

std::shared_ptr<pf::View> Y4FingerprintUtil::generateCCSecondBits(const std::optional<std::string>& code) {
    return letterField(code, 0);
}

std::shared_ptr<pf::View> Y4FingerprintUtil::generatePayloadBits() {
    return generateDynamicBitsIndex(16, static_cast<std::int64_t>(pf::Random::next() % 65535));
}

// Value 5 in five cells reads 0 0 1 0 1 from the left. A negative value leaves all cells clear,
// and bits beyond the last cell are dropped: 1024 in ten cells shows as 0.
std::shared_ptr<pf::View> Y4FingerprintUtil::generateDynamicBitsIndex(int cells, std::int64_t value) {
    auto field = pf::View::make(pf::Rect{0, 0, 2.0 * cells, 1});
    for (int k = 1; k <= cells; ++k) {
        const bool set = value >= 0 && ((value >> (k - 1)) & 1);
        addBitAtPositionColorOnView(k, set ? darkBlue() : pf::Color::black(), *field);
    }
    return field;
}

void Y4FingerprintUtil::addBitAtPositionColorOnView(int k, pf::Color color, pf::View& field) {
    // The left point stays dark cyan as a divider and the right one carries the bit. In a 10-point
    // field, cell 1 sits at x 8 and cell 5 at x 0.
    auto cell = pf::View::make(pf::Rect{field.bounds().size.width - 2.0 * k, 0, 2, 1});
    cell->setBackgroundColor(darkCyan());
    auto right = pf::View::make(pf::Rect{1, 0, 1, 1});
    right->setBackgroundColor(color);
    cell->addSubview(right);
    field.addSubview(cell);
}

std::int64_t Y4FingerprintUtil::timestampMs() {
    const double now = pf::Date::now().timeIntervalSince1970();
    const std::time_t t = static_cast<std::time_t>(std::floor(now));
    std::tm tm{};
    gmtime_r(&t, &tm);
    // The zeroed month is January. Counting from the year's start keeps the value under 2^35,
    // within the 36 cells of the timestamp field.
    std::tm jan{};
    jan.tm_year = tm.tm_year;
    jan.tm_mday = 1;
    const double start = static_cast<double>(timegm(&jan));
    return static_cast<std::int64_t>((now - start) * 1000.0);
}

// Taking the smaller side gives the same answer in portrait and landscape.
double Y4FingerprintUtil::getShortestScreenWidth() {
    const auto size = pf::Screen::main().bounds().size;
    return std::min(size.width, size.height);
}
