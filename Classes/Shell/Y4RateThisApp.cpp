#include "Classes/Shell/Y4RateThisApp.h"

#include "Platform/Core/Date.h"
#include "Platform/Core/UserDefaults.h"
#include "Y4Marketing/Classes/Promo/News/Y4News.h"

void Y4RateThisApp::resetPopUpAlertTime() {
    auto& defaults = pf::UserDefaults::standard();
    defaults.setDouble(kPopupTimeKey, pf::Date::now().secondsSinceReference);
    defaults.synchronize();
}

bool Y4RateThisApp::canShowPopUpAlert() {
    const double last = pf::UserDefaults::standard().doubleForKey(kPopupTimeKey);
    if (last < 100)
        return true;
    const auto news = Y4News::sharedNews();
    const double interval = news && news->debugMode() ? kDebugPopupInterval : kPopupInterval;
    return last + interval < pf::Date::now().secondsSinceReference;
}

Y4RateApp& Y4RateApp::sharedRateApp() {
    static Y4RateApp shared;
    return shared;
}
