#pragma once
// The full-screen screen of an expanded MRAID ad and of every MRAID interstitial. It decides the
// interface orientations it allows and prefers from the ad's orientation record, the current
// orientation and the orientations the app declares, re-presents itself to have a forced
// orientation applied, and tells its delegate (the MRAID view, not owned) when it has rotated.
// Made by the MRAID view at each expansion and owned by it; main thread.
#include <memory>
#include <string>
#include <vector>

#include "Platform/Core/Subscription.h"
#include "Platform/UI/ViewController.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDOrientationProperties.h"

class Y4QXMRAIDModalViewController;

class Y4QXMRAIDModalViewControllerDelegate {
public:
    virtual ~Y4QXMRAIDModalViewControllerDelegate() = default;
    virtual void mraidModalViewControllerDidRotate(Y4QXMRAIDModalViewController&) = 0;
};

class Y4QXMRAIDModalViewController : public pf::ViewController {
public:
    // Interface orientations as the platform numbers them.
    enum { kPortrait = 1, kPortraitUpsideDown = 2, kLandscapeRight = 3, kLandscapeLeft = 4 };

    // Nothing: a record with its defaults (rotation allowed, nothing forced).

protected:
    friend class pf::ViewController;
    explicit Y4QXMRAIDModalViewController(std::shared_ptr<Y4QXMRAIDOrientationProperties> properties = nullptr);

public:
    Y4QXMRAIDModalViewControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(Y4QXMRAIDModalViewControllerDelegate* d) { m_delegate = d; }

    void forceToOrientation(std::shared_ptr<Y4QXMRAIDOrientationProperties> properties);
    static std::string stringfromUIInterfaceOrientation(int orientation);
    // The orientations the app declares ("UISupportedInterfaceOrientations" of the bundle's
    // Info.plist, in its order); all four when it declares none.
    static std::vector<int> declaredInterfaceOrientations();

    int preferredOrientation() const { return m_preferredOrientation; }
    bool hasViewAppeared() const { return m_hasViewAppeared; }
    bool hasRotated() const { return m_hasRotated; }
    const std::shared_ptr<Y4QXMRAIDOrientationProperties>& orientationProperties() const {
        return m_orientationProperties;
    }

    bool prefersStatusBarHidden() const { return true; }
    // The view: a Y4QXAutoresizingView, so the expanded ad grows with the screen.
    void loadView() override;
    bool shouldAutorotate() const override;
    unsigned supportedInterfaceOrientations() const override;
    int preferredInterfaceOrientationForPresentation() const override { return m_preferredOrientation; }
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // The screen's rotation notices, one per system generation: the status bar's orientation
    // changed while it shows (from 8.0 the first, before it the second, which also logs the turn).
    void viewWillTransitionToSizeWithTransitionCoordinator();
    void didRotateFromInterfaceOrientation(int fromInterfaceOrientation);

private:
    void rotated();
    bool m_isStatusBarHidden = false;
    bool m_hasViewAppeared = false;
    bool m_hasRotated = false;
    std::shared_ptr<Y4QXMRAIDOrientationProperties> m_orientationProperties;
    int m_preferredOrientation = kPortrait;
    // The interface orientation the last rotation notice left (the "from" of the next one).
    int m_lastOrientation = 0;
    Y4QXMRAIDModalViewControllerDelegate* m_delegate = nullptr;
    bool m_observing = false;
    pf::Subscription m_orientationObserver;
};
