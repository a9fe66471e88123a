/*
 * Lets an adapter go from fetching its template to reporting on its ad, with the outcome readable
 * as a list of strings. SetUp clears the shared application and request state and shows the
 * window; a test then calls startServer, creates its adapter with a recorder as delegate and spins
 * the main run loop through waitFor until the expected calls are there. The recorders also answer
 * the questions an adapter asks, such as which screen to present from. TearDown undoes the
 * environment variable and the shared state, so the next test starts afresh.
 */
#pragma once
// Fixture of the S2S adapter tests: a window with a root screen, a loopback ad server that serves the
// templates (its address is the configuration's only template location; the built-in one is a
// closed port) and the ads, and a recorder of banner-view calls.
#include <memory>
#include <string>
#include <vector>

#include "../Mediation/AdsTestEnv.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "S2STestSupport.h"
#include "Y4Ads/BannerAds/Y4BaseAdAdapter.h"
#include "Y4Ads/Classes/Mediation/Interstitials/Y4InterstitialAdsProviderBase.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "support/SlowBuild.h"

namespace corvo::test {

// Stands in for the banner view. Loading and modal calls go into the list; the questions get fixed
// answers and leave no entry, so they do not disturb a comparison of the whole list.
struct BannerViewRecorder : Y4AdAdapterDelegate {
    std::vector<std::string> calls;
    // Null until set; S2SAdapterTestEnv::SetUp sets it for its own recorder.
    std::shared_ptr<pf::ViewController> root;
    void Y4AdDidLoad(Y4BaseAdAdapter&) override { calls.push_back("loaded"); }
    void Y4AdDidFailToLoadWithError(Y4BaseAdAdapter&, const std::optional<pf::Error>& e) override {
        // An error with domain "X" and code 3 is recorded as "failed X 3", and a missing error as
        // "failed (none)", so the two cases stay distinct.
        calls.push_back("failed " + (e ? e->domain + " " + std::to_string(e->code) : std::string("(none)")));
    }
    void Y4AdWillPresentModalView(Y4BaseAdAdapter&) override { calls.push_back("willPresent"); }
    void Y4AdDidDismissModalView(Y4BaseAdAdapter&) override { calls.push_back("didDismiss"); }
    std::shared_ptr<pf::ViewController> Y4AdRootViewControllerForAdAdapter(Y4BaseAdAdapter&) override { return root; }
    bool Y4IsBottomAdPosition(Y4BaseAdAdapter&) override { return true; }
    std::optional<std::vector<std::string>> Y4AdDefaultImageNames(Y4BaseAdAdapter&) override { return {}; }
    void Y4AdDefaultAction(Y4BaseAdAdapter&) override {}
    std::optional<nlohmann::json> Y4AdRequestParameters(Y4BaseAdAdapter&) override { return {}; }
    bool Y4AdRequestIsChildDirected(Y4BaseAdAdapter&) override { return false; }
};

// The interstitial controller's side.
struct ControllerRecorder : Y4InterstitialAdsDelegate {
    std::vector<std::string> calls;
    // The fixture has no recorder of this type, so a test that creates one sets root itself if a
    // parent screen is needed; otherwise null is returned.
    std::shared_ptr<pf::ViewController> root;
    void interstitalAdReady(Y4InterstitialAdsProviderBase&) override { calls.push_back("ready"); }
    void interstitalAdFailed(Y4InterstitialAdsProviderBase&) override { calls.push_back("failed"); }
    void interstitalAdWasDismissed(Y4InterstitialAdsProviderBase&) override { calls.push_back("dismissed"); }
    void interstitalAdWillBeShown(Y4InterstitialAdsProviderBase&) override { calls.push_back("willBeShown"); }
    void interstitialAdWasShown(Y4InterstitialAdsProviderBase&) override { calls.push_back("wasShown"); }
    std::shared_ptr<pf::ViewController> fullScreenAdControllerParent() override { return root; }
    bool interstitalAdIsChildDirected(Y4InterstitialAdsProviderBase&) override { return false; }
};

class S2SAdapterTestEnv : public AdsTestEnv {
protected:
    static constexpr double kWait = 60 * corvo::test::kSlowBuildFactor;

    void SetUp() override {
        AdsTestEnv::SetUp();
        // The application is reset before the window is made, because the window then becomes the
        // key window of a fresh application.
        pf::Application::resetForTests();
        Y4AsyncHttpRequest::resetForTests();
        // The last argument replaces a value already in the environment, so a setting on the
        // machine cannot lead a test to another template server.
        setenv("CORVO_S2S_TEMPLATES_URL", "http://127.0.0.1:1", 1);
        window = pf::View::make<pf::Window>(pf::Rect{0, 0, 768, 1024});
        root = pf::ViewController::make<pf::ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        banner.root = root;
    }
    void TearDown() override {
        // Gives queued work a second of loop time to finish while the window, the root screen and
        // the settings still exist.
        pf::RunLoop::main().runFor(1);
        unsetenv("CORVO_S2S_TEMPLATES_URL");
        Y4AsyncHttpRequest::resetForTests();
        window.reset();
        root.reset();
        pf::Application::resetForTests();
        AdsTestEnv::TearDown();
    }
    // Starts the server with a template for each "type-provider.version" ("@SERVER@" in a page
    // stands for the server's address) and points the configuration at it; extra ad settings are
    // merged in.
    void startServer(const std::vector<std::pair<std::string, std::string>>& templates,
                     nlohmann::json adSettings = nlohmann::json::object()) {
        // A name of "type-provider.version" is served at /t/setup.type-provider.version.html.gz,
        // below the /t/ address that goes into the settings.
        for (const auto& [name, page] : templates)
            server.server().Get(
                "/t/setup." + name + ".html.gz", [this, page](const httplib::Request&, httplib::Response& res) {
                    // The captured page is constant and may be asked for more than once, so the
                    // marker is replaced in a copy. This happens on request, when the server is
                    // running and its address is known.
                    std::string text = page;
                    const std::string marker = "@SERVER@";
                    // The search begins at the front again after a replacement. It ends because
                    // the inserted address does not contain the marker.
                    for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker))
                        text.replace(at, marker.size(), server.url(""));
                    // The page is encoded before it is sent, so tests can write their templates as
                    // plain text.
                    const auto bytes = Y4S2STemplate::encodeTemplateData(text);
                    res.set_content(std::string(bytes.begin(), bytes.end()), "application/octet-stream");
                });
        server.start();
        // Set after the start, when the server's address is known. It replaces an s2sTemplateURLs
        // entry passed in by the caller; the other settings are kept.
        adSettings["s2sTemplateURLs"] = {server.url("/t/")};
        setAdAttributes(adSettings);
    }
    // Returns true once the condition holds and false if kWait runs out first, so callers should
    // check the result.
    bool waitFor(const std::function<bool()>& pred) { return pf::RunLoop::main().runUntil(pred, kWait); }
    // A page that fetches the server's path and hands the body over with the given operation.
    std::string fetchAndHand(const std::string& path, const std::string& op, const std::string& before = "") {
        // The callback drops the first two results and passes the third to the operation; the
        // before script runs between these steps. With op "x" the last call is
        // y4s2s.x(y4s2s.getResult()). The path stands in single quotes in the script, so it must
        // not contain one. The page has to be served through startServer, which fills in the
        // address.
        return "<script>function got() { y4s2s.getResult(); y4s2s.getResult(); " + before + " y4s2s." + op +
               "(y4s2s.getResult()); }\ny4s2s.getWithNextFunction('@SERVER@" + path + "', 'got');</script>";
    }

    std::shared_ptr<pf::Window> window;
    std::shared_ptr<pf::ViewController> root;
    BannerViewRecorder banner;
    S2SServer server;
};

} // namespace corvo::test
