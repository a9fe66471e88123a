#pragma once
// Fixture for view-tree tests: the common test environment plus a fresh application (no
// windows, no delegate), and helpers to draw a tree and read its pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Application.h"
#include "support/TestEnv.h"

namespace corvo::test {

class UiTestEnv : public TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        pf::Application::resetForTests();
    }
    void TearDown() override {
        pf::Application::resetForTests();
        TestEnv::TearDown();
    }
};

// 8-bit straight RGB(A) of a colour, for readable comparisons.
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "rgb(" << c.r << "," << c.g << "," << c.b << ")";
}
inline Rgb rgbAt(const pf::Image& image, int x, int y) {
    const pf::Color c = image.pixelColor(x, y);
    return {int(std::lround(c.r * 255)), int(std::lround(c.g * 255)), int(std::lround(c.b * 255))};
}
inline Rgb rgbOf(pf::Color c) {
    return {int(std::lround(c.r * 255)), int(std::lround(c.g * 255)), int(std::lround(c.b * 255))};
}
// Within a step of rounding per channel.
inline bool near(Rgb a, Rgb b, int tolerance = 2) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

} // namespace corvo::test
