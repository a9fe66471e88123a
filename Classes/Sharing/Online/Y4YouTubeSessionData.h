#pragma once
// The video service's sign-in tokens for this process: the access token, its expiry and whether
// the account's channel check has passed. Held in memory only (a new process signs in again, or
// silently through the sign-in library); the access token is a secret and is never logged.
// One instance per process; main thread.
#include <optional>
#include <string>

#include "Platform/Core/Date.h"

class Y4YouTubeSessionData {
public:
    static constexpr const char* kDefaultsKey = "Y4YouTubeSessionData";

    static Y4YouTubeSessionData& instance();

    const std::string& accessToken() const { return m_accessToken; }
    void setAccessToken(const std::string& t) { m_accessToken = t; }
    const std::string& refreshToken() const { return m_refreshToken; }
    void setRefreshToken(const std::string& t) { m_refreshToken = t; }
    const std::optional<pf::Date>& expiryDate() const { return m_expiryDate; }
    void setExpiryDate(const std::optional<pf::Date>& d) { m_expiryDate = d; }
    bool accountLinked() const { return m_accountLinked; }
    void setAccountLinked(bool linked) { m_accountLinked = linked; }

    // A token that is still valid that many seconds from now.
    bool isSessionValidForNext(double seconds) const;
    void saveNow() {} // the session is never stored
    // Empties the fields and removes the old preferences key.
    void clearNow();

private:
    Y4YouTubeSessionData() = default;
    std::string m_accessToken;
    std::string m_refreshToken;
    std::optional<pf::Date> m_expiryDate;
    bool m_accountLinked = false;
};
