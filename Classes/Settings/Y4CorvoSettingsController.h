#pragma once
// The app's settings set: which standard items exist (child mode, violence, longer listening,
// clear login data, ad-tracking opt-out) and how the settings screen groups them. It is the
// class of the shared settings registry once installed. Main thread.
#include "Y4Marketing/Classes/Settings/Y4SettingsController.h"

class Y4CorvoSettingsController : public Y4SettingsController {
public:
    // Makes this the class of the shared registry; call before the registry is first used (the
    // application delegate does so when it is made). Answers whether it took effect.
    static bool install();

    void createCustomSettings() override;
    void createCustomGroups(GroupList& groups) override;
};
