#pragma once
// Helpers of the game screen around the apps grid: the grid button's rule, image and style, and
// tap-to-close message boxes. Class operations only; main thread.
#include <memory>
#include <string>

namespace pf {
class Button;
class Image;
class View;
} // namespace pf

class Y4AppsGridUtils {
public:
    // A tap-to-close message box over the view, faded in over 0.5 s.
    static void showAppGridTapAlertViewOnView(const std::string& message, const std::shared_ptr<pf::View>& view);
    static void showAppGridDidFailToLoadTapAlert(const std::shared_ptr<pf::View>& view);
    static void showNoInternetConnectionTapAlertOnView(const std::shared_ptr<pf::View>& view);

    // YES when neither native promo is active nor the HTML grid can be shown: in child mode the
    // button would lead nowhere.
    static bool shouldHideGridButtonIfChildMode();
    // None while native promo is active (its own controller sets the image), else the grid's.
    static std::shared_ptr<pf::Image> getGridButtonImage();
    // Square (120 on the tablet, 60 elsewhere) at its origin, the image as background, hidden without one.
    static void setGridButtonStyleAndImage(const std::shared_ptr<pf::Button>& button,
                                           const std::shared_ptr<pf::Image>& image);
};
