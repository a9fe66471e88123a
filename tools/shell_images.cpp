// Writes the app shell's bundle images (popup skins, buttons, microphone popups, progress bars,
// app icons) into the folder given on the command line. Run at build time; deterministic.
#include <cstdio>
#include <string>

#include "Y4Marketing/Classes/UI/ShellArtwork.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    std::string error;
    if (!ShellArtwork::writeAll(argv[1], &error)) {
        std::fprintf(stderr, "shell_images: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
