#pragma once
// The page script of MRAID ads: it defines the page-side object `mraid` (version "2.0"), keeps the
// ad's view of its state, checks the ad's requests and passes them to the native side as "mraid://"
// navigations; the native side answers through its setter and event functions. Held in the program
// as UTF-8 text; any thread.
#include <string>

class Y4QXMRAIDPageScript {
public:
    static const std::string& text();
};
