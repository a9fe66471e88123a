/*
 * Checks that a large buffer reads as zeros yet takes up resident memory just where it has been
 * written, by comparing readings of the process's resident size taken before its creation, after
 * it and after a half fill. It then moves the buffer and checks that the source is left empty.
 */
#include "Platform/Core/ZeroFilledBuffer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>

namespace {

// Resident memory of this process, in bytes.
std::size_t residentBytes() {
    // Both figures in statm count pages, with the resident one second, so the result is scaled by
    // the page size.
    std::ifstream statm("/proc/self/statm");
    std::size_t total = 0, resident = 0;
    statm >> total >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

TEST(ZeroFilledBufferTest, ReadsAsZerosAndCostsMemoryOnlyWhereWritten) {
    constexpr std::size_t kSamples = 32u << 20; // 64 MB of samples
    const std::size_t before = residentBytes();
    pf::ZeroFilledBuffer<std::int16_t> buffer(kSamples);
    ASSERT_EQ(buffer.size(), kSamples);
    EXPECT_LT(residentBytes(), before + (4u << 20)); // made, not zeroed
    EXPECT_TRUE(std::all_of(buffer.begin() + kSamples / 2, buffer.begin() + kSamples / 2 + 4096,
                            [](std::int16_t s) { return s == 0; }));
    std::fill(buffer.begin(), buffer.begin() + kSamples / 2, std::int16_t(7));
    EXPECT_GT(residentBytes(), before + (24u << 20)); // the written half is real
    EXPECT_EQ(buffer[kSamples / 2 - 1], 7);
    EXPECT_EQ(buffer[kSamples / 2], 0);

    pf::ZeroFilledBuffer<std::int16_t> moved(std::move(buffer));
    EXPECT_EQ(moved.size(), kSamples);
    EXPECT_EQ(moved[0], 7);
    EXPECT_EQ(buffer.size(), 0u);
    EXPECT_EQ(buffer.data(), nullptr);
}

} // namespace
