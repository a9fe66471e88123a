#pragma once
// Renders the animation folders of several devices on worker threads and lays them out as archive
// entries: one folder per animation, frames "NNNN.jpg" (props: PNG) and the device's coordinates file.
// Equal frames are drawn and encoded once.
#include <functional>
#include <string>
#include <vector>

#include "Layout.h"
#include "Output.h"

namespace assets {

struct RenderStats {
    int frames = 0;       // frame files in all archives
    int uniqueFrames = 0; // frames actually drawn
};

std::vector<std::vector<ArchiveEntry>> renderArchives(const std::vector<const Layout*>& layouts, int threads,
                                                      RenderStats& stats);

// A contact sheet of chosen frames ("folder:index") at `scale` of their size, for looking at them.
void writeContactSheet(const std::string& path, const Layout& layout, const std::vector<std::string>& picks,
                       double scale);

// Runs fn(i) for i in [0, n) on `threads` threads; the first exception is rethrown.
void parallelFor(std::size_t n, int threads, const std::function<void(std::size_t)>& fn);

} // namespace assets
