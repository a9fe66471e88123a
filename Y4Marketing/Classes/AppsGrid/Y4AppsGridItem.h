#pragma once
// Entry point only, until the grid's apps are built: the class operations of one of the maker's apps
// in the grid that the HTTP request class needs (this app's own URL scheme and version). Class
// operations; any thread.
#include <string>

class Y4AppsGridItem {
public:
    // This app's own URL scheme; for now the bundle identifier (the scheme's last fallback).
    static std::string getAppURLScheme();
    static std::string getBundleID();
    static std::string getAppVersion();
};
