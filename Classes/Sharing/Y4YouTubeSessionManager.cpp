/*
 * Sets up the shared sign-in library for the video service and turns its answers into stored
 * tokens and a status. A manager from create() becomes the library's delegate, so results arrive
 * later in the signIn callbacks and pass through updateAuthData() into the shared
 * Y4YouTubeSessionData. The needTo queries read that shared data, not the manager, so they answer
 * the same whichever manager is asked.
 */
#include "Classes/Sharing/Y4YouTubeSessionManager.h"

#include "Classes/Sharing/Online/Y4SharingConfig.h"
#include "Classes/Sharing/Online/Y4YouTubeSessionData.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Net/HttpCookieStorage.h"

namespace {
int s_logouts = 0; // main thread only
}

// The constructor is private, so make_shared cannot be used here. The delegate is set before
// signInSilently() so that the result has a receiver.
std::shared_ptr<Y4YouTubeSessionManager> Y4YouTubeSessionManager::create() {
    std::shared_ptr<Y4YouTubeSessionManager> manager(new Y4YouTubeSessionManager());
    auto& signIn = pf::SignIn::sharedInstance();
    // A desktop signs in in the browser with the identifier its user registered; the built-in
    // ones only name the accounts file's sign-ins.
    const bool browser = Y4SharingConfig::youTubeSignsInWithBrowser();
    signIn.setBrowserSignIn(browser);
    if (browser)
        signIn.setClientID(Y4SharingConfig::youTubeDesktopClientId());
    else
        signIn.setClientID(pf::Device::isPad() ? Y4SharingConfig::youTubeClientIdPad()
                                               : Y4SharingConfig::youTubeClientIdPhone());
    signIn.setShouldFetchBasicProfile(false);
    signIn.setScopes({kScopeYouTube, kScopeUpload});
    signIn.setDelegate(std::static_pointer_cast<pf::SignInDelegate>(manager));
    signIn.signInSilently();
    return manager;
}

// A stored refresh token is enough: when the access token fails the 90.0 check, the user must sign
// in only if there is no refresh token either.
bool Y4YouTubeSessionManager::needToLogin() const {
    auto& data = Y4YouTubeSessionData::instance();
    if (data.isSessionValidForNext(90.0))
        return false;
    return data.refreshToken().empty();
}

bool Y4YouTubeSessionManager::needToLinkAccount() const {
    return !Y4YouTubeSessionData::instance().accountLinked();
}

void Y4YouTubeSessionManager::setAccountLinked() {
    auto& data = Y4YouTubeSessionData::instance();
    data.setAccountLinked(true);
    data.saveNow();
}

// Touches the access token and expiry only; the refresh token and the linked flag stay, so
// needToLogin() can still be false after a failed sign-in.
void Y4YouTubeSessionManager::updateAuthData(const std::optional<pf::SignInUser>& user) {
    auto& data = Y4YouTubeSessionData::instance();
    if (user) {
        data.setAccessToken(user->accessToken);
        data.setExpiryDate(user->accessTokenExpirationDate);
    } else {
        data.setAccessToken({});
        data.setExpiryDate(std::nullopt);
    }
}

// An error wins over a user. The status becomes 1 without an error, 2 for a cancelled sign-in and
// 3 for other errors; 0 is the initial value. Data and status are set before the post so that
// observers read the new values.
void Y4YouTubeSessionManager::signInDidSignInForUserWithError(const std::optional<pf::SignInUser>& user,
                                                              const std::optional<pf::Error>& error) {
    auto self = shared_from_this(); // an observer may drop the flow that owns this manager
    m_lastLoginError = error;
    if (error) {
        updateAuthData(std::nullopt);
        m_lastLoginStatus = error->code == pf::SignIn::kErrorCodeCanceled ? 2 : 3;
    } else {
        updateAuthData(user);
        m_lastLoginStatus = 1;
    }
    pf::NotificationCenter::defaultCenter().postWithPayload(kSignInDoneNotification, nullptr, error);
}

// Posts no notification and leaves the last status and error as they were.
void Y4YouTubeSessionManager::signInDidDisconnectWithUserWithError(const std::optional<pf::Error>&) {
    updateAuthData(std::nullopt);
}

void Y4YouTubeSessionManager::logout() {
    ++s_logouts;
    pf::SignIn::sharedInstance().disconnect();
    auto& cookies = pf::HttpCookieStorage::shared();
    for (const auto& c : cookies.cookies())
        if (c.domain == pf::SignIn::kAccountsHost)
            cookies.deleteCookie(c);
}

int Y4YouTubeSessionManager::logoutCount() {
    return s_logouts;
}

void Y4YouTubeSessionManager::resetForTests() {
    s_logouts = 0;
}
