/*
 * Shows a log of ad events over the key window and decides which ad providers the debug mode uses.
 * A line passes from logEvent through sharedView, which makes and attaches the single overlay when
 * debug is on, to setLogText and showTextLines, which trim and draw it. The info button first
 * shows the log and then opens the settings, which leave reload marks that closeSettings acts on.
 * The provider getters take the stored source, find that source's full list, and narrow it to the
 * stored choice. Text colour and top offset live outside the view, so they can be set before it
 * exists.
 */
#include <nlohmann/json.hpp>

#include "Y4Ads/Classes/Mediation/Debug/Y4AdDebugView.h"

#include <algorithm>
#include <any>
#include <cctype>
#include <cmath>
#include <ctime>
#include <filesystem>

#include "Platform/Core/Date.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/TextView.h"
#include "Platform/UI/Window.h"
#include "Y4Ads/BannerAds/Y4AdView.h"
#include "Y4Ads/Classes/Mediation/Debug/Y4AdDebugSettingsViewController.h"
#include "Y4Ads/Classes/Mediation/Y4AdLogSystem.h"
#include "Y4Ads/Classes/Mediation/Y4AdManager.h"
#include "Y4Ads/Classes/Mediation/Y4InterstitialAdsController.h"
#include "Y4Marketing/Classes/Core/Y4Velhaven.h"
#include "Y4Marketing/Classes/UI/Y4BaseViewController.h"

namespace {

// Gives the slot itself, which may be empty. Code that must not create or attach an overlay as a
// side effect reads this, and the rest goes through sharedView.
std::shared_ptr<Y4AdDebugView>& adDebugViewSlot() {
    static std::shared_ptr<Y4AdDebugView> view;
    return view;
}

std::optional<double> s_topOffset;    // main thread only
std::optional<pf::Color> s_textColor; // main thread only
constexpr const char* kPostNotification = "y4_ad_debug_view_post_notification";

using NameList = Y4AdDebugView::NameList;

// Builds an entry with an empty settings object at the end: s2s("openx", 1) gives
// "s2s:openx:1:{}".
std::string s2s(const std::string& network, int version) {
    return "s2s:" + network + ":" + std::to_string(version) + ":{}";
}

NameList selectionOrAll(const char* key, const NameList& all) {
    const auto chosen = pf::UserDefaults::standard().stringForKey(key);
    // A missing key and "All" both mean the full list. Another value becomes a list of one, and it
    // is not checked against the full list.
    if (!chosen || *chosen == "All")
        return all;
    return {*chosen};
}

bool internalSource() {
    // An unset key does not equal the internal source, so the grid lists are the default.
    return pf::UserDefaults::standard().stringForKey(Y4AdDebugView::kSourceSelectionKey) ==
           std::string(Y4AdDebugView::kInternalSource);
}

std::string houseAdEntry() {
    std::string found = "no-house-ad";
    if (auto list = Y4Velhaven::getBannerAdProviders(); list && list->is_array())
        for (const auto& name : *list)
            if (name.is_string() && name.get<std::string>().rfind("tarvolt", 0) == 0)
                found = name.get<std::string>();
    return found;
}

NameList fileOrBuiltIn(const char* section, NameList builtIn) {
    // An empty section in the file counts as none, so a file cannot blank out a list.
    if (auto overwritten = Y4AdDebugView::getOverwrittenProviders(section); overwritten && !overwritten->empty())
        return *overwritten;
    return builtIn;
}

NameList storedGrid(NameList Y4AdDebugView::*field) {
    // Without an overlay there is nowhere a grid list could have been kept, so the answer is an
    // empty list and no overlay is made for it.
    auto view = adDebugViewSlot();
    return view ? (*view).*field : NameList{};
}

} // namespace

Y4AdDebugView::Y4AdDebugView(const pf::Rect& frame) : pf::View(frame) {
    setBackgroundColor(pf::Color::clear());
    auto log = pf::View::make<pf::TextView>(bounds());
    log->setBackgroundColor(pf::Color::clear());
    // A colour set before the overlay existed is picked up here; red is the fallback.
    log->setTextColor(s_textColor.value_or(pf::Color{1, 0, 0, 1}));
    log->setTextShadow(pf::TextShadow{pf::Color::black(1), {1, 1}});
    log->setShadowBlur(1);
    log->setFont(pf::Font::systemFont(pf::Device::isPad() ? 12 : 10));
    log->setEditable(false);
    log->setScrollEnabled(true);
    // Goes through the setter, as the button does below, so that adding the view, its order and
    // its wiring are done in one place.
    setLogTextView(std::move(log));
    const double side = 44;
    auto button = pf::Button::custom(pf::Rect{frame.size.width - side, 0, side, side});
    button->setTitle(std::string("i"));
    button->setTitleColor(pf::Color{1, 0, 0, 1});
    setSettButton(std::move(button));
    // Components without a link to the overlay (the VAST ad manager) post their lines.
    m_postObserver = pf::NotificationCenter::defaultCenter().observe(
        kPostNotification, nullptr, [this](const pf::Notification& n) { setDebugViewMessage(n); });
    m_orientationObserver =
        pf::NotificationCenter::defaultCenter().observe(pf::Device::kOrientationDidChangeNotification, nullptr,
                                                        [this](const pf::Notification&) { orientationChanged(); });
    // Comes last because it also places the log and the button, which must exist by now.
    updateDebugOrientation();
}

void Y4AdDebugView::setDebugViewMessage(const pf::Notification& notification) {
    // The pointer form of any_cast gives null for another type instead of throwing. The payload
    // must be a std::string: a plain char pointer is ignored.
    if (const auto* text = std::any_cast<std::string>(&notification.payload))
        logEvent(*text);
}

void Y4AdDebugView::orientationChanged() {
    // The layout reads the status bar's orientation, not the device orientation that was notified,
    // so it is put off to a later turn of the main run loop instead of running inside the
    // notification.
    m_orientationRelayout = pf::RunLoop::main().after(0, [this] { updateDebugOrientation(); });
}

void Y4AdDebugView::updateDebugOrientation() {
    // The rest assumes screen bounds that do not turn with the interface. When this test holds,
    // the views keep the frames they were given.
    if (Y4BaseViewController::isiOS8Size())
        return;
    constexpr double kPi = 3.14159265358979323846;
    double angle = 0;
    switch (pf::Application::shared().statusBarOrientation()) {
    case 3: // landscape right
        angle = -kPi / 2;
        break;
    case 4: // landscape left
        angle = kPi / 2;
        break;
    case 2: // upside down
        angle = kPi;
        break;
    default:
        break;
    }
    // True for a quarter turn either way. The tolerance avoids an exact comparison of floating
    // point angles.
    const bool landscape = std::abs(std::abs(angle) - kPi / 2) < 1e-9;
    const pf::Rect screen = pf::Screen::main().bounds();
    const pf::Point centre{screen.size.width / 2, screen.size.height / 2};
    // Width and height as the user sees them: a 320 by 568 screen held in landscape is 568 wide
    // and 320 high.
    const double seenW = landscape ? screen.size.height : screen.size.width;
    const double seenH = landscape ? screen.size.width : screen.size.height;
    const auto turn = pf::Transform::rotation(angle);
    // A rectangle as the user sees the screen, placed on the unturned one.
    auto place = [&](pf::View& v, double width, double height, double top) {
        // Offset of the rectangle's centre from the screen's centre, along the user's axes; dx is
        // 0 because the width spans the screen. Example: 320 by 568 screen, landscape left, height
        // 120, top 70. Then dy is 70 + 60 - 160 = -30, and the quarter turn (a 0, b 1, c -1, d 0)
        // puts the centre at 160 + 30 = 190 across and 284 down.
        const double dx = 0, dy = top + height / 2 - seenH / 2;
        v.setTransform(turn);
        // Bounds and centre are set, not the frame, because under a rotation a frame describes the
        // enclosing box and not the view's own size.
        v.setBounds(pf::Rect{0, 0, width, height});
        v.setCenter(pf::Point{centre.x + turn.a * dx + turn.c * dy, centre.y + turn.b * dx + turn.d * dy});
    };
    place(*this, seenW, bounds().size.height, debugTopOffset());
    if (m_logTextView)
        m_logTextView->setFrame(bounds());
    // Keeps the button at the right edge as the width changes: 44 wide on a seen width of 568, it
    // starts at 524.
    if (m_settButton)
        m_settButton->setFrame(pf::Rect{seenW - m_settButton->frame().size.width, 0, m_settButton->frame().size.width,
                                        m_settButton->frame().size.height});
    // The settings cover the whole seen screen, so with top 0 the offset comes out as 0 and only
    // the turn and the size matter.
    if (m_navCont)
        place(*m_navCont->view(), seenW, seenH, 0);
}

void Y4AdDebugView::setDebugTopOffset(double offset) {
    s_topOffset = offset;
    if (auto view = adDebugViewSlot()) {
        // Needed besides the layout call, which returns early when isiOS8Size() holds and would
        // then leave the overlay at its old height on the screen.
        view->setFrame(pf::Rect{0, offset, view->frame().size.width, view->frame().size.height});
        view->updateDebugOrientation();
    }
}

double Y4AdDebugView::debugTopOffset() {
    // An offset of 0 that was set on purpose is kept, since only an unset optional falls back to
    // 110 on a tablet or 70 elsewhere.
    return s_topOffset.value_or(pf::Device::isPad() ? 110.0 : 70.0);
}

void Y4AdDebugView::setDebugTextColor(pf::Color color) {
    s_textColor = color;
    if (auto view = adDebugViewSlot(); view && view->m_logTextView)
        view->m_logTextView->setTextColor(color);
}

// Lets touches through to the app below, except on the info button and, while the log is on, on a
// strip at the right edge where the log can be scrolled. The strip is half the button's width:
// with 44 that is 22, so on an overlay 320 wide it begins at x = 298.
bool Y4AdDebugView::pointInside(pf::Point p) const {
    if (!pf::View::pointInside(p))
        return false;
    if (m_settButton && m_settButton->frame().contains(p))
        return true;
    const double strip = m_settButton ? m_settButton->frame().size.width / 2 : 0;
    return m_isDebugLogEnabled && strip > 0 && p.x >= bounds().size.width - strip;
}

void Y4AdDebugView::openSettings() {
    // The first tap only turns the log on and dims its background. The settings open on a tap made
    // while the log is already on.
    if (!m_isDebugLogEnabled) {
        setIsDebugLogEnabled(true);
        setBackgroundColor(pf::Color{0, 0, 0, 0.1});
        return;
    }
    auto window = pf::Application::shared().keyWindow();
    // A navigation controller that is still held means the settings are open, so a second one is
    // not stacked on top.
    if (!window || m_navCont)
        return;
    auto settings = pf::ViewController::make<Y4AdDebugSettingsViewController>();
    m_navCont = pf::ViewController::make<pf::NavigationController>(settings);
    m_navCont->view()->setFrame(window->bounds());
    window->addSubview(m_navCont->view());
    // Called once m_navCont is set and its view is in the window, so that the settings are turned
    // and sized along with the overlay.
    updateDebugOrientation();
    // Shown as a view of the window, not presented: the table reads its rows here.
    settings->tableView()->reloadData();
    // Stays hidden while the settings are up; closeSettings sets it again from its argument.
    setHidden(true);
    pf::NotificationCenter::defaultCenter().post("y4_debug_view_opened");
}

// Takes the settings off the window, then carries out the reloads that were marked while they were
// open, and last announces the closing and shows or hides the overlay. It also works with no
// settings open, in which case pending marks are still served.
void Y4AdDebugView::closeSettings(bool hide) {
    if (m_navCont) {
        m_navCont->view()->removeFromSuperview();
        m_navCont.reset();
    }
    if (hide) {
        setIsDebugLogEnabled(false);
        setBackgroundColor(pf::Color::clear());
    }
    if (m_reloadBannerWhenClosed) {
        // Each mark is cleared before its reload starts, so a call back into this method from the
        // reload would not start it again.
        m_reloadBannerWhenClosed = false;
        if (auto banner = Y4AdView::lastCreatedAdView()) {
            // The banner takes its providers as a JSON array, so the names are copied over. Only
            // the banner created last is updated.
            nlohmann::json list = nlohmann::json::array();
            for (const auto& name : getDevelBannerAdProviders())
                list.push_back(name);
            banner->setNewAdProvidersInternal(list);
            banner->loadNewAd();
        }
    }
    if (m_reloadInterstitialWhenClosed) {
        m_reloadInterstitialWhenClosed = false;
        auto controller = Y4InterstitialAdsController::sharedController();
        controller->setAdProvidersInternal(getDevelInterstitialAdProviders());
        controller->startLoadingNewAd();
    }
    if (m_reloadAdRewardWhenClosed) {
        m_reloadAdRewardWhenClosed = false;
        // Rewarded clips and, below, VAST ads are reached by notification instead of a direct
        // call, and their observers have to fetch the new list themselves, since the post carries
        // none.
        pf::NotificationCenter::defaultCenter().post("y4_ad_rewards_devel_reload");
    }
    if (m_reloadVASTAdWhenClosed) {
        m_reloadVASTAdWhenClosed = false;
        pf::NotificationCenter::defaultCenter().post("y4_vast_ads_devel_reload");
    }
    pf::NotificationCenter::defaultCenter().post("y4_debug_view_closed");
    setHidden(hide);
}

// Deletes the cached templates directly inside the documents folder and returns how many went. A
// file needs both a known prefix and the ending: "banner_7.html.gz" is removed, while
// "banner_7.html" and "other_7.html.gz" stay. Subfolders are not entered, and a folder that cannot
// be opened gives 0.
int Y4AdDebugView::clearS2SData() {
    int deleted = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(pf::Sandbox::documentsPath(), ec)) {
        const std::string name = entry.path().filename().string();
        // The size test comes first because size() - 8 is unsigned and would wrap round for a
        // shorter name.
        const bool template_ = name.size() > 8 && name.compare(name.size() - 8, 8, ".html.gz") == 0;
        bool kind = false;
        for (const char* prefix : {"banner_", "clip_", "interstitial_", "video_"})
            kind = kind || name.rfind(prefix, 0) == 0;
        // The tests run left to right, so removal is tried only on a regular file with a matching
        // name, and a failed removal is not counted.
        if (template_ && kind && entry.is_regular_file(ec) && std::filesystem::remove(entry.path(), ec))
            ++deleted;
    }
    return deleted;
}

bool Y4AdDebugView::isDebugEnabled() {
    return Y4AdManager::isDebugMode() || Y4AdManager::isDebugViewEnabled();
}

// Besides returning the overlay, each call puts it into the current key window or brings it to the
// front there, so it follows a change of key window and stays above views added later. It returns
// null while debug is off, and callers must check for that.
std::shared_ptr<Y4AdDebugView> Y4AdDebugView::sharedView() {
    if (!isDebugEnabled())
        return nullptr;
    // Made even when there is no key window yet. Lines and provider lists are kept meanwhile, and
    // a later call attaches the view.
    if (!adDebugViewSlot()) {
        const bool pad = pf::Device::isPad();
        adDebugViewSlot() = pf::View::make<Y4AdDebugView>(
            pf::Rect{0, debugTopOffset(), pf::Screen::main().bounds().size.width, pad ? 160.0 : 120.0});
    }
    if (auto window = pf::Application::shared().keyWindow()) {
        if (adDebugViewSlot()->superview().get() != window.get())
            window->addSubview(adDebugViewSlot());
        else
            window->bringSubviewToFront(adDebugViewSlot());
    }
    return adDebugViewSlot();
}

void Y4AdDebugView::logEvent(const std::string& text) {
    auto view = sharedView();
    if (!view)
        return;
    // Whole seconds, shown as local time: a line reads like "14:05:09: text". The stamp takes 8
    // characters and its terminator, well within the 16.
    const std::time_t t = static_cast<std::time_t>(std::floor(pf::Date::now().timeIntervalSince1970()));
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[16];
    std::strftime(stamp, sizeof stamp, "%H:%M:%S", &tm);
    view->setLogText(std::string(stamp) + ": " + text);
}

void Y4AdDebugView::setLogText(const std::string& line) {
    m_textLines.push_back(line);
    // Trims the lines before they are written below, so the file gets the same lines that are on
    // screen. Each new line writes the whole kept log again, not just itself.
    showTextLines();
    if (pf::UserDefaults::standard().stringForKey(kLogDebugEntriesKey) == std::string("yes"))
        Y4AdLogSystem::logToFile("== DEBUG VIEW LOG == " + joinedTextLines());
}

// Replaces the log at once and applies the same limit on lines, but writes nothing to the log
// file.
void Y4AdDebugView::setTextLines(std::vector<std::string> lines) {
    m_textLines = std::move(lines);
    showTextLines();
}

std::string Y4AdDebugView::joinedTextLines() const {
    std::string joined;
    for (const auto& l : m_textLines)
        joined += (joined.empty() ? "" : "\n") + l;
    return joined;
}

void Y4AdDebugView::showTextLines() {
    // Drops the oldest lines and keeps the last kMaxLogLines; one line too many removes just the
    // first. The size test also keeps the end of the erased range from falling before the
    // beginning. This runs before the check for a text view, so the limit holds without one.
    if (m_textLines.size() > static_cast<size_t>(kMaxLogLines))
        m_textLines.erase(m_textLines.begin(), m_textLines.end() - kMaxLogLines);
    if (!m_logTextView)
        return;
    // Every kept line is in the text; the newest stay in view.
    m_logTextView->setText(joinedTextLines());
    m_logTextView->scrollToEnd();
    m_logTextView->setHidden(!m_isDebugLogEnabled);
}

void Y4AdDebugView::setLogTextView(std::shared_ptr<pf::TextView> view) {
    // Setting the same view again changes nothing. Passing null takes the old view away, and the
    // lines stay stored for the next view, which showTextLines fills below.
    if (m_logTextView == view)
        return;
    if (m_logTextView)
        m_logTextView->removeFromSuperview();
    m_logTextView = std::move(view);
    if (!m_logTextView)
        return;
    m_logTextView->setFrame(bounds());
    insertSubviewAtIndex(m_logTextView, 0); // under the info button
    showTextLines();
}

void Y4AdDebugView::setSettButton(std::shared_ptr<pf::Button> button) {
    if (m_settButton == button)
        return;
    // The old button's action ends before the button is replaced, so a button still held elsewhere
    // no longer opens the settings.
    m_settAction.cancel();
    if (m_settButton)
        m_settButton->removeFromSuperview();
    m_settButton = std::move(button);
    if (!m_settButton)
        return;
    m_settAction = m_settButton->addAction(pf::ControlEvent::TouchUpInside, [this] { openSettings(); });
    addSubview(m_settButton);
}

void Y4AdDebugView::setNavCont(std::shared_ptr<pf::NavigationController> navCont) {
    // Only the old controller's view is taken off the screen. The new one's view is not added
    // here; that is left to the caller, as openSettings does for itself.
    if (m_navCont && m_navCont != navCont)
        m_navCont->view()->removeFromSuperview();
    m_navCont = std::move(navCont);
}

void Y4AdDebugView::setIsDebugLogEnabled(bool v) {
    // The flag does more than hide the text: openSettings uses it to tell the first tap from the
    // second, and pointInside to open the scrolling strip.
    m_isDebugLogEnabled = v;
    if (m_logTextView)
        m_logTextView->setHidden(!v);
}

// The lists go to the overlay, made here when it is not yet: a component that hands its list in first
// must find it again in the developer's selection.
void Y4AdDebugView::setGridBannerAdProviders(const NameList& list) {
    // With debug switched off sharedView is null and the list is dropped, so it has to be handed
    // in again once debug is on.
    if (auto v = sharedView())
        v->m_gridBannerAdProviders = list;
}
void Y4AdDebugView::setGridInterstitialAdProviders(const NameList& list) {
    if (auto v = sharedView())
        v->m_gridInterstitialAdProviders = list;
}
void Y4AdDebugView::setGridRewardsAdProviders(const NameList& list) {
    if (auto v = sharedView())
        v->m_gridRewardsAdProviders = list;
}
void Y4AdDebugView::setGridVASTAdProviders(const NameList& list) {
    if (auto v = sharedView())
        v->m_gridVASTAdProviders = list;
}
void Y4AdDebugView::setAllAdRewardsProviders(const NameList& list) {
    if (auto v = sharedView())
        v->m_allAdRewardsProviders = list;
}
void Y4AdDebugView::setAllVASTAdProviders(const NameList& list) {
    if (auto v = sharedView())
        v->m_allVASTAdProviders = list;
}

// The list to load ads from, narrowed to the stored choice; the getAll getters below ignore that
// choice and give the full list.
NameList Y4AdDebugView::getDevelBannerAdProviders() {
    return selectionOrAll(kBannerSelectionKey, getAllDevelBannerAdProviders());
}
NameList Y4AdDebugView::getDevelInterstitialAdProviders() {
    return selectionOrAll(kInterstitialSelectionKey, getAllDevelInterstitialAdProviders());
}
NameList Y4AdDebugView::getDevelAdRewardsProviders() {
    return selectionOrAll(kRewardsSelectionKey, getAllDevelAdRewardsProviders());
}
NameList Y4AdDebugView::getDevelVASTAdProviders() {
    return selectionOrAll(kVastSelectionKey, getAllVASTAdProviders());
}

NameList Y4AdDebugView::getAllDevelBannerAdProviders() {
    // The grid list is returned as it was handed in, without the house ad entry that the internal
    // list gets.
    if (!internalSource())
        return storedGrid(&Y4AdDebugView::m_gridBannerAdProviders);
    auto list = fileOrBuiltIn("Banners", builtInBannerProviders());
    // Added at the end for the file's list as well as the built-in one, and also when the entry is
    // just the placeholder name.
    list.push_back(houseAdEntry());
    return list;
}
NameList Y4AdDebugView::getAllDevelInterstitialAdProviders() {
    if (!internalSource())
        return storedGrid(&Y4AdDebugView::m_gridInterstitialAdProviders);
    return fileOrBuiltIn("Interstitials", builtInInterstitialProviders());
}
NameList Y4AdDebugView::getAllDevelAdRewardsProviders() {
    if (!internalSource())
        return storedGrid(&Y4AdDebugView::m_gridRewardsAdProviders);
    return fileOrBuiltIn("Rewards", builtInRewardsProviders());
}
NameList Y4AdDebugView::getAllVASTAdProviders() {
    if (!internalSource())
        return storedGrid(&Y4AdDebugView::m_gridVASTAdProviders);
    // The file's section for this kind is named differently from the kind itself, so a section
    // called "VAST" would have no effect.
    return fileOrBuiltIn("VideoGallery", builtInVASTProviders());
}

// Reads one section of the test providers file. The result is empty when the file cannot be read
// as a dictionary or the section is missing or not an array; entries that are not strings are
// skipped.
std::optional<NameList> Y4AdDebugView::getOverwrittenProviders(const std::string& section) {
    std::string path = pf::joinPath(pf::Sandbox::documentsPath(), kTestProvidersFile);
    // The copy in the documents folder wins over the bundled one as soon as it exists. If it
    // cannot be read, the bundled copy is not tried.
    if (!pf::fileExists(path))
        path = pf::joinPath(pf::Sandbox::bundlePath(), kTestProvidersFile);
    auto plist = pf::PropertyList::readFile(path);
    if (!plist || !plist->isDict())
        return std::nullopt;
    const auto json = plist->toJson();
    auto it = json.find(section);
    if (it == json.end() || !it->is_array())
        return std::nullopt;
    NameList names;
    for (const auto& n : *it)
        if (n.is_string())
            names.push_back(n.get<std::string>());
    return names;
}

// Two kinds of entry are mixed: the four-part strings made by s2s and plain names. Their order is
// passed on unchanged to the picker's list and to the banner.
NameList Y4AdDebugView::builtInBannerProviders() {
    return {s2s("inneractive_13plus", 3),
            s2s("mytarget", 2),
            s2s("openx", 1),
            s2s("zplay", 3),
            "adx-13plus",
            s2s("inneractive", 3),
            s2s("nasmedia", 2),
            s2s("smaato", 3),
            s2s("smaato_2nd", 3),
            s2s("tapsense", 3),
            s2s("taptica", 4),
            s2s("vserv", 2),
            s2s("cheetah", 1),
            "inmobi-13plus",
            "adx-2nd",
            "mopub-twitter",
            "AdX",
            "MillenialMedia-premium",
            "MillenialMedia",
            "nexage-rtb",
            "facebook",
            "nexage",
            "mopub",
            "admob",
            "inmobi"};
}

// Spelling counts: some names differ from the banner list only in upper and lower case, and a
// picked name is handed on exactly as written here.
NameList Y4AdDebugView::builtInInterstitialProviders() {
    return {s2s("loopme", 1),
            "ChartBoost",
            s2s("nasmedia", 2),
            "appOnboard-13plus",
            s2s("mytarget", 2),
            s2s("inneractive_13plus", 3),
            "vungle",
            "DoMob",
            "MoPub",
            s2s("smaato_2nd", 3),
            s2s("openx", 1),
            s2s("machinezone_13plus", 2),
            s2s("smaato_clip", 3),
            "InMobi",
            "AdMob",
            s2s("zplay", 3),
            s2s("thirdpresence_clip", 2),
            s2s("ironsource_clip", 3),
            s2s("tremor_clip", 4),
            s2s("vserv", 2),
            s2s("smaato", 3),
            s2s("superawesome_clip", 3),
            s2s("tapsense", 3),
            s2s("taptica", 4),
            "adx-13plus",
            "Applovin-13plus",
            s2s("inneractive_clip", 3),
            s2s("inneractive", 3),
            s2s("vdopia_clip", 1),
            s2s("vdopia", 1),
            s2s("madhouse", 1),
            s2s("mobvista", 1),
            "MillenialMedia-premium",
            "MillenialMedia",
            "Leadbolt",
            "Facebook",
            "mopub-twitter",
            "MoPub-First",
            "MoPub-Video",
            "AdX",
            "adx-2nd",
            "Nexage",
            "Applifier",
            "AppLovin",
            s2s("cheetah", 1),
            "Nexage-RTB",
            "Supersonic",
            "inmobi-13plus"};
}

NameList Y4AdDebugView::builtInRewardsProviders() {
    // Written out because s2s can only end in an empty object, while this entry carries the device
    // type. The later entry for the same network has version 1 and nothing after its last colon.
    const std::string mz = pf::Device::isPad() ? "s2s:machinezone_13plus:2:{\"device\":\"tablet\"}"
                                               : "s2s:machinezone_13plus:2:{\"device\":\"phone\"}";
    return {"AppOnboardClips-13plus",
            "AdMobClips-2nd",
            "MopubClips-first",
            mz,
            s2s("pubnative", 1),
            "s2s:machinezone_13plus:1:",
            s2s("demo003", 1),
            "AdMobClips",
            "FacebookClips",
            "MopubClips-13plus",
            s2s("inmobi", 2),
            s2s("ironsource", 9),
            s2s("pokkt_2nd", 2),
            s2s("pokkt", 2),
            s2s("smaato", 3),
            s2s("smartstream", 1),
            s2s("superawesome", 3),
            s2s("tremor", 4),
            "ApplovinClips-13plus",
            "InmobiClips-13plus",
            "InmobiClips",
            "DomobClips",
            "MopubClips",
            "SupersonicClips",
            "PlumoClips",
            "ApplovinClips",
            "ChartboostClips",
            "LeadboltClips",
            "ApplifierClips",
            "VungleClips"};
}

// Every built-in entry of this kind is in the four-part form, with versions of its own: a network
// may have another number here than in the other lists.
NameList Y4AdDebugView::builtInVASTProviders() {
    return {s2s("thirdpresence", 2), s2s("smartstream", 2), s2s("smaato", 2), s2s("nativex", 3), s2s("ironsource", 3),
            s2s("dmg", 3),           s2s("liverail", 1),    s2s("loopme", 2), s2s("spotx", 3),   s2s("tremor", 4)};
}

// Deletes files in the caches folder whose name contains the text, whatever the case, and returns
// how many went: "IMG" matches "my_img_01.png". Only the name is compared, not the folder or the
// contents.
int Y4AdDebugView::clearCacheFilesContaining(const std::string& text) {
    // An empty text is contained in every name: it would wipe the whole cache.
    if (text.empty())
        return 0;
    auto lower = [](std::string s) {
        for (auto& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    const std::string needle = lower(text);
    int deleted = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(pf::Sandbox::cachesPath(), ec)) {
        // Directories stay, even when their name matches, and the iteration does not go into them.
        if (!entry.is_regular_file(ec))
            continue;
        if (lower(entry.path().filename().string()).find(needle) == std::string::npos)
            continue;
        if (std::filesystem::remove(entry.path(), ec))
            ++deleted;
    }
    return deleted;
}

// Puts back the state before first use, apart from user defaults, whose stored choices and
// switches remain.
void Y4AdDebugView::resetForTests() {
    s_topOffset.reset();
    s_textColor.reset();
    if (adDebugViewSlot())
        adDebugViewSlot()->removeFromSuperview();
    adDebugViewSlot().reset();
}
