#pragma once
// What one picture of web_snapshot costs in memory at its peak, and whether the machine can give it.
// The web engine's processes take a base that does not grow with the size; the pixels (the X server's
// window, the page's layers and picture, the app's copy) add about the same bytes each at any size.
// Both come from the process tree's PSS at its peak, measured at several sizes (web_snapshot prints it
// beside this estimate): about 200 MB at 64x64, 335 MB at 2048x2048, 993 MB at 4096x4096, 2.1-3.4 GB
// at 8192x8192 (it varies from run to run) and 2.1 GB at 16384x4096; the figures here cover the
// highest of each.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

class WebSnapshotMemory {
public:
    static constexpr double kMegabyte = 1024.0 * 1024;
    static constexpr double kBaseBytes = 300 * kMegabyte;
    static constexpr double kBytesPerPixel = 52;
    // Where the memory available cannot be read, an estimate up to this is taken on trust (a little
    // over a 4096x4096 picture, which most machines hold); a larger one is refused.
    static constexpr double kUnknownMemoryLimitBytes = 1.5 * 1024 * kMegabyte;

    static double peakBytes(int width, int height) { return kBaseBytes + kBytesPerPixel * double(width) * height; }

    // "850 MB", "2.9 GB": whole megabytes under a gigabyte, else gigabytes to a tenth.
    static std::string readable(double bytes) {
        char text[32];
        if (bytes < 1024 * kMegabyte)
            std::snprintf(text, sizeof text, "%.0f MB", std::max(0.0, bytes) / kMegabyte);
        else
            std::snprintf(text, sizeof text, "%.1f GB", bytes / (1024 * kMegabyte));
        return text;
    }

    // The side of the largest square picture whose estimate is within `bytes`; 0 when none is.
    static int largestSquare(double bytes) {
        if (bytes <= kBaseBytes)
            return 0;
        return int(std::floor(std::sqrt((bytes - kBaseBytes) / kBytesPerPixel)));
    }

    // Why a width x height picture is refused with `available` bytes of memory (nothing: unknown);
    // empty when it is taken.
    static std::string problem(int width, int height, std::optional<double> available) {
        const double peak = peakBytes(width, height);
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        if (!available) {
            if (peak <= kUnknownMemoryLimitBytes)
                return {};
            return "a " + size + " picture takes about " + readable(peak) +
                   " at its peak, and the memory available cannot be read (MemAvailable in /proc/meminfo); sizes up "
                   "to about " +
                   squareText(kUnknownMemoryLimitBytes) + " are taken without it";
        }
        if (peak <= *available)
            return {};
        const int side = largestSquare(*available);
        return "a " + size + " picture takes about " + readable(peak) + " at its peak, more than the " +
               readable(*available) + " of memory available" +
               (side > 0 ? "; about " + squareText(*available) + " fits" : "; no picture fits");
    }

private:
    static std::string squareText(double bytes) {
        const int side = largestSquare(bytes);
        return std::to_string(side) + "x" + std::to_string(side);
    }
};
