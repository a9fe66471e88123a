#include "Classes/Game/MurrelAppDelegate.h"

#include <mutex>

#include "Classes/Settings/Y4CorvoSettingsController.h"
#include "Platform/Core/Device.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsController.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsItemBool.h"

std::shared_ptr<MurrelAppDelegate> MurrelAppDelegate::getDelegate() {
    static std::once_flag once;
    static std::shared_ptr<MurrelAppDelegate> delegate;
    std::call_once(once, [] { delegate = std::make_shared<MurrelAppDelegate>(); });
    return delegate;
}

MurrelAppDelegate::MurrelAppDelegate() {
    // The app's settings set must be in place before anything reads a setting.
    Y4CorvoSettingsController::install();
}

bool MurrelAppDelegate::childMode() const {
    const auto item = Y4SettingsController::settingChildMode();
    return item && item->value();
}

void MurrelAppDelegate::setChildMode(bool on) {
    const auto item = Y4SettingsController::settingChildMode();
    if (item && item->value() != on)
        item->setValue(on);
}

bool MurrelAppDelegate::shouldAutorotateToInterfaceOrientation(int orientation) const {
    if (pf::Device::isPad())
        return orientation == 1 || orientation == 2;
    return orientation == 1;
}

unsigned MurrelAppDelegate::supportedInterfaceOrientations() const {
    return pf::Device::isPad() ? 6u : 2u;
}
