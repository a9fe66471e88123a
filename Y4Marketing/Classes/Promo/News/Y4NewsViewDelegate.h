#pragma once
// What a news screen offers whoever decides for it, such as the parental gate in front of a link:
// open a link the way the screen opens its own links, or close the screen. Adopted by the HTML news
// screen (and the web-view grids derived from it) and by the native news viewer. Main thread.
#include <string>

class Y4NewsViewDelegate {
public:
    virtual ~Y4NewsViewDelegate() = default;
    // True when the link was taken (followed, shown in the store sheet or opened outside).
    virtual bool openUrlWithY4InAppRedirect(const std::string& url) = 0;
    virtual void closeView() = 0;
};
