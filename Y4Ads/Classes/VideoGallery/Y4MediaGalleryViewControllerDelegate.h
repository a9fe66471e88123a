#pragma once
// The screen that presents a video gallery (the game screen) and closes it. Not owned by the gallery.
#include <string>

class Y4MediaGalleryViewControllerDelegate {
public:
    virtual ~Y4MediaGalleryViewControllerDelegate() = default;
    // The gallery closes: the presenter dismisses it.
    virtual void dissmissMediaGallery() = 0;
    // A link of the app's own scheme from a gallery page; answersOpenNewsLinkInApp says whether it is taken.
    virtual bool answersOpenNewsLinkInApp() const { return false; }
    virtual void openNewsLinkInApp(const std::string& /*url*/) {}
};
