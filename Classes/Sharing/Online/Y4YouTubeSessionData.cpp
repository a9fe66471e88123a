/*
 * Creates the process-wide token holder on first use, under a lock, and keeps it until the process
 * ends.
 */
#include "Classes/Sharing/Online/Y4YouTubeSessionData.h"

#include <mutex>

#include "Platform/Core/UserDefaults.h"

Y4YouTubeSessionData& Y4YouTubeSessionData::instance() {
    static std::mutex mutex;
    static Y4YouTubeSessionData* data = nullptr;
    std::lock_guard lock(mutex);
    if (!data)
        data = new Y4YouTubeSessionData();
    return *data;
}

bool Y4YouTubeSessionData::isSessionValidForNext(double seconds) const {
    // Asked for 60 seconds with an expiry 50 seconds away, the answer is no; a missing expiry date
    // also counts as not valid.
    return !m_accessToken.empty() && m_expiryDate && *m_expiryDate > pf::Date::now().addingTimeInterval(seconds);
}

void Y4YouTubeSessionData::clearNow() {
    m_accessToken.clear();
    m_refreshToken.clear();
    m_expiryDate.reset();
    m_accountLinked = false;
    auto& defaults = pf::UserDefaults::standard();
    defaults.removeObjectForKey(kDefaultsKey);
    defaults.synchronize();
}
