#pragma once
// The values built into the sharing clients: the services' base URLs (each replaced by its
// environment variable, see docs/sharing.md), the OAuth client identifiers and the salts
// that sign the backend reports. They live here and nowhere else; the identifiers and salts are
// never written to a log. Class operations; any thread.
#include <cstddef>
#include <string>

class Y4SharingConfig {
public:
    // The most an exported video read whole for an upload or a mail may hold: a recording is a few
    // minutes at most, tens of megabytes; a larger file is none of ours and is refused as unreadable.
    static constexpr std::size_t kMaxVideoFileBytes = 512u * 1024 * 1024;
    // The video service: resumable uploads (CORVO_YOUTUBE_UPLOAD_URL), the data interface's
    // channel check (CORVO_YOUTUBE_DATA_URL) and the web host of watch links (CORVO_YOUTUBE_WEB_URL).
    static std::string youTubeUploadUrl();
    static std::string youTubeDataUrl();
    static std::string youTubeWebUrl();
    // The social network: graph calls (CORVO_FACEBOOK_GRAPH_URL), video uploads
    // (CORVO_FACEBOOK_VIDEO_URL) and the web host of video links (CORVO_FACEBOOK_WEB_URL).
    static std::string facebookGraphUrl();
    static std::string facebookVideoUrl();
    static std::string facebookWebUrl();
    // The micro-blogging service's API (CORVO_TWITTER_API_URL).
    static std::string twitterApiUrl();

    // OAuth client identifiers of the video service's sign-in (tablet and phone builds) and the
    // social network's application identifier.
    static const std::string& youTubeClientIdPad();
    static const std::string& youTubeClientIdPhone();
    static const std::string& facebookAppId();

    // The identifiers a user registers with the services for signing in from this desktop in the
    // browser (public values, nothing secret): CORVO_YOUTUBE_CLIENT_ID and CORVO_FACEBOOK_APP_ID,
    // else "youtubeClientId" and "facebookAppId" in the sandbox's "Library/signin.json"; "" when
    // neither is set. Read each time, so a file written while the app runs counts.
    static std::string youTubeDesktopClientId();
    static std::string facebookDesktopAppId();
    static std::string signInSettingsPath();
    // Whether this run signs in to the service in the desktop's browser: a window run, unless the
    // accounts file answers for the service (scripts keep using it) and no identifier is set.
    static bool youTubeSignsInWithBrowser();
    static bool facebookSignsInWithBrowser();
    // Whether a window run offers the social network for the browser login: only with an app id,
    // so that without one the sharing screen is the one a headless run shows.
    static bool facebookBrowserSignInSetUp();

    // 11 letters and digits each, shared with the backend that checks the signatures. Each is a
    // setting with a built-in default, replaced by its environment variable (CORVO_UPLOAD_REPORT_SALT,
    // CORVO_VIDEO_REPORT_SALT) for a backend that checks with another; a replacement that is not 11
    // letters and digits is refused with a warning that names the variable, never the value.
    static std::string uploadReportSalt();
    static std::string videoReportSalt();
};
