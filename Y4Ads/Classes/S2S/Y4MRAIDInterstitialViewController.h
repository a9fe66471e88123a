/*
 * Stands between the controller that renders the ad's page and the owner that wants it shown. The
 * owner creates the screen with initWithFrame, sets itself as delegate, gives the fingerprint and
 * orientation settings, and calls startLoadingWithContent; after interstitialDidLoadAd it can
 * present the screen. Closing reaches the owner as the will-disappear and did-disappear pair,
 * whether the ad or the owner started it. The owner must clear its delegate pointer before it
 * goes, since the screen does not keep it alive.
 */
#pragma once
// The full-screen screen of server-to-server MRAID interstitials: it owns its controller and the
// loaded ad view, adds the fingerprint bar, answers orientation questions from the mask it is given,
// and passes the controller's notices on to its delegate (the owner, not owned). A shared screen;
// main thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Platform/UI/ViewController.h"
#include "Y4Ads/Classes/S2S/Y4MRController.h"

class Y4MRAIDInterstitialViewController;

// All notices have empty defaults, so an owner overrides just those it needs. adUnitId and
// location are questions relayed from the controller; without an override they answer an empty
// string and none.
class Y4MRAIDInterstitialViewControllerDelegate {
public:
    virtual ~Y4MRAIDInterstitialViewControllerDelegate() = default;
    virtual void interstitialDidLoadAd(Y4MRAIDInterstitialViewController&) {}
    virtual void interstitialDidFailToLoadAd(Y4MRAIDInterstitialViewController&) {}
    virtual void interstitialWillAppear(Y4MRAIDInterstitialViewController&) {}
    virtual void interstitialDidAppear(Y4MRAIDInterstitialViewController&) {}
    virtual void interstitialWillDisappear(Y4MRAIDInterstitialViewController&) {}
    virtual void interstitialDidDisappear(Y4MRAIDInterstitialViewController&) {}
    virtual void interstitialDidReceiveTapEvent(Y4MRAIDInterstitialViewController&) {}
    virtual void interstitialWillLeaveApplication(Y4MRAIDInterstitialViewController&) {}
    virtual void interstitialRewardedVideoEnded(Y4MRAIDInterstitialViewController&) {}
    virtual std::string adUnitId() { return {}; }
    virtual std::optional<std::string> location() { return std::nullopt; }
};

class Y4MRAIDInterstitialViewController : public pf::ViewController, public Y4MRControllerDelegate {
public:
    // Worked out once from the frame's shape in initWithFrame. The platform's orientation
    // questions are answered from the mask, not from this value.
    enum Orientation { kOrientationPortrait = 0, kOrientationLandscape = 1 };

    static std::shared_ptr<Y4MRAIDInterstitialViewController> initWithFrame(const pf::Rect& frame);

protected:
    friend class pf::ViewController;
    Y4MRAIDInterstitialViewController() = default; // use initWithFrame

public:
    ~Y4MRAIDInterstitialViewController() override;

    Y4MRAIDInterstitialViewControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(Y4MRAIDInterstitialViewControllerDelegate* d) { m_delegate = d; }

    void startLoadingWithContent(const std::string& html);
    // Call before the ad has loaded: the bar is built in adDidLoad from the stored values, and
    // later changes reach just the controller.
    void setFingerprintIndexType(std::int32_t index, std::int32_t type);
    void setAppstoreUrl(const std::string& url);
    void setSupportedOrientationMask(unsigned mask);
    // Affects shouldAutorotate alone; shouldAutorotateToInterfaceOrientation still answers from
    // the mask.
    void disableAutorotate(bool disabled) { m_rotateDisabled = disabled; }
    // Applies when the ad's own events end the screen; a direct dismissInterstitialAnimated call
    // follows its own argument.
    void disableAnimationOnClose(bool disabled) { m_animationOnCloseDisabled = disabled; }
    // Takes effect only after startLoadingWithContent, because loading picks the button again from
    // the placement, which for an interstitial is the tappable one.
    void setMPClosableButtonTypeNone();
    void setMPClosableButtonTypeTappableWithImage();
    void presentInterstitialFromViewController(const std::shared_ptr<pf::ViewController>& presenter);
    void dismissInterstitialAnimated(bool animated);

    const std::shared_ptr<Y4MRController>& mraidController() const { return m_mraidController; }
    const std::shared_ptr<pf::View>& interstitialView() const { return m_interstitialView; }
    int orientationType() const { return m_orientationType; }

    unsigned supportedInterfaceOrientations() const override { return m_supportedOrientationMask; }
    bool shouldAutorotate() const override { return !m_rotateDisabled; }
    int preferredInterfaceOrientationForPresentation() const override;
    bool shouldAutorotateToInterfaceOrientation(int orientation) const override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // The controller's notices and questions.
    void adDidLoad(Y4MRController&, const std::shared_ptr<pf::View>& adView) override;
    void adDidFailToLoad(Y4MRController&) override;
    void adWillClose(Y4MRController&) override;
    void adDidClose(Y4MRController&) override;
    void appShouldSuspendForAd(Y4MRController&) override;
    void appShouldResumeFromAd(Y4MRController&) override;
    void rewardedVideoEnded(Y4MRController&) override;
    std::string adUnitId() override;
    std::optional<nlohmann::json> adConfiguration() override { return m_configuration; }
    std::optional<std::string> location() override;
    std::shared_ptr<pf::ViewController> viewControllerForPresentingModalView() override;

    // Always none: nothing here carries an ad network's configuration.
    const std::optional<nlohmann::json>& configuration() const { return m_configuration; }

private:
    std::optional<nlohmann::json> m_configuration;
    bool m_rotateDisabled = false;
    bool m_animationOnCloseDisabled = false;
    // Created by initWithFrame; the methods that forward to it rely on it being there.
    std::shared_ptr<Y4MRController> m_mraidController;
    // Null until the first ad has loaded, and again once the ad has closed.
    std::shared_ptr<pf::View> m_interstitialView;
    unsigned m_supportedOrientationMask = kMaskAll;
    std::int32_t m_fingerprintIndex = 0;
    std::int32_t m_fingerprintType = 0;
    int m_orientationType = kOrientationPortrait;
    Y4MRAIDInterstitialViewControllerDelegate* m_delegate = nullptr;
};
