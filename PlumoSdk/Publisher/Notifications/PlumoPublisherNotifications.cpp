/*
 * Writes session times to the user defaults and keeps the showing and wall-open switches in
 * memory.
 */
#include "PlumoSdk/Publisher/Notifications/PlumoPublisherNotifications.h"

#include "Platform/Core/UserDefaults.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"

void PlumoPublisherNotifications::toggleNotificationShowing(bool on) {
    PlumoLogger::debug("Notifications: toggleNotificationShowing " + std::to_string(on));
    m_showing = on;
}

// The argument is ignored; the time stored is the clock at this call, in milliseconds.
void PlumoPublisherNotifications::appSessionEnded(std::int64_t) {
    auto& defaults = pf::UserDefaults::standard();
    defaults.setInteger(kAppSessionEndTsKey, PlumoUtils::currentTimeMillis());
    defaults.synchronize();
}

void PlumoPublisherNotifications::gwSessionStarted() {
    auto& defaults = pf::UserDefaults::standard();
    defaults.setInteger("plumoGwLastSession", PlumoUtils::currentTimeMillis());
    defaults.setInteger("plumoAppSessionCnt", 100);
    defaults.synchronize();
    // Stays set until gwSessionStopped clears it.
    m_gwOpen = true;
}
