#pragma once
// Keys of the launch options dictionary that the application hands its delegate's
// didFinishLaunching (a JSON object; absent keys mean the launch carried nothing of that kind).
namespace pf::LaunchOptions {

// The URL that opened the app (text).
inline constexpr const char* kURL = "url";
// The app that asked to open it (text) and what it added (any value).
inline constexpr const char* kSourceApplication = "sourceApplication";
inline constexpr const char* kAnnotation = "annotation";
// The payload of the remote notification that launched the app (object).
inline constexpr const char* kRemoteNotification = "remoteNotification";
// The local notification that launched the app (object).
inline constexpr const char* kLocalNotification = "localNotification";

} // namespace pf::LaunchOptions
