#pragma once
// The scene's button images: "pipeIpad.png" and "pipe.png"/"pipe@2x.png", and the same for the
// broken cup, tomato, blender, guitar and store-ad buttons.
#include <string>
#include <vector>

#include "Output.h"

namespace assets {

struct NamedImage {
    std::string name;
    Bytes png;
};

std::vector<NamedImage> renderButtons();
// The game screen's controls: record, info (and its link images), video gallery and its badge; the
// info screen's social buttons ("facebook40.png", "mail50.png"... and their "@2x" twins).
std::vector<NamedImage> renderControls();
// The server-to-server clip player's buttons and countdown circle, named by their place in the
// "Y4VideosResources.bundle" folder ("Y4VideosResources.bundle/Images/Y4_btn_close.png"...).
std::vector<NamedImage> renderClipControls();
// The first start's progress screen: background, empty and filled figure, text panel.
std::vector<NamedImage> renderStartScreen();
// The launch images: the kitchen with the parrot at rest, one per screen ("Default.png", "Default@2x.png",
// "Default-568h@2x.png", "Default-Portrait~ipad.png").
std::vector<NamedImage> renderLaunchImages();
// The sharing screen's panel, buttons, icons, logos, close and stop buttons and text boxes.
std::vector<NamedImage> renderSharing();
// The house ad's built-in banners ("offline-corvo-*.jpg").
std::vector<NamedImage> renderHouseAds();

} // namespace assets
