#pragma once
// Entry point only, until the video service's sharing flow is built: the sign-in session manager's
// class operation that the login-data reset calls. Signing in comes with that flow; until then there
// is never a session, and logging out counts the request. Class operations; main thread.
class Y4YouTubeSessionManager {
public:
    // Disconnects the sign-in (none exists yet).
    static void logout();
    static int logoutCount();
    // Tests only.
    static void resetForTests();
};
