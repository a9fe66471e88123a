#include "PlumoSdk/Common/Utils/PlumoUtilsUI.h"

#include "Platform/UI/Screen.h"

namespace {
bool plumoUtilsUIIsLandscape(int orientation) {
    return orientation == 3 || orientation == 4;
}
} // namespace

bool PlumoUtilsUI::isRetinaDisplay() {
    return pf::Screen::main().scale() == 2.0;
}

float PlumoUtilsUI::screenWidth(int orientation) {
    const auto bounds = pf::Screen::main().bounds();
    return static_cast<float>(plumoUtilsUIIsLandscape(orientation) ? bounds.size.height : bounds.size.width);
}

float PlumoUtilsUI::screenHeight(int orientation) {
    const auto bounds = pf::Screen::main().bounds();
    return static_cast<float>(plumoUtilsUIIsLandscape(orientation) ? bounds.size.width : bounds.size.height);
}
