#pragma once
// The bundle images of the app shell (popup skins, buttons, the microphone popups' pictures, the
// progress bars' frames, fills and masks, the app icons), drawn with Cairo at build time by
// tools/shell_images and by tests that need a bundle. Each image comes at scale 1 and as its
// "@2x" double; file names are those the screens load. Class operations; any thread.
#include <memory>
#include <string>
#include <vector>

#include "Platform/Graphics/Image.h"

class ShellArtwork {
public:
    struct Item {
        std::string fileName; // "general_popup.png", "general_popup@2x.png", "mic_character_icon.jpg"...
        std::shared_ptr<pf::Image> image;
    };

    // Every image, both scales.
    static std::vector<Item> makeAll();
    // Draws one image by its file name (as makeAll() names it); null for an unknown name.
    static std::shared_ptr<pf::Image> make(const std::string& fileName);
    // The file names makeAll() produces.
    static std::vector<std::string> fileNames();
    // Writes every image into the folder (created when missing); false when a file fails.
    static bool writeAll(const std::string& folder, std::string* error = nullptr);
};
