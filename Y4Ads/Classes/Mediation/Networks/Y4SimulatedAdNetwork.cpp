/*
 * Plays the part of the ad networks, with answers taken from a JSON file in the sandbox's library
 * folder. Each load notes its request, reads the file anew, and delivers the resulting answer to
 * the delegate after the configured delay on the main run loop. A fill is drawn by the creative
 * view, which hands touches back through its callbacks; an interstitial shows it over a
 * controller's view, and a tapped banner opens a full-screen one as its landing page. The request
 * log and the library settings are shared by the whole process until resetForTests() clears them.
 */
#include "Y4Ads/Classes/Mediation/Networks/Y4SimulatedAdNetwork.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "Platform/Core/BoundedJson.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/JsonInteger.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Font.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Touch.h"
#include "Platform/UI/ViewController.h"
#include "Y4Ads/Classes/Mediation/Y4AdManager.h"

namespace {

// Created on first use, so code running during static initialization can already note requests.
std::vector<Y4SimulatedAdNetwork::Request>& requestLog() {
    static std::vector<Y4SimulatedAdNetwork::Request> log;
    return log;
}

std::map<std::string, Y4SimulatedAdNetwork::LibrarySettings>& simulatedLibraries() {
    static std::map<std::string, Y4SimulatedAdNetwork::LibrarySettings> all; // main thread only
    return all;
}

// An ad's page, as an ad server would send it: a few hundred kilobytes at most, with room to spare.
constexpr std::size_t kMaxSimulatedAdHtmlFileBytes = 4 * 1024 * 1024;

// Lays one JSON entry over an answer. Keys that are absent or of the wrong type leave the earlier
// value standing, which is what lets answerFor() stack general and specific entries.
void applyEntry(Y4SimulatedAdAnswer& a, const nlohmann::json& e) {
    if (!e.is_object())
        return;
    if (auto r = e.find("result"); r != e.end() && r->is_string()) {
        const auto v = Y4AdManager::lowercased(r->get<std::string>());
        // A string other than "fill" or "error", including a misspelt one, means no fill instead
        // of keeping the earlier result.
        a.result = v == "fill"    ? Y4SimulatedAdAnswer::Result::Fill
                   : v == "error" ? Y4SimulatedAdAnswer::Result::Error
                                  : Y4SimulatedAdAnswer::Result::NoFill;
    }
    // Negative numbers become 0, so a delay of -2 answers without waiting.
    auto number = [&](const char* key, double& out) {
        if (auto it = e.find(key); it != e.end() && it->is_number())
            out = std::max(0.0, it->get<double>());
    };
    number("delay", a.delay);
    number("expiry", a.expiry);
    number("duration", a.duration);
    if (auto it = e.find("code"); it != e.end() && it->is_number_integer())
        a.code = *pf::integerFromJson<int>(*it);
    if (auto it = e.find("title"); it != e.end() && it->is_string())
        a.title = it->get<std::string>();
    if (auto it = e.find("html"); it != e.end() && it->is_string())
        a.html = it->get<std::string>();
    // Read after "html", so a readable file wins over inline text in the same entry. If it cannot
    // be read, the html set so far stays and a warning is logged. Relative paths start at the
    // library folder.
    if (auto it = e.find("htmlFile"); it != e.end() && it->is_string() && !it->get<std::string>().empty()) {
        std::string path = it->get<std::string>();
        if (path.front() != '/')
            path = pf::joinPath(pf::Sandbox::libraryPath(), path);
        if (auto text = pf::readFileText(path, kMaxSimulatedAdHtmlFileBytes))
            a.html = *text;
        else
            pf::Log::warningOnce("ad-networks-html:" + path, "AdNetworks.json: cannot read " + path);
    }
    if (auto it = e.find("detail"); it != e.end() && it->is_object())
        a.detail = *it;
    // Just the string "error", in any letter case, counts as a failure.
    auto fails = [&](const char* key) {
        auto it = e.find(key);
        return it != e.end() && it->is_string() && Y4AdManager::lowercased(it->get<std::string>()) == "error";
    };
    if (auto it = e.find("reward"); it != e.end() && it->is_object()) {
        if (auto c = it->find("currency"); c != it->end() && c->is_string())
            a.rewardCurrency = c->get<std::string>();
        if (auto n = it->find("amount"); n != it->end() && n->is_number_integer())
            a.rewardAmount = *pf::integerFromJson<int>(*n);
    }
    if (auto it = e.find("supported"); it != e.end() && it->is_boolean())
        a.deviceSupported = it->get<bool>();
    // The key's presence is tested apart from its value: a network's entry with "start": "ok"
    // thereby lifts a failure set by the "*" entry, while an entry without the key leaves it in
    // force. "load" works the same way.
    if (e.contains("start"))
        a.startFails = fails("start");
    if (e.contains("load"))
        a.loadRefused = fails("load");
    // Components are clamped to 0 to 1 and non-numbers become 0, so [2, "x", 0.5] gives red 1,
    // green 0, blue 0.5, with alpha fixed at 1. Arrays of another length are ignored.
    if (auto it = e.find("color"); it != e.end() && it->is_array() && it->size() == 3) {
        auto c = [&](int i) { return (*it)[i].is_number() ? std::clamp((*it)[i].get<double>(), 0.0, 1.0) : 0.0; };
        a.color = {c(0), c(1), c(2), 1};
    }
}

constexpr double kCloseBox = 44;

} // namespace

std::string Y4SimulatedAdNetwork::configPath() {
    return pf::joinPath(pf::Sandbox::libraryPath(), kConfigFileName);
}

// The file is read on each call, so edits take effect at the next request without a restart. When
// it cannot be read, the caller gets the default answer titled with the network's name.
Y4SimulatedAdAnswer Y4SimulatedAdNetwork::answerFor(const std::string& network, const std::string& kind) {
    Y4SimulatedAdAnswer answer;
    answer.title = network;
    const auto text = pf::readFileText(configPath(), kConfigMaxBytes);
    if (!text)
        return answer;
    // Text that fails to parse becomes a null value and so ends in the same warning as valid JSON
    // that is not an object.
    const auto config = pf::parseBoundedJson(*text, kConfigMaxBytes).value_or(nlohmann::json());
    if (!config.is_object()) {
        pf::Log::warningOnce("ad-networks-json", "AdNetworks.json is not a JSON object: every network has no fill");
        return answer;
    }
    // The "*" entry and its entry for the ad kind, then the network's two, each over the one before.
    const auto apply = [&](const nlohmann::json& entry) {
        // With "*": {"result": "fill", "banner": {"delay": 2}} and "admob": {"delay": 1}, an admob
        // banner gets a fill and first a delay of 2, then 1: the network's general entry also
        // overrides the "*" entry's kind.
        applyEntry(answer, entry);
        if (entry.is_object())
            if (auto k = entry.find(kind); k != entry.end())
                applyEntry(answer, *k);
    };
    if (auto any = config.find("*"); any != config.end())
        apply(*any);
    // A loop instead of a lookup, because keys are compared without regard to case. Keys that
    // differ in case alone all apply, each over the one before.
    for (auto it = config.begin(); it != config.end(); ++it)
        if (it.key() != "*" && Y4AdManager::lowercased(it.key()) == Y4AdManager::lowercased(network))
            apply(it.value());
    return answer;
}

void Y4SimulatedAdNetwork::noteRequest(Request request) {
    requestLog().push_back(std::move(request));
}

const std::vector<Y4SimulatedAdNetwork::Request>& Y4SimulatedAdNetwork::requests() {
    return requestLog();
}

nlohmann::json Y4SimulatedAdNetwork::errorInfoFor(const std::string& network, const Y4SimulatedAdAnswer& answer) {
    // Detail given in the configuration wins over the built-in Facebook no-fill detail; everything
    // else yields an empty object, not null.
    if (!answer.detail.is_null())
        return answer.detail;
    if (answer.result == Y4SimulatedAdAnswer::Result::NoFill && Y4AdManager::lowercased(network) == "facebook")
        return {{"FBAdErrorDetailKey", {{"msg", "No fill"}}}};
    return nlohmann::json::object();
}

// Networks missing from the table have no code of their own, and failureCode() then falls back to
// the configured one.
std::optional<int> Y4SimulatedAdNetwork::noFillCode(const std::string& network) {
    static const std::map<std::string, int> codes = {
        {"admob", 1}, {"adx", 1}, {"inmobi", 1}, {"millenialmedia", -25}, {"nexage", -25}, {"iad", 3}};
    const auto it = codes.find(Y4AdManager::lowercased(network));
    if (it == codes.end())
        return std::nullopt;
    return it->second;
}

// For "iad" a no fill gives 3 whatever code is configured, while an error gives the configured
// code. For "facebook", which is not in the table, both give the configured code.
int Y4SimulatedAdNetwork::failureCode(const std::string& network, const Y4SimulatedAdAnswer& answer) {
    if (answer.result == Y4SimulatedAdAnswer::Result::NoFill)
        if (auto code = noFillCode(network))
            return *code;
    return answer.code;
}

// The first request for a name creates its record with default settings, and names differing in
// case share one. Adding other networks does not move a record, so a reference stays valid until
// resetForTests().
Y4SimulatedAdNetwork::LibrarySettings& Y4SimulatedAdNetwork::library(const std::string& network) {
    return simulatedLibraries()[Y4AdManager::lowercased(network)];
}

void Y4SimulatedAdNetwork::resetForTests() {
    requestLog().clear();
    // Destroys the records, so references obtained from library() must not be used after this.
    simulatedLibraries().clear();
}

// ---- creative -------------------------------------------------------------------------------

Y4SimulatedCreativeView::Y4SimulatedCreativeView(const pf::Rect& frame, const std::string& network,
                                                 const Y4SimulatedAdAnswer& answer, bool fullScreen)
    : pf::View(frame), m_fullScreen(fullScreen) {
    setBackgroundColor(answer.color);
    setClipsToBounds(true);
    auto label = pf::View::make<pf::Label>(bounds());
    label->setText((fullScreen ? "Test ad\n" : "Test ad: ") + (answer.title.empty() ? network : answer.title));
    label->setTextColor(pf::Color::white());
    label->setTextAlignment(pf::TextAlignment::Center);
    label->setNumberOfLines(0);
    // A banner's text is 35% of its height but at least 12 points: a height of 50 gives 17.5, a
    // height of 20 gives 12 instead of 7.
    label->setFont(pf::Font::boldSystemFont(fullScreen ? 40 : std::max(12.0, frame.size.height * 0.35)));
    // The labels decline touches so that these reach the creative itself, which decides between
    // close and tap by position.
    label->setUserInteractionEnabled(false);
    addSubview(label);
    if (fullScreen) {
        auto box = pf::View::make<pf::Label>(pf::Rect{frame.size.width - kCloseBox - 10, 10, kCloseBox, kCloseBox});
        box->setText("X");
        box->setTextAlignment(pf::TextAlignment::Center);
        box->setTextColor(pf::Color::white());
        box->setBackgroundColor(pf::Color::black(0.6));
        box->setFont(pf::Font::boldSystemFont(24));
        box->setUserInteractionEnabled(false);
        addSubview(box);
    }
}

// The active area includes the 10-point margin and reaches into the corner: in a view 320 wide,
// the box starts at 320 - 44 - 10 = 266, and touches with x from 266 and y up to 54 close it.
// Banner creatives have no close area.
bool Y4SimulatedCreativeView::closeBoxContains(pf::Point p) const {
    return m_fullScreen && p.x >= bounds().size.width - kCloseBox - 10 && p.y <= kCloseBox + 10;
}

void Y4SimulatedCreativeView::touchesEnded(const pf::TouchSet& touches, const pf::Event*) {
    if (touches.empty())
        return;
    const auto p = (*touches.begin())->locationInView(this);
    if (closeBoxContains(p)) {
        // Runs a copy of the callback, because closing can release this view and with it the
        // stored onClose while it is still executing.
        if (auto close = onClose)
            close();
    } else if (auto tap = onTap) {
        tap();
    }
}

// ---- interstitial ---------------------------------------------------------------------------

Y4SimulatedInterstitial::Y4SimulatedInterstitial(std::string network, std::string unitId)
    : m_network(std::move(network)), m_unitId(std::move(unitId)) {}

// Takes a showing creative off the host, whose view tree would otherwise keep it on screen. The
// delegate is not told of a dismissal.
Y4SimulatedInterstitial::~Y4SimulatedInterstitial() {
    if (m_view)
        m_view->removeFromSuperview();
}

void Y4SimulatedInterstitial::load() {
    // The -1 fills the field in which a banner passes its size code.
    Y4SimulatedAdNetwork::noteRequest(
        {m_network, "interstitial", m_unitId, m_keywords, m_childDirected, -1, m_targeting});
    // The answer is fixed now, not when the delay ends, so a change to the file in between does
    // not affect this load.
    const auto a = Y4SimulatedAdNetwork::answerFor(m_network, "interstitial");
    m_loading = true;
    // An ad loaded earlier stops being ready as soon as a new load begins.
    m_loaded = false;
    m_answerCalls += pf::RunLoop::main().after(a.delay, [this, a] { answer(a); });
}

void Y4SimulatedInterstitial::answer(const Y4SimulatedAdAnswer& a) {
    m_loading = false;
    m_answer = a;
    if (a.result == Y4SimulatedAdAnswer::Result::Fill) {
        m_loaded = true;
        m_used = false;
        // The lifetime runs from delivery, not from the request: delivered at 100 with an expiry
        // of 60, the ad is ready up to but not including 160. An expiry of 0 still reports a load,
        // but isReady() is false at once.
        m_expiresAt = pf::RunLoop::main().now() + a.expiry;
        if (m_delegate)
            m_delegate->simInterstitialDidLoad(*this);
    } else if (m_delegate) {
        m_delegate->simInterstitialDidFail(*this, Y4SimulatedAdNetwork::failureCode(m_network, a),
                                           a.result == Y4SimulatedAdAnswer::Result::NoFill);
    }
}

bool Y4SimulatedInterstitial::isReady() const {
    return m_loaded && !m_used && pf::RunLoop::main().now() < m_expiresAt;
}

bool Y4SimulatedInterstitial::showFromViewController(const std::shared_ptr<pf::ViewController>& controller) {
    if (!isReady() || !controller)
        return false;
    auto host = controller->view();
    if (!host)
        return false;
    // One load pays for one showing; from here isReady() is false until another fill arrives.
    m_used = true;
    m_view = pf::View::make<Y4SimulatedCreativeView>(host->bounds(), m_network, m_answer, true);
    // The host's view tree may keep the creative after this ad has gone.
    m_view->onClose = m_lifetime.guard([this] { close(); });
    if (m_delegate)
        m_delegate->simInterstitialWillPresent(*this);
    host->addSubview(m_view);
    // A duration of 0 sets no timer, and the ad stays until its close box is touched.
    if (m_answer.duration > 0)
        m_closeTimers += pf::RunLoop::main().after(m_answer.duration, [this] { close(); });
    return true;
}

void Y4SimulatedInterstitial::close() {
    // Both the close box and the duration timer lead here; whichever comes second finds no view,
    // so the dismissal is reported once.
    if (!m_view)
        return;
    m_closeTimers.cancelAll();
    m_view->removeFromSuperview();
    // Dropped before the delegate is told, so that an ad shown from inside that callback does not
    // lose its new view.
    m_view.reset();
    if (m_delegate)
        m_delegate->simInterstitialDidDismiss(*this);
}

// ---- banner ---------------------------------------------------------------------------------

Y4SimulatedBannerView::Y4SimulatedBannerView(const pf::Rect& frame, std::string network, std::string unitId)
    : pf::View(frame), m_network(std::move(network)), m_unitId(std::move(unitId)) {
    setClipsToBounds(true);
}

Y4SimulatedBannerView::~Y4SimulatedBannerView() {
    // The landing page sits in the topmost view, not inside the banner, so it would not go away
    // with the banner by itself.
    if (m_landing)
        m_landing->removeFromSuperview();
}

void Y4SimulatedBannerView::loadAd() {
    Y4SimulatedAdNetwork::noteRequest(
        {m_network, "banner", m_unitId, m_keywords, m_childDirected, m_sizeCode, m_targeting});
    const auto a = Y4SimulatedAdNetwork::answerFor(m_network, "banner");
    m_answerCalls += pf::RunLoop::main().after(a.delay, [this, a] {
        if (a.result == Y4SimulatedAdAnswer::Result::Fill) {
            // The old creative is replaced when a new fill arrives; after a failed refresh the
            // previous ad stays visible.
            if (m_creative)
                m_creative->removeFromSuperview();
            m_creative = pf::View::make<Y4SimulatedCreativeView>(bounds(), m_network, a, false);
            // Touches must reach the banner's own touchesEnded(), which opens the landing page.
            m_creative->setUserInteractionEnabled(false);
            addSubview(m_creative);
            if (m_delegate)
                m_delegate->simBannerDidLoad(*this);
        } else {
            // Stored before the callback so that the delegate can already read the details of this
            // failure.
            m_lastErrorInfo = Y4SimulatedAdNetwork::errorInfoFor(m_network, a);
            if (m_delegate)
                m_delegate->simBannerDidFail(*this, Y4SimulatedAdNetwork::failureCode(m_network, a),
                                             a.result == Y4SimulatedAdAnswer::Result::NoFill);
        }
    });
}

void Y4SimulatedBannerView::touchesEnded(const pf::TouchSet&, const pf::Event*) {
    // A tap counts when an ad is displayed and no landing page is open, which prevents stacking a
    // second page.
    if (!m_creative || m_landing)
        return;
    std::shared_ptr<pf::View> top;
    if (m_presenter)
        if (auto controller = m_presenter())
            top = controller->view();
    // Without a presenter, or when it yields no view, the climb through the superviews ends at the
    // root, so the page covers the whole tree and not just the banner's parent.
    if (!top) {
        top = superview();
        while (top && top->superview())
            top = top->superview();
    }
    // A banner outside any view tree has nowhere to put the page; the tap is dropped and no modal
    // is announced.
    if (!top)
        return;
    // Read anew at the tap, so title and colour follow the file as it is now and may differ from
    // the banner on screen.
    auto answer = Y4SimulatedAdNetwork::answerFor(m_network, "banner");
    m_landing = pf::View::make<Y4SimulatedCreativeView>(top->bounds(), m_network, answer, true);
    m_landing->onClose = m_lifetime.guard([this] { closeLanding(); });
    if (m_delegate)
        m_delegate->simBannerWillPresentModal(*this);
    top->addSubview(m_landing);
}

void Y4SimulatedBannerView::closeLanding() {
    if (!m_landing)
        return;
    m_landing->removeFromSuperview();
    // Cleared before the delegate hears of it, so that the banner already accepts a new tap during
    // the callback.
    m_landing.reset();
    if (m_delegate)
        m_delegate->simBannerDidDismissModal(*this);
}
