#include "bench/WebSnapshotMemory.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

constexpr double kWebSnapshotMemoryTestMB = WebSnapshotMemory::kMegabyte;

// The estimate covers the peaks measured (the process tree's PSS), the engine's base alone at a small
// size, and is not far above them at the large squares (wide pictures of as many pixels took less).
TEST(WebSnapshotMemoryTest, CoversThePeaksMeasured) {
    struct Measured {
        int width, height;
        double peakMB;
    };
    for (const Measured m : {Measured{64, 64, 200}, Measured{2048, 2048, 335}, Measured{4096, 4096, 1010},
                             Measured{8192, 8192, 3475}, Measured{16384, 4096, 2096}}) {
        SCOPED_TRACE(std::to_string(m.width) + "x" + std::to_string(m.height));
        const double estimate = WebSnapshotMemory::peakBytes(m.width, m.height);
        EXPECT_GE(estimate, m.peakMB * kWebSnapshotMemoryTestMB);
        if (m.width == m.height && m.width >= 4096)
            EXPECT_LE(estimate, m.peakMB * kWebSnapshotMemoryTestMB * 1.2);
    }
}

// A size the memory cannot hold is refused in sizes a reader can use, with a size that fits; one it
// holds is taken; with the memory unknown, only a small estimate is taken on trust.
TEST(WebSnapshotMemoryTest, RefusesWhatTheMemoryCannotHoldOrWhatIsLargeWhenItIsUnknown) {
    struct Case {
        int width, height;
        std::optional<double> available;
        const char* says; // "" when taken
    };
    const std::optional<double> unknown;
    for (const Case& c : {
             Case{768, 1024, 8192 * kWebSnapshotMemoryTestMB, ""},
             Case{768, 1024, unknown, ""},
             Case{8192, 8192, 16384 * kWebSnapshotMemoryTestMB, ""},
             Case{8192, 8192, 2048 * kWebSnapshotMemoryTestMB, "more than the 2.0 GB of memory available; about "},
             Case{2048, 2048, 200 * kWebSnapshotMemoryTestMB,
                  "more than the 200 MB of memory available; no picture fits"},
             Case{1024, 1024, 20 * kWebSnapshotMemoryTestMB, "more than the 20 MB of memory available"},
             Case{8192, 8192, unknown, "the memory available cannot be read"},
         }) {
        const std::string problem = WebSnapshotMemory::problem(c.width, c.height, c.available);
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + ": " + problem);
        if (*c.says == '\0') {
            EXPECT_EQ(problem, "");
            continue;
        }
        EXPECT_NE(problem.find(c.says), std::string::npos);
        EXPECT_EQ(problem.find("0.0 GB"), std::string::npos);
        EXPECT_EQ(
            problem.rfind("a " + std::to_string(c.width) + "x" + std::to_string(c.height) + " picture takes about ", 0),
            0u);
    }
    // The size said to fit does.
    const std::string said = WebSnapshotMemory::problem(8192, 8192, 2048 * kWebSnapshotMemoryTestMB);
    const int side = std::stoi(said.substr(said.rfind("about ") + 6));
    EXPECT_GT(side, 1000);
    EXPECT_TRUE(WebSnapshotMemory::problem(side, side, 2048 * kWebSnapshotMemoryTestMB).empty()) << side;
    EXPECT_FALSE(WebSnapshotMemory::problem(side + 1, side + 1, 2048 * kWebSnapshotMemoryTestMB).empty()) << side;
}

TEST(WebSnapshotMemoryTest, SizesAreSaidInUnitsAReaderCanUse) {
    EXPECT_EQ(WebSnapshotMemory::readable(0), "0 MB");
    EXPECT_EQ(WebSnapshotMemory::readable(40 * kWebSnapshotMemoryTestMB), "40 MB");
    EXPECT_EQ(WebSnapshotMemory::readable(1023 * kWebSnapshotMemoryTestMB), "1023 MB");
    EXPECT_EQ(WebSnapshotMemory::readable(2969.6 * kWebSnapshotMemoryTestMB), "2.9 GB");
}

} // namespace
