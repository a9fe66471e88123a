#pragma once
// The animation folders of the frame archives: which frames each folder holds, built from a few
// poses per animation. Full-screen folders are JPEG frames; prop folders are PNG frames that move
// over the scene by the rectangles of their coordinates file.
#include <string>
#include <vector>

#include "Layout.h"
#include "Scene.h"

namespace assets {

struct PropFrame {
    enum class Kind { Tomato, Splat, Swirl };
    Kind kind = Kind::Tomato;
    Box rect; // points, whole numbers, as written to the coordinates file (before the reader's y shift)
    double alpha = 1;
    int index = 0, count = 0;
    unsigned seed = 0;
};

struct Folder {
    std::string name;
    std::vector<Frame> frames;    // full-screen frames ("NNNN.jpg")
    std::vector<PropFrame> props; // prop frames (filePrefix + "NNNN.png") with a coordinates file
    int coordsMargin = 0;         // extra coordinate lines repeating the last rectangle
    std::string filePrefix;
    bool isProp() const { return !props.empty(); }
};

std::vector<Folder> buildCatalogue(const Layout& layout);

} // namespace assets
