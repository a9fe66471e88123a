#pragma once
// The base of the news screens: it keeps the orientation the status bar had when it was made
// (landscape or portrait) and offers the usable screen size in an orientation to the ad layer,
// the game screen's banner and the rate view. Orientations are 1 portrait, 2 upside down,
// 3 landscape right, 4 landscape left; mask bit n for orientation n. Shared object; main thread.
#include "Platform/Graphics/Geometry.h"
#include "Platform/UI/ViewController.h"

class Y4BaseViewController : public pf::ViewController {
public:
    // Made in the status bar's current orientation (updateBaseOrientation).
protected:
    friend class pf::ViewController;
    Y4BaseViewController();

public:
    // Whether the screen bounds follow the interface orientation (iOS 8 and later).
    static bool isiOS8Size();
    // The system's Foundation version number (from the device profile's system version), by which the
    // iOS 8 geometry and the ad networks' system gates are told.
    static double foundationVersionNumber();
    // The main screen's size for the orientation, less a shown status bar's thickness.
    static pf::Size sizeInOrientation(int orientation);
    static pf::Size currentOrientationScreenSize();
    static pf::Rect currentOrientationScreenFrame();

    bool isBaseOrientationLandscape() const { return m_isBaseOrientationLandscape; }
    void setIsBaseOrientationLandscape(bool landscape) { m_isBaseOrientationLandscape = landscape; }
    bool isBaseOrientationPortrait() const { return !m_isBaseOrientationLandscape; }
    // Landscape when the status bar is in 3 or 4; the news screens override it.
    virtual void updateBaseOrientation();

    unsigned supportedInterfaceOrientations() const override;
    bool shouldAutorotate() const override { return true; }
    bool shouldAutorotateToInterfaceOrientation(int orientation) const override;

private:
    bool m_isBaseOrientationLandscape = false;
};
