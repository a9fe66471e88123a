#pragma once
// Helpers of the game screen around the apps grid: opening the grid (native or web), the grid
// button's rule, image and style, tap-to-close message boxes, and the parental gate in front of a
// link that a grid or news screen held back in child mode. Class operations only; main thread.
#include <functional>
#include <memory>
#include <string>

namespace pf {
class Button;
class Image;
class View;
class ViewController;
} // namespace pf
class Y4HTMLNewsViewController;
class Y4NativeNewsViewController;

class Y4AppsGridUtils {
public:
    // A tap-to-close message box over the view, faded in over 0.5 s.
    static void showAppGridTapAlertViewOnView(const std::string& message, const std::shared_ptr<pf::View>& view);
    static void showAppGridDidFailToLoadTapAlert(const std::shared_ptr<pf::View>& view);
    static void showNoInternetConnectionTapAlertOnView(const std::shared_ptr<pf::View>& view);

    // The parental gate over the screen: passed, the link opens (through a tracking redirect);
    // failed or closed, the screen closes. Only the store page reports the outcome.
    static void showChildModeLinkOpenWithUrlForGrid(const std::string& url,
                                                    const std::shared_ptr<Y4HTMLNewsViewController>& screen);
    // The same over the native grid, for the page whose link it refused.
    static void showChildModeLinkOpenForNativeGrid(const std::shared_ptr<Y4NativeNewsViewController>& grid);
    // Opens the apps grid over the controller (native promo's when active, else the web page);
    // YES when a grid was presented. Offline it says so in a message box instead.
    static bool
    showY4GridOnViewControllerCanShowExternalLinksOnGridWillShow(const std::shared_ptr<pf::ViewController>& controller,
                                                                 bool canShowExternalLinks,
                                                                 const std::function<void()>& onGridWillShow);

    // YES when neither native promo is active nor the HTML grid can be shown: in child mode the
    // button would lead nowhere.
    static bool shouldHideGridButtonIfChildMode();
    // None while native promo is active (its own controller sets the image), else the grid's.
    static std::shared_ptr<pf::Image> getGridButtonImage();
    // Square (120 on the tablet, 60 elsewhere) at its origin, the image as background, hidden without one.
    static void setGridButtonStyleAndImage(const std::shared_ptr<pf::Button>& button,
                                           const std::shared_ptr<pf::Image>& image);
};
