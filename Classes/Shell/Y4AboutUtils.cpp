#include "Classes/Shell/Y4AboutUtils.h"

// Entry point only until the info screen is built: nothing is shown yet.
void Y4AboutUtils::showAboutViewOnControllerWithBackgroundWithItemid(const std::shared_ptr<pf::ViewController>&,
                                                                     const std::shared_ptr<pf::Image>&,
                                                                     const std::optional<std::string>&) {}
