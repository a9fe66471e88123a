#pragma once
// Helpers of the game screen around the apps grid: tap-to-close message boxes. Class operations
// only; main thread.
#include <memory>
#include <string>

namespace pf {
class View;
}

class Y4AppsGridUtils {
public:
    // A tap-to-close message box over the view, faded in over 0.5 s.
    static void showAppGridTapAlertViewOnView(const std::string& message, const std::shared_ptr<pf::View>& view);
    static void showAppGridDidFailToLoadTapAlert(const std::shared_ptr<pf::View>& view);
    static void showNoInternetConnectionTapAlertOnView(const std::shared_ptr<pf::View>& view);
};
