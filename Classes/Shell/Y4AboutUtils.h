#pragma once
// Presents and dismisses the info screen, and shows the child-mode bubble and hint. Class
// operations only; main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Graphics/Geometry.h"

namespace pf {
class Button;
class Image;
class View;
class ViewController;
} // namespace pf
class Y4ChildModeBubbleDelegate;

class Y4AboutUtils {
public:
    // Opens the info screen over the controller, straight onto a page ("shop", "web", "howtoplay")
    // when one is given.
    static void showAboutViewOnControllerWithBackgroundWithItemid(const std::shared_ptr<pf::ViewController>& controller,
                                                                  const std::shared_ptr<pf::Image>& background,
                                                                  const std::optional<std::string>& itemId);
    static void showAboutViewOnControllerWithBackground(const std::shared_ptr<pf::ViewController>& controller,
                                                        const std::shared_ptr<pf::Image>& background) {
        showAboutViewOnControllerWithBackgroundWithItemid(controller, background, std::nullopt);
    }
    static void showAboutViewOnController(const std::shared_ptr<pf::ViewController>& controller) {
        showAboutViewOnControllerWithBackgroundWithItemid(controller, nullptr, std::nullopt);
    }
    static void closeAboutViewControllerWithCompletition(const std::shared_ptr<pf::ViewController>& controller,
                                                         std::function<void()> completion = {});
    // The child-mode bubble beside the info button, inside a full-screen button that asks the owner
    // to close it when tapped; the caller keeps the button to remove it later.
    static std::shared_ptr<pf::Button>
    showAboutChildModeBubbleOnControllerAndAboutButtonFrame(const std::shared_ptr<pf::ViewController>& controller,
                                                            const std::shared_ptr<Y4ChildModeBubbleDelegate>& owner,
                                                            const pf::Rect& aboutButtonFrame);
    // How to switch child mode off again, as a tap-to-close message over the view.
    static void showInfoInstructionAlertOnView(const std::shared_ptr<pf::View>& view);
};
