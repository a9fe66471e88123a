/*
 * Shows the cached gallery pages in a web view and rules on each address that view asks to load.
 * viewDidLoad opens the list page or one video; from then on
 * webViewShouldStartLoadWithRequestNavigationType lets an address load, refuses it by black list,
 * or takes it out of the page as a "y4url" link. Links that need resolving go through m_follower
 * under a dimmed overlay and come back in resolveFinished; the rest go straight to
 * openUrlAndCloseView. The compiled black lists are shared by all galleries, while the search
 * budget belongs to one controller. Closing is left to the delegate.
 */
#include "Y4Ads/Classes/VideoGallery/Y4MediaGalleryViewController.h"

#include <algorithm>
#include <cctype>
#include <deque>

#include <nlohmann/json.hpp>

#include "Platform/Core/BoundedPattern.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/StringUtils.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Button.h"
#include "Y4Ads/Classes/Mediation/Y4AdLogSystem.h"
#include "Y4Ads/Classes/VideoGallery/Y4MediaGalleryViewControllerDelegate.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridItem.h"
#include "Y4Marketing/Classes/Network/Y4HttpProxyHelper.h"
#include "Y4Marketing/Classes/Network/Y4RedirectFollower.h"
#include "Y4Marketing/Classes/Utils/Y4LocalizationLib.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"
#include "Y4Marketing/Classes/VideoGallery/Y4MediaGalleryHelper.h"

namespace {

using pf::startsWith;

// The gallery's pages are served from their own folder only (see viewDidLoad).
std::string fileUrl(const std::string& path) {
    // The folder and the file name are passed apart. viewDidLoad registers the folder of the index
    // page with the web view, so the play page has to lie in that same folder.
    return pf::WebView::contentUrlIn(pf::deletingLastPathComponent(path), pf::lastPathComponent(path));
}

// An ordered object keeps "lc" ahead of "uid"; plain nlohmann::json would sort its keys by name
// instead.
nlohmann::ordered_json languageAndUid() {
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    p["lc"] = Y4MediaGalleryViewController::galleryLanguage(Y4LocalizationLib::getUserLanguageSetting());
    p["uid"] = Y4Utils::appUUID();
    return p;
}

std::string urlScheme(const std::string& url) {
    const size_t colon = url.find(':');
    return colon == std::string::npos ? std::string() : url.substr(0, colon);
}

void adLog(const std::string& line) {
    Y4AdLogSystem::logToFile(line); // writes only while ad logging is on (off when shipped)
}

// The black list: the server's pattern when the configuration has one, else the built-in one. A server's
// pattern is compiled once while the configuration's text stays the same (the last few texts are kept),
// and one that does not compile blocks nothing, logged once. Each search is bounded by its address's
// length; a server pattern's searches are also charged to the page's budget, renewed for each page the
// gallery loads (every address of a page is asked about, frames too). An address whose search has no
// answer (a bound met first) loads, logged once for the pattern (and once when a page has spent its
// budget). Main thread only.
struct MediaGalleryBlackLists {
    struct Server {
        std::string text;
        std::optional<pf::BoundedPattern> pattern; // none: refused
    };
    static constexpr std::size_t kKept = 16;
    std::deque<Server> server; // the most recently used first
};

MediaGalleryBlackLists& mediaGalleryBlackLists() {
    // Built on first use and kept for the life of the process, so patterns compiled for one
    // gallery serve the next.
    static MediaGalleryBlackLists s_mediaGalleryBlackLists;
    return s_mediaGalleryBlackLists;
}

bool mediaGalleryBlackListed(const std::optional<std::string>& serverPattern, const std::string& url,
                             pf::PatternBudget& pageBudget) {
    if (!serverPattern) {
        // Ours: linear and quick to reject, so not charged to the page.
        static const auto s_builtIn = pf::BoundedPattern::compile("www\\.youtube\\.com(?!/embed/)", true, nullptr);
        return s_builtIn && s_builtIn->search(url).value_or(false);
    }
    auto& lists = mediaGalleryBlackLists();
    const std::string& text = *serverPattern;
    // The pattern's text is the key, so a changed configuration simply misses here and is compiled
    // as a new entry.
    auto it = std::find_if(lists.server.begin(), lists.server.end(), [&](const auto& e) { return e.text == text; });
    if (it == lists.server.end()) {
        // The least recently used entry leaves before the new one enters, so the list never holds
        // more than kKept.
        if (lists.server.size() >= MediaGalleryBlackLists::kKept)
            lists.server.pop_back();
        std::string error;
        // A refused pattern is stored as well, with no compiled form; otherwise each address would
        // compile it again.
        lists.server.push_front({text, pf::BoundedPattern::compile(text, true, &error)});
        if (!lists.server.front().pattern)
            pf::Log::warningOnce("gallery black list " + text,
                                 "Y4MediaGalleryViewController: the black list pattern blocks nothing: " + error);
    } else if (it != lists.server.begin()) {
        // Moves the hit to the front and keeps the order of the others: with A, B, C, D and a hit
        // on C, the list becomes C, A, B, D.
        std::rotate(lists.server.begin(), it, std::next(it));
    }
    // Whichever branch ran, the wanted entry is now at the front.
    const auto& entry = lists.server.front();
    if (!entry.pattern)
        return false;
    std::string error;
    const std::optional<bool> found = pageBudget.search(*entry.pattern, url, &error);
    // No answer has two causes, told apart for the log: the page has used up its budget, or this
    // one search met its own bound. The pattern's text is part of each log key, so a new pattern
    // is reported afresh.
    if (!found && pageBudget.isSpent())
        pf::Log::warningOnce("gallery black list budget " + text,
                             "Y4MediaGalleryViewController: the black list pattern has cost a page its budget, so "
                             "the page's further addresses load: " +
                                 error);
    else if (!found)
        pf::Log::warningOnce("gallery black list answer " + text,
                             "Y4MediaGalleryViewController: the black list pattern gave no answer, so the address "
                             "loads: " +
                                 error);
    // A search without an answer counts as no match, so the address loads.
    return found.value_or(false);
}

} // namespace

void Y4MediaGalleryViewController::resetBlackListsForTests() {
    mediaGalleryBlackLists() = {};
}

std::shared_ptr<Y4MediaGalleryViewController>
Y4MediaGalleryViewController::initWithDelegateAndMusicVideoId(Y4MediaGalleryViewControllerDelegate* delegate,
                                                              const std::optional<std::string>& musicVideoId) {
    auto vc = pf::ViewController::make<Y4MediaGalleryViewController>();
    vc->m_delegate = delegate;
    // An id without the prefix is dropped without notice, and the gallery then opens on the list.
    if (musicVideoId && startsWith(*musicVideoId, kMusicVideoPrefix))
        vc->m_musicVideoId = musicVideoId;
    return vc;
}

Y4MediaGalleryViewController::~Y4MediaGalleryViewController() {
    // Stops a resolve still under way, whose result no one is left to receive.
    if (m_follower)
        m_follower->cancel();
    // The web view holds this controller as a raw pointer and is itself shared through web(), so
    // it may live longer and must not call back into a destroyed object.
    if (m_web)
        m_web->setDelegate(nullptr);
    m_delegate = nullptr;
}

unsigned Y4MediaGalleryViewController::supportedInterfaceOrientations() const {
    return pf::Device::isPad() ? kMaskAll : kMaskAllButUpsideDown;
}

// Matches on the first letters: "pt-BR" becomes "pt" and "zh-Hans" becomes "zh", while "en-GB"
// stays as it is.
std::string Y4MediaGalleryViewController::galleryLanguage(const std::string& language) {
    if (startsWith(language, "pt"))
        return "pt";
    if (startsWith(language, "zh"))
        return "zh";
    return language;
}

std::string Y4MediaGalleryViewController::playRequestUrl(const std::string& musicVideoId) {
    std::string last = pf::lastPathComponent(musicVideoId);
    std::replace(last.begin(), last.end(), '?', '&');
    return Y4URLUtils::urlStringWithParametersWithParams(
        fileUrl(Y4MediaGalleryHelper::getCachedPlayPath()) + "?v=" + last, languageAndUid());
}

std::string Y4MediaGalleryViewController::listRequestUrl() {
    return Y4URLUtils::urlStringWithParametersWithParams(fileUrl(Y4MediaGalleryHelper::getCachedIndexPath()),
                                                         languageAndUid());
}

void Y4MediaGalleryViewController::viewDidLoad() {
    // Pages and media come fresh from the gallery's own files: nothing an earlier visit loaded is reused.
    pf::WebView::clearCaches();
    auto root = view();
    const pf::Rect bounds = root->bounds();
    // Built even when a video opens first, because the close button and refused logins return to
    // this list URL.
    m_initialRequest = listRequestUrl();
    m_web = pf::WebView::make(bounds);
    m_web->setContentFolder(pf::deletingLastPathComponent(Y4MediaGalleryHelper::getCachedIndexPath()));
    m_web->setAllowsInlineMediaPlayback(true);
    m_web->setMediaPlaybackRequiresUserAction(false);
    // Set before the first load, so that the opening page also passes through the checks below.
    m_web->setDelegate(this);
    root->addSubview(m_web);

    auto image = pf::Image::named(pf::Device::isPad() ? "Y4Resources.bundle/images/about_close_button_ipad.png"
                                                      : "Y4Resources.bundle/images/about_close_button.png");
    // Without the image the button still gets 44 by 44 points, so there is an area to press. In a
    // view 320 wide it then starts at x = 276.
    const pf::Size size = image ? image->size() : pf::Size{44, 44};
    m_closeButton = pf::Button::custom(pf::Rect(bounds.size.width - size.width, 0, size.width, size.height));
    if (image)
        m_closeButton->setImage(image);
    // Acts on the press itself, not on the release.
    m_closeButtonAction = m_closeButton->addAction(pf::ControlEvent::TouchDown, [this] { closeButtonPressed(); });
    // Added after the web view, so the button lies above it and receives the touch.
    root->addSubview(m_closeButton);

    m_web->loadRequest(m_musicVideoId ? playRequestUrl(*m_musicVideoId) : m_initialRequest);
}

// The web view stretches with the view; the close button keeps to its top right corner.
void Y4MediaGalleryViewController::viewDidLayoutSubviews() {
    const pf::Rect b = view()->bounds();
    // Layout can run before viewDidLoad has made these views, hence the null checks.
    if (m_web)
        m_web->setFrame(b);
    if (m_closeButton) {
        const pf::Size size = m_closeButton->frame().size;
        m_closeButton->setFrame(pf::Rect(b.size.width - size.width, 0, size.width, size.height));
    }
}

// Returning false keeps the web view on its present page. The checks run in order: empty or login
// addresses, the black list, the video count, then "y4url" links.
bool Y4MediaGalleryViewController::webViewShouldStartLoadWithRequestNavigationType(pf::WebView& web,
                                                                                   const std::string& url,
                                                                                   pf::WebNavigationType type) {
    adLog("shouldStartLoadWithRequest: " + url + " (" + std::to_string(static_cast<int>(type)) + ")");
    // An empty address, or the video site's page after a login, sends the user back to the list
    // instead of leaving the gallery.
    if (url.empty() || url.find(std::string(kVideoHost) + "/post_login") != std::string::npos) {
        web.loadRequest(m_initialRequest);
        return false;
    }
    const bool y4url = startsWith(url, "y4url");
    if (!y4url) {
        auto grid = Y4AppsGrid::sharedAppsGrid();
        if (mediaGalleryBlackListed(grid ? grid->videoGalleryBlackListRegEx() : std::nullopt, url, m_blackListBudget)) {
            adLog("blocked YouTube url: " + url);
            return false;
        }
    }
    // Counts requests that passed the black list, not distinct videos, so opening the same video
    // twice adds two.
    if (url.find("play.html") != std::string::npos)
        ++m_videosShown;
    if (!y4url)
        return true;
    const std::string target = url.size() > 5 ? url.substr(5) : std::string();
    if (target.empty())
        return true;
    if (isRedirectUrl(target)) {
        adLog("openUrlWithRedirect: " + target);
        // The overlay goes up before the resolve starts, since resolveFinished is what takes it
        // down.
        addActivityView();
        // Gives iTunesURL() a value until the follower reports where the link ended.
        m_iTunesURL = target;
        resolveLink(target);
        return false;
    }
    openUrlAndCloseView(target);
    return false;
}

void Y4MediaGalleryViewController::webViewDidStartLoad(pf::WebView&) {
    m_blackListBudget.renew();
}

void Y4MediaGalleryViewController::webViewDidFailLoadWithError(pf::WebView&, const pf::Error&) {
    // Nothing here sets this back to false, so after one failed load the close button closes the
    // gallery instead of trying the list again.
    m_webError = true;
}

bool Y4MediaGalleryViewController::isRedirectUrl(const std::optional<std::string>& url) const {
    return Y4RedirectFollower::isRedirectUrl(url);
}

std::string Y4MediaGalleryViewController::iTunesURL() const {
    // While a link is being followed the follower knows the latest address; before and after that,
    // the stored one holds.
    return m_follower && m_follower->isFollowing() ? m_follower->lastUrl() : m_iTunesURL;
}

int Y4MediaGalleryViewController::redirectCount() const {
    return m_follower ? m_follower->redirectCount() : 0;
}

void Y4MediaGalleryViewController::resolveLink(const std::string& url) {
    // Made on the first link and reused for later ones, so redirectCount() still answers after a
    // resolve has ended.
    if (!m_follower)
        m_follower = std::make_shared<Y4RedirectFollower>();
    // The controller owns the follower and the follower keeps the callback, so a strong capture
    // could keep both alive for good. shared_from_this yields the base type, hence the cast.
    std::weak_ptr<Y4MediaGalleryViewController> weak =
        std::static_pointer_cast<Y4MediaGalleryViewController>(shared_from_this());
    // The follower keeps the hop count and the URL reached; the gallery opens where it ended.
    m_follower->start(url, nullptr, [weak](const std::string& reached) {
        // Holding self through both steps matters: opening the link may make the delegate dismiss
        // and release the gallery, and removeActivityView still has to run on a live object.
        if (auto self = weak.lock()) {
            self->m_iTunesURL = reached;
            self->resolveFinished();
        }
    });
}

void Y4MediaGalleryViewController::resolveFinished() {
    // The overlay stays until the link has been handed on, so the page cannot show through
    // undimmed in between.
    openUrlAndCloseView(m_iTunesURL);
    removeActivityView();
}

// Closes the gallery only for a link with the app's own scheme, and only if the delegate says it
// can open one. In other cases the URL goes to the proxy helper, the gallery stays open and the
// helper's result is returned.
bool Y4MediaGalleryViewController::openUrlAndCloseView(const std::string& url) {
    if (!url.empty() && urlScheme(url) == Y4AppsGridItem::getAppURLScheme() && m_delegate &&
        m_delegate->answersOpenNewsLinkInApp()) {
        m_delegate->openNewsLinkInApp(url);
        m_delegate->dissmissMediaGallery();
        return true;
    }
    return Y4HttpProxyHelper::openUrl(url);
}

// Forwards the link without checking its scheme or dismissing the gallery. False means that no
// delegate was there to take it.
bool Y4MediaGalleryViewController::openNewsLinkInApp(const std::string& url) {
    if (!m_delegate || !m_delegate->answersOpenNewsLinkInApp())
        return false;
    m_delegate->openNewsLinkInApp(url);
    return true;
}

void Y4MediaGalleryViewController::addActivityView() {
    // Keeps at most one overlay: a second link tapped during a resolve replaces the first instead
    // of darkening the view twice.
    removeActivityView();
    auto root = view();
    m_activityView = pf::View::make<pf::View>(root->bounds());
    m_activityView->setBackgroundColor(pf::Color::black());
    m_activityView->setAlpha(0.7);
    m_activityView->setOpaque(false);
    auto spinner = pf::View::make<pf::ActivityIndicatorView>(pf::ActivityIndicatorStyle::WhiteLarge);
    spinner->setCenter(pf::Point{root->bounds().size.width / 2, root->bounds().size.height / 2});
    m_activityView->addSubview(spinner);
    spinner->startAnimating();
    // Added last, so it covers both the web view and the close button.
    root->addSubview(m_activityView);
}

void Y4MediaGalleryViewController::removeActivityView() {
    if (m_activityView) {
        m_activityView->removeFromSuperview();
        m_activityView.reset();
    }
}

void Y4MediaGalleryViewController::closeButtonPressed() {
    const std::string current = m_web ? m_web->url() : std::string();
    // From a video page the first press returns to the list and a second one closes the gallery.
    // It closes at once on the list itself, when no address is loaded, or after a failed load.
    if (!m_webError && !current.empty() && current.find("index.html") == std::string::npos) {
        m_web->loadRequest(m_initialRequest);
        return;
    }
    closeView();
}

void Y4MediaGalleryViewController::closeView() {
    // The controller does not dismiss itself; without a delegate nothing happens.
    if (m_delegate)
        m_delegate->dissmissMediaGallery();
}
