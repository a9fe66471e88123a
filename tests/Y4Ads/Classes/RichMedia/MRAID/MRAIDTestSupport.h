/*
 * Gives ad tests a place to run and a memory of what happened. The fixture builds the window,
 * makeAd creates an ad wired to the one recorder for both of its delegate roles, and tap sends
 * touches through the window as a user would. Ads know the recorder by plain pointer, so teardown
 * cuts those links before anything is released.
 */
#pragma once
// Shared by the MRAID tests: a window with a root screen, a recorder of every delegate call, and
// makers of inline and interstitial ads.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/UiTestEnv.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDView.h"

namespace corvo::test {

// Both delegate roles write to the same list, so a test can check the order of view and service
// calls together. Resize requests go to resizeAsks instead, and grantResize decides the reply.
struct MRAIDRecorder : Y4QXMRAIDViewDelegate, Y4QXMRAIDServiceDelegate {
    std::vector<std::string> calls;
    // The answer to resize requests; nothing: the delegate does not answer them.
    std::optional<bool> grantResize;
    std::vector<pf::Rect> resizeAsks;

    void mraidViewAdReady(Y4QXMRAIDView&) override { calls.push_back("ready"); }
    void mraidViewAdFailed(Y4QXMRAIDView&) override { calls.push_back("failed"); }
    void mraidViewWillExpand(Y4QXMRAIDView&) override { calls.push_back("willExpand"); }
    void mraidViewDidClose(Y4QXMRAIDView&) override { calls.push_back("didClose"); }
    void mraidViewNavigateWithURL(Y4QXMRAIDView&, const std::string& url) override {
        calls.push_back("navigate " + url);
    }
    std::optional<bool> mraidViewShouldResizeToPositionAllowOffscreen(Y4QXMRAIDView&, const pf::Rect& rect,
                                                                      bool) override {
        resizeAsks.push_back(rect);
        return grantResize;
    }
    void mraidServiceCreateCalendarEventWithEventJSON(const std::string& json) override {
        calls.push_back("calendar " + json);
    }
    void mraidServicePlayVideoWithUrlString(const std::string& url) override { calls.push_back("video " + url); }
    void mraidServiceOpenBrowserWithUrlString(const std::string& url) override { calls.push_back("open " + url); }
    void mraidServiceStorePictureWithUrlString(const std::string& url) override { calls.push_back("picture " + url); }
};

class MRAIDTestEnv : public UiTestEnv {
protected:
    void SetUp() override {
        UiTestEnv::SetUp();
        window = pf::View::make<pf::Window>(pf::Rect{0, 0, 768, 1024});
        root = pf::ViewController::make<pf::ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    // Delegates are cleared first because an inline ad is also held by the root's view and can
    // outlive the clearing of the list. Without this, such an ad could still report to the
    // recorder while it is taken down.
    void TearDown() override {
        for (auto& view : views) {
            view->setDelegate(nullptr);
            view->setServiceDelegate(nullptr);
        }
        views.clear();
        window.reset();
        root.reset();
        UiTestEnv::TearDown();
    }
    // An inline ad is put into the root's view at once; an interstitial is left out of it. The
    // list keeps each ad alive and lets teardown find it.
    std::shared_ptr<Y4QXMRAIDView> makeAd(const pf::Rect& frame, const std::string& html, bool interstitial = false,
                                          std::vector<std::string> features = {},
                                          const std::string& baseUrl = "http://ads.test/dir/") {
        auto view = Y4QXMRAIDView::
            initWithFrameWithHtmlDataWithBaseURLAsInterstitialSupportedFeaturesDelegateServiceDelegateRootViewController(
                frame, html, baseUrl, interstitial, features, &recorder, &recorder, root);
        if (!interstitial)
            root->view()->addSubview(view);
        views.push_back(view);
        return view;
    }
    // A tap at a point of the window.
    void tap(pf::Point p) {
        // Both phases carry the number 7 and the same point, so they form one touch that does not
        // move and ends 0.05 after it began.
        window->sendTouch(7, pf::TouchPhase::Began, p, 0);
        window->sendTouch(7, pf::TouchPhase::Ended, p, 0.05);
    }

    std::shared_ptr<pf::Window> window;
    std::shared_ptr<pf::ViewController> root;
    MRAIDRecorder recorder;
    // Declared after the recorder, so it is destroyed before the object its ads point to.
    std::vector<std::shared_ptr<Y4QXMRAIDView>> views;
};

} // namespace corvo::test
