#pragma once
// Presents and dismisses the info screen. Class operations only; main thread.
#include <memory>
#include <optional>
#include <string>

namespace pf {
class Image;
class ViewController;
} // namespace pf

class Y4AboutUtils {
public:
    // Opens the info screen over the controller, straight onto a page ("shop", "web", "howtoplay")
    // when one is given.
    static void showAboutViewOnControllerWithBackgroundWithItemid(const std::shared_ptr<pf::ViewController>& controller,
                                                                  const std::shared_ptr<pf::Image>& background,
                                                                  const std::optional<std::string>& itemId);
};
