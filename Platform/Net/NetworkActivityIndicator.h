#pragma once
// The platform's network-activity indicator: the app shows it while network work is in progress and
// a window backend draws it. Any thread may set it.
namespace pf {

class NetworkActivityIndicator {
public:
    static void setVisible(bool visible);
    static bool isVisible();
};

} // namespace pf
