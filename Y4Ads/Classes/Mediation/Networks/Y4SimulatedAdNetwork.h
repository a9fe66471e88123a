#pragma once
// The ad networks as this build knows them: their client libraries exist only for the tablet OS, so
// every adapter talks to a simulated network configured per network from "AdNetworks.json" in the
// sandbox's Library folder. Per network (and optionally per ad kind) the file says what a request
// gets: "fill", "nofill" or "error", with an error "code" and user information ("detail"), an answer "delay" in
// seconds, an "expiry" of a loaded ad, how long a shown interstitial stays ("duration", 0: until closed) and the drawn
// test creative's "title" and "color" (a premium ad's page: "html" or "htmlFile"); a shared library's "start" or
// "load" given as "error" fails at once, and "supported": false makes it say it does not run on this device. A
// network tells no fill by its own error code where its library has one. Without a file or an entry every request
// gets no fill. No real network is reached. Main thread; answers arrive as
// delayed calls on the main run loop.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Core/Date.h"
#include "Platform/Core/Lifetime.h"
#include "Platform/Core/Subscription.h"
#include "Platform/Graphics/Color.h"
#include "Platform/UI/View.h"

namespace pf {
class ViewController;
class Label;
} // namespace pf

struct Y4SimulatedAdAnswer {
    enum class Result { Fill, NoFill, Error };
    Result result = Result::NoFill;
    int code = 0;
    double delay = 0.5;
    double expiry = 3600;
    double duration = 0;
    std::string title;
    pf::Color color{0.1, 0.3, 0.6, 1};
    // A rich-media ("premium") answer's page: "html", or the text of "htmlFile" (a path relative to
    // the Library folder, or absolute). Empty: the drawn test page.
    std::string html;
    // The failure's user information as the network's library hands it over ("detail"; an object).
    nlohmann::json detail;
    // A shared library refuses its start or a load at once ("start" / "load": "error").
    bool startFails = false;
    bool loadRefused = false;
    // The library runs on this device ("supported": false says it does not).
    bool deviceSupported = true;
    // What a completed rewarded video pays as its library hands it over ("reward": {"currency", "amount"}).
    std::string rewardCurrency;
    int rewardAmount = 1;
};

// What a request object of a network that takes the user's data carries beside its unit.
struct Y4SimulatedAdTargeting {
    std::optional<pf::Date> birthday;
    int gender = 0; // 0 unknown, 1 male, 2 female
};

class Y4SimulatedAdNetwork {
public:
    static constexpr const char* kConfigFileName = "AdNetworks.json";
    static constexpr std::size_t kConfigMaxBytes = 1024 * 1024;
    static std::string configPath();
    // kind: "banner", "interstitial" or "premium".
    static Y4SimulatedAdAnswer answerFor(const std::string& network, const std::string& kind);

    // Every request made, in order (what a network would have been sent).
    struct Request {
        std::string network;
        std::string kind;
        std::string unitId;
        std::string keywords;
        bool childDirected = false;
        int sizeCode = -1; // the library's size code of a banner that takes one
        Y4SimulatedAdTargeting targeting;
    };
    static void noteRequest(Request request);
    static const std::vector<Request>& requests();
    static void resetForTests();
    // The user information a failed answer comes with: the entry's "detail", else what the network's
    // library says for no fill on its own (Facebook: a detail whose "msg" is "No fill").
    static nlohmann::json errorInfoFor(const std::string& network, const Y4SimulatedAdAnswer& answer);
    // The error code a network's library reports no fill with, where it has one (AdMob and AdX 1,
    // InMobi 1, Millennial Media and Nexage -25, iAd 3).
    static std::optional<int> noFillCode(const std::string& network);
    // The code a failed answer reaches the adapter with: a no-fill answer carries the network's own code.
    static int failureCode(const std::string& network, const Y4SimulatedAdAnswer& answer);

    // The process-wide settings of a network's library, as the adapters leave them.
    struct LibrarySettings {
        bool started = false;
        int starts = 0;
        std::string appId; // the account or app id it was started with
        int logLevel = -1;
        bool coppaCompliant = false;
        std::optional<std::string> siteId;
        std::vector<std::string> testDevices;
    };
    static LibrarySettings& library(const std::string& network);
};

// The drawn test creative: a coloured page with the network's name and a close box. Full screen for
// interstitials and landing pages, banner-sized in a banner.
class Y4SimulatedCreativeView : public pf::View {
public:
protected:
    friend class pf::View;
    Y4SimulatedCreativeView(const pf::Rect& frame, const std::string& network, const Y4SimulatedAdAnswer& answer,
                            bool fullScreen);

public:
    void touchesEnded(const pf::TouchSet& touches, const pf::Event* event) override;
    std::function<void()> onClose;
    std::function<void()> onTap;
    bool closeBoxContains(pf::Point p) const;

private:
    bool m_fullScreen;
};

// A network's interstitial object: one load, then shown once over a view controller.
class Y4SimulatedInterstitial : public std::enable_shared_from_this<Y4SimulatedInterstitial> {
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void simInterstitialDidLoad(Y4SimulatedInterstitial&) {}
        virtual void simInterstitialDidFail(Y4SimulatedInterstitial&, int /*code*/, bool /*noFill*/) {}
        virtual void simInterstitialWillPresent(Y4SimulatedInterstitial&) {}
        virtual void simInterstitialDidDismiss(Y4SimulatedInterstitial&) {}
    };

    Y4SimulatedInterstitial(std::string network, std::string unitId);
    ~Y4SimulatedInterstitial();
    // Not owned; the owner clears it before it goes.
    void setDelegate(Delegate* delegate) { m_delegate = delegate; }
    void setKeywords(const std::string& keywords) { m_keywords = keywords; }
    void setChildDirected(bool v) { m_childDirected = v; }
    void setTargeting(const Y4SimulatedAdTargeting& t) { m_targeting = t; }
    const std::string& unitId() const { return m_unitId; }
    const std::string& network() const { return m_network; }

    void load();
    bool isLoading() const { return m_loading; }
    bool isReady() const;
    bool wasUsed() const { return m_used; }
    // NO unless ready; otherwise the creative covers the controller's view.
    bool showFromViewController(const std::shared_ptr<pf::ViewController>& controller);
    void close();
    const std::shared_ptr<Y4SimulatedCreativeView>& shownView() const { return m_view; }

private:
    void answer(const Y4SimulatedAdAnswer& a);

    std::string m_network, m_unitId, m_keywords;
    bool m_childDirected = false;
    Y4SimulatedAdTargeting m_targeting;
    Delegate* m_delegate = nullptr;
    bool m_loading = false;
    bool m_loaded = false;
    bool m_used = false;
    double m_expiresAt = 0;
    Y4SimulatedAdAnswer m_answer;
    std::shared_ptr<Y4SimulatedCreativeView> m_view;
    pf::Subscriptions m_answerCalls;
    pf::Subscriptions m_closeTimers;
    pf::Lifetime m_lifetime;
};

// A network's banner view: each load replaces its creative; a tap opens the landing page.
class Y4SimulatedBannerView : public pf::View {
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void simBannerDidLoad(Y4SimulatedBannerView&) {}
        virtual void simBannerDidFail(Y4SimulatedBannerView&, int /*code*/, bool /*noFill*/) {}
        virtual void simBannerWillPresentModal(Y4SimulatedBannerView&) {}
        virtual void simBannerDidDismissModal(Y4SimulatedBannerView&) {}
    };

protected:
    friend class pf::View;
    Y4SimulatedBannerView(const pf::Rect& frame, std::string network, std::string unitId);

public:
    ~Y4SimulatedBannerView() override;
    void setDelegate(Delegate* delegate) { m_delegate = delegate; }
    void setKeywords(const std::string& keywords) { m_keywords = keywords; }
    void setChildDirected(bool v) { m_childDirected = v; }
    void setTargeting(const Y4SimulatedAdTargeting& t) { m_targeting = t; }
    // The inline size a library that sizes its banners by code is asked for (-1: none).
    void setSizeCode(int code) { m_sizeCode = code; }
    int sizeCode() const { return m_sizeCode; }
    const std::string& network() const { return m_network; }
    void loadAd();
    // The user information of the last failed load (null before one).
    const nlohmann::json& lastErrorInfo() const { return m_lastErrorInfo; }
    bool hasAd() const { return m_creative != nullptr; }
    void touchesEnded(const pf::TouchSet& touches, const pf::Event* event) override;
    // Closes an open landing page.
    void closeLanding();
    // Asked at each tap for the controller whose view the landing page covers; without one (or with one
    // that answers none) the page covers the view's top ancestor.
    void setPresentingController(std::function<std::shared_ptr<pf::ViewController>()> presenter) {
        m_presenter = std::move(presenter);
    }

private:
    std::string m_network, m_unitId, m_keywords;
    bool m_childDirected = false;
    Y4SimulatedAdTargeting m_targeting;
    int m_sizeCode = -1;
    nlohmann::json m_lastErrorInfo;
    Delegate* m_delegate = nullptr;
    std::shared_ptr<Y4SimulatedCreativeView> m_creative;
    std::shared_ptr<Y4SimulatedCreativeView> m_landing;
    std::function<std::shared_ptr<pf::ViewController>()> m_presenter;
    pf::Subscriptions m_answerCalls;
    pf::Lifetime m_lifetime;
};
