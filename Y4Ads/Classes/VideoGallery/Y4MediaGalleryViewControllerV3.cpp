/*
 * Runs a screen that plays a list of videos one after another and puts ads between them.
 * viewDidLoad reads the settings and the cached list, builds the views and starts the first item.
 * From then on canPlayAd decides at each change of video between loadAd and playVideo, and the ad
 * manager's and the player's callbacks drive the next step. m_videoIndex says which video is due,
 * m_playingAd how the player's reports are to be read, and m_isVideoLoading keeps a second start
 * out while one is under way. One player exists at a time, so removePlayer has to run before
 * makePlayer. Views carry no frames until applyArrangement computes them.
 */
#include "Y4Ads/Classes/VideoGallery/Y4MediaGalleryViewControllerV3.h"

#include <algorithm>
#include <cstdio>

#include <cairo.h>

#include "Platform/Core/Device.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/JsonInteger.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/NumberText.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/ScrollView.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDSupport.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTControls.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTMediaFilePicker.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastMoviePlayer.h"
#include "Y4Ads/Classes/VideoGallery/MediaGalleryCell.h"
#include "Y4Ads/Classes/VideoGallery/Y4MediaGalleryPicker.h"
#include "Y4Ads/Classes/VideoGallery/Y4MediaGalleryViewControllerDelegate.h"
#include "Y4Ads/Classes/VideoGallery/Y4VideoContainer.h"
#include "Y4Marketing/Classes/Events/Y4MediaGoogleAnalytics.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/VideoGallery/Y4MediaGalleryHelper.h"

namespace {

// The string table for the gallery's own texts. The alert's message and its OK button are looked
// up without it.
constexpr const char* kTexts = "VideoGalleryResources";

// Indexed by the player's error code less one, so the order is fixed: code 4 gives
// VASTErrorNoCompatibleMediaFile, 5 VASTErrorNoInternetConnection, 10 VASTErrorPlayerHung. The
// common prefix matters too, because displayStatus reports a text only if it starts with
// VASTError.
const char* const kErrorNames[] = {"VASTErrorXMLParse",
                                   "VASTErrorSchemaValidation",
                                   "VASTErrorTooManyWrappers",
                                   "VASTErrorNoCompatibleMediaFile",
                                   "VASTErrorNoInternetConnection",
                                   "VASTErrorLoadTimeout",
                                   "VASTErrorPlayerNotReady",
                                   "VASTErrorPlaybackError",
                                   "VASTErrorMovieTooShort",
                                   "VASTErrorPlayerHung",
                                   "VASTErrorPlaybackAlreadyInProgress"};

// Narrowed before the test for 0, so that a multiple of 2^32 cannot become the 0 a division meets.
int mediaGalleryV3Setting(const char* key) {
    return pf::clampToInteger<int>(Y4MediaGalleryHelper::gallerySettingInteger(key));
}

// A setting of 0 counts as not set and takes the fallback. For numVideosBetweenAds this is what
// keeps the modulo in canPlayAd from dividing by zero.
int settingOr(const char* key, int fallback) {
    const int v = mediaGalleryV3Setting(key);
    return v != 0 ? v : fallback;
}

// The background is cleared because these labels stand on the dark overlay, the gradient or the
// title strip, which have to show through.
std::shared_ptr<pf::Label> label(const pf::Font& font, pf::Color color) {
    auto l = pf::View::make<pf::Label>();
    l->setFont(font);
    l->setTextColor(color);
    l->setBackgroundColor(pf::Color::clear());
    return l;
}

pf::Font galleryFont(const std::string& name, double size) {
    return pf::Font::named(name, size);
}

std::string galleryV3Image(const char* name) {
    return std::string("VideoGalleryResources.bundle/Images/") + name;
}

} // namespace

// A list that is missing, unreadable or not a dictionary leaves the result as constructed. The
// layout copes with that: buildViews has a default font and colour, and layoutHeader a default
// size for the close button.
Y4MediaGalleryResources Y4MediaGalleryResources::read() {
    Y4MediaGalleryResources r;
    // The bundle's list of the gallery's pictures and colours: a kilobyte.
    constexpr std::size_t kMaxListBytes = 64 * 1024;
    const auto list = pf::PropertyList::readFile(pf::joinPath(pf::Sandbox::bundlePath(), kPath), kMaxListBytes);
    if (!list || !list->isDict())
        return r;
    const auto& d = *list;
    // An entry may be written as a real or as an integer. The integer reading is handed over as
    // the default for the real one, so 36 and 36.5 both arrive, and an entry that is neither
    // becomes 0.
    auto number = [&](const char* key) { return d[key].asReal(static_cast<double>(d[key].asInteger(0))); };
    // A missing or malformed colour stays empty instead of turning black, so that buildViews can
    // tell it apart and use white for the title or leave the outline colour unset.
    auto color = [&](const char* key) {
        return Y4MediaGalleryViewControllerV3::colorFromHexStringAndAlpha(d[key].asString(), 1.0);
    };
    r.isUnityApp = d["isUnityApp"].asBool();
    r.titleFont = d["titleFont"].asString();
    r.titleFontSize = number("titleFontSize");
    r.titleBorderWidth = number("titleBorderWidth");
    r.titleColor = color("titleColor");
    r.titleBorderColor = color("titleBorderColor");
    r.titleAlignMiddle = d["titleAlignMiddle"].asBool();
    r.titleVerticalOffsetMultiplier = number("titleVerticalOffsetMultiplier");
    r.headerHeight = number("headerHeight");
    r.headerTitleHeight = number("headerTitleHeight");
    r.closeButtonWidth = number("closeButtonWidth");
    r.closeButtonHeight = number("closeButtonHeight");
    r.closeButtonTopPadding = number("closeButtonTopPadding");
    r.closeButtonRightPadding = number("closeButtonRightPadding");
    r.titleLeftPadding = number("titleLeftPadding");
    return r;
}

// Fades from fully transparent at the top to 35 per cent black at the bottom, so white text near
// the lower edge stays readable over bright pictures. At half height the black is at 17.5 per
// cent.
void Y4MediaGalleryGradientView::draw(pf::Canvas& canvas, const pf::Rect& rect) {
    pf::View::draw(canvas, rect);
    const pf::Rect b = bounds();
    cairo_t* cr = canvas.native();
    // Save and restore keep the gradient from remaining the source for whatever is drawn on this
    // canvas afterwards.
    cairo_save(cr);
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, b.y(), 0, b.maxY());
    cairo_pattern_add_color_stop_rgba(gradient, 0, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(gradient, 1, 0, 0, 0, 0.35);
    cairo_set_source(cr, gradient);
    cairo_rectangle(cr, b.x(), b.y(), b.size.width, b.size.height);
    cairo_fill(cr);
    // cairo_set_source took its own reference, so the one from creating the pattern is given back
    // here; without this each draw would leak a pattern.
    cairo_pattern_destroy(gradient);
    cairo_restore(cr);
}

// The delegate is stored before the view is touched, because loading the view already starts
// playback and anything that closes the gallery needs it. It is kept as a bare pointer, so the
// presenter has to outlive the gallery's last call to it.
std::shared_ptr<Y4MediaGalleryViewControllerV3>
Y4MediaGalleryViewControllerV3::initWithDelegateAndMusicVideoId(Y4MediaGalleryViewControllerDelegate* delegate,
                                                                const std::optional<std::string>& musicVideoId) {
    auto vc = pf::ViewController::make<Y4MediaGalleryViewControllerV3>();
    vc->m_delegate = delegate;
    // Setting the background loads the view: the first ad request or playback starts inside creation.
    vc->view()->setBackgroundColor(pf::Color::white());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // An id without the prefix is dropped and m_musicVideoId stays as it was.
    if (musicVideoId && musicVideoId->rfind(kMusicVideoPrefix, 0) == 0)
        vc->m_musicVideoId = musicVideoId;
    return vc;
}

// Both helpers are detached before the player is closed, so that closing cannot call back into an
// object that is half gone. Nothing in here may use self(): no shared owner is left and
// shared_from_this would throw.
Y4MediaGalleryViewControllerV3::~Y4MediaGalleryViewControllerV3() {
    if (m_browser)
        m_browser->setDelegate(nullptr);
    if (m_mPlayer) {
        m_mPlayer->setDelegate({});
        m_mPlayer->close();
    }
}

// Needs a shared_ptr that already owns the controller, so it works from viewDidLoad onwards but
// not in a constructor or the destructor.
std::shared_ptr<Y4MediaGalleryViewControllerV3> Y4MediaGalleryViewControllerV3::self() {
    return std::static_pointer_cast<Y4MediaGalleryViewControllerV3>(shared_from_this());
}

// ---- Load, data and layout -----------------------------------------------------------------------

void Y4MediaGalleryViewControllerV3::viewDidLoad() {
    // A rotation reported before buildViews has run does no harm, since applyArrangement returns
    // while m_headerView is empty.
    m_orientationObserver = pf::NotificationCenter::defaultCenter().observe(
        pf::Application::kDidChangeStatusBarOrientationNotification, nullptr,
        [this](const pf::Notification&) { applyArrangement(); });
    auto manager = Y4VASTAdManager::sharedManager();
    auto me = self();
    // The pointer shares the controller's reference count but points at its delegate base. A fresh
    // shared_ptr made from this would start a second count and delete the controller twice.
    manager->setDelegate(std::shared_ptr<Y4VASTADsManagerDelegate>(me, static_cast<Y4VASTADsManagerDelegate*>(this)));
    manager->setVastAdProviders(Y4MediaGalleryPicker::vastProvidersFromGrid());
    m_videoIndex = 0;
    m_resources = Y4MediaGalleryResources::read();
    m_isUnityApp = m_resources.isUnityApp;
    // Settings come first because the timer and canPlayAd use them. The list must be read before
    // the paid campaign is looked up and before the table first asks for its rows.
    readSettings();
    readVideoList();
    Y4MediaGoogleAnalytics::reportGAEventForVG("home_screen");
    if (auto paid = getFirstPaidCampaign())
        Y4MediaGoogleAnalytics::reportGAEventForVideoWithVideoContainer("pageview", paid);
    if (m_timeBeforeFirstAd != 0)
        startTimerBeforeFirstAd();
    // Views have to exist before anything is played: playAd and playVideo write into m_videoTitle
    // without testing it.
    buildViews();
    observeNotifications();
    applyArrangement();
    if (!m_videoGalleryArray.empty())
        m_videoTitle->setText(m_videoGalleryArray[0]->videoTitle().value_or(""));
    if (m_videoGalleryArray.empty())
        return; // the picker never opens an empty gallery; nothing to start
    // An ad that the manager already holds is played at once with no request. Otherwise one is
    // requested, and its callback starts either the ad or the video. If no ad is allowed, for
    // instance because the first video is a paid one, the video starts directly.
    if (manager->getAdProviderResponse() && canPlayAd())
        playAd(*manager->getAdProviderResponse());
    else if (canPlayAd())
        loadAd();
    else
        playVideo();
}

// The two time-outs are taken as they are, and 0 means that their timer is not started. The values
// read through settingOr cannot be 0, because they serve as a divisor, a delay, a percentage and a
// test length.
void Y4MediaGalleryViewControllerV3::readSettings() {
    m_timeBetweenAds = mediaGalleryV3Setting("timeOutBetweenAds");
    m_showAdAfterVideos = settingOr("numVideosBetweenAds", 1);
    m_timeBeforeFirstAd = mediaGalleryV3Setting("timeOutBeforeFirstAd");
    m_enableVideosWhilePlayingAd = Y4MediaGalleryHelper::gallerySettingFlag("enableVideosWhilePlayingAd");
    m_videoPauseTime = settingOr("autoPlayDelaySeconds", 5);
    m_forceAdFullscreen = Y4MediaGalleryHelper::gallerySettingFlag("fATFS");
    m_percentageToEnableClick = settingOr("pTEC", 75);
    m_videoHangTestDurationSeconds = settingOr("vHTDS", 10);
}

// Replaces the list. Content that is absent or has another shape gives an empty one, and
// viewDidLoad then starts nothing. Array order is kept, so a table row and m_videoIndex name the
// same video.
void Y4MediaGalleryViewControllerV3::readVideoList() {
    m_videoGalleryArray.clear();
    const auto content = Y4MediaGalleryHelper::cachedGalleryContent();
    if (!content || !content->contains("videoCharts") || !(*content)["videoCharts"].is_object())
        return;
    const auto& charts = (*content)["videoCharts"];
    if (!charts.contains("videos") || !charts["videos"].is_array())
        return;
    for (const auto& element : charts["videos"])
        m_videoGalleryArray.push_back(Y4VideoContainer::videoContainerWithJSON(element));
}

// Scales by height on screens wider than two to three and by width on the rest, so a size of 900
// never exceeds the width. With 90 on 768 by 1024 the ratio is 0.75 and the result 90 * 1024 /
// 1350 = 68.3, cut to 68; on 375 by 667 it is 90 * 375 / 900 = 37.5, cut to 37. A screen without
// height gives 0.
int Y4MediaGalleryViewControllerV3::calculateScaledSizeScreenWidthScreenHeight(double size, double screenWidth,
                                                                               double screenHeight) {
    if (screenWidth / screenHeight > 0.6666667)
        return static_cast<int>(size * screenHeight / 1350);
    return static_cast<int>(size * screenWidth / 900);
}

// Uses the view's bounds as they are now, so the result changes with rotation. The header layout
// calls the longer form when it needs a fixed orientation.
int Y4MediaGalleryViewControllerV3::calculateScaledSize(double size) {
    const pf::Size b = view()->bounds().size;
    return calculateScaledSizeScreenWidthScreenHeight(size, b.width, b.height);
}

// Accepts six hex digits with or without a leading #, and gives no colour for anything else,
// shorthand and eight-digit forms included. "#dd1001" splits into 0xdd, 0x10 and 0x01, that is
// 221, 16 and 1, each divided by 255. The digits are checked first, so the number always parses
// and the 0 is not needed as an error value.
std::optional<pf::Color> Y4MediaGalleryViewControllerV3::colorFromHexStringAndAlpha(const std::string& hex,
                                                                                    double alpha) {
    std::string digits = !hex.empty() && hex[0] == '#' ? hex.substr(1) : hex;
    if (digits.size() != 6 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return std::nullopt;
    const std::uint32_t v = pf::integerFromText<std::uint32_t>(digits, nullptr, 16).value_or(0);
    return pf::Color{((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0, alpha};
}

// Puts the anchor into the bundled template at each place that holds the placeholder, and returns
// the bytes without a closing zero. No result means that the template was not found or could not
// be read.
std::optional<std::vector<std::uint8_t>>
Y4MediaGalleryViewControllerV3::getTarvoltVASTContent(const std::string& anchor) {
    const auto path = pf::Sandbox::pathForResource("template", "xml");
    if (path.empty())
        return std::nullopt;
    auto text = pf::readFileText(path);
    if (!text)
        return std::nullopt;
    static const std::string kAnchor = "%VIDEO_ANCHOR%";
    // The search goes on behind the inserted text. Starting from the insertion itself would loop
    // for ever on an anchor that contains the placeholder.
    for (auto at = text->find(kAnchor); at != std::string::npos; at = text->find(kAnchor, at + anchor.size()))
        text->replace(at, kAnchor.size(), anchor);
    return std::vector<std::uint8_t>(text->begin(), text->end());
}

// Whole hours are taken out of the minutes and not shown: 75 gives " - 1:15", and 3700 gives 61 -
// 60 = 1 minute and 40 seconds, " - 1:40". Seconds are padded to two digits, minutes are not.
std::string Y4MediaGalleryViewControllerV3::countdownText(int s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, " - %01d:%02d", s / 60 - s / 3600 * 60, s % 60);
    return pf::LocalizedStrings::localizedString("Next video in", kTexts) + buf;
}

// Creates the views, their fixed looks and their actions once. Sizes are left to applyArrangement,
// and texts that depend on the video to the playback methods.
void Y4MediaGalleryViewControllerV3::buildViews() {
    const bool tablet = pf::Device::isPad();
    auto root = view();
    root->setBackgroundColor(pf::Color::white());

    // Dims what lies behind it while a video is being changed or an ad runs. applyArrangement
    // lifts the video and the header above it, so those stay bright.
    m_overlayView = pf::View::make<pf::View>();
    m_overlayView->setBackgroundColor(pf::Color::black(0.85));
    m_overlayView->setHidden(true);

    const auto& res = m_resources;
    m_headerView = pf::View::make<pf::ImageView>(pf::Image::named(
        galleryV3Image(res.isUnityApp ? "header_default.png" : (tablet ? "header_ipad@2x.png" : "header@2x.png"))));
    // The close button is a subview of this image view, so the image view has to let touches in.
    m_headerView->setUserInteractionEnabled(true);
    m_headerView->setShadowOffset({0, 2});
    m_headerView->setShadowOpacity(0.4);
    m_mediaGalleryTitle = pf::View::make<Y4OutlinedLabel>();
    m_mediaGalleryTitle->setText(pf::LocalizedStrings::localizedString("VIDEOS", kTexts));
    // The font named in the list is used only if the device has it; otherwise the title falls back
    // to a system font instead of an unknown name.
    const std::string titleFont =
        !res.titleFont.empty() && pf::Font::isAvailable(res.titleFont) ? res.titleFont : "HelveticaNeue-Bold";
    m_mediaGalleryTitle->setFont(galleryFont(titleFont, tablet ? 36 : 24));
    m_mediaGalleryTitle->setTextColor(res.titleColor.value_or(pf::Color::white()));
    m_mediaGalleryTitle->setTextAlignment(res.titleAlignMiddle ? pf::TextAlignment::Center : pf::TextAlignment::Left);
    m_mediaGalleryTitle->setBackgroundColor(pf::Color::clear());
    m_mediaGalleryTitle->setIsUnityApp(res.isUnityApp);
    m_mediaGalleryTitle->setBorderWidth(static_cast<int>(res.titleBorderWidth));
    if (res.titleBorderColor)
        m_mediaGalleryTitle->setStrokeColor(res.titleBorderColor);
    m_headerView->addSubview(m_mediaGalleryTitle);
    m_closeBtn = pf::Button::custom();
    const std::string closeImage = res.isUnityApp ? galleryV3Image("btn_close_default.png")
                                                  : galleryV3Image(tablet ? "btn_close_ipad" : "btn_close") +
                                                        (pf::Screen::main().scale() == 2 ? "@2x.png" : ".png");
    if (auto image = pf::Image::named(closeImage)) {
        // The list sizes the button: its image fills it.
        if (res.isUnityApp)
            m_closeBtn->setBackgroundImage(image);
        else
            m_closeBtn->setImage(image);
    }
    // Closes on touch down, so sliding the finger off the button does not call it off.
    m_buttonActions += m_closeBtn->addAction(pf::ControlEvent::TouchDown, [this] {
        Y4MediaGoogleAnalytics::reportGAEventForVG("vg_close");
        closeGallery();
    });
    m_headerView->addSubview(m_closeBtn);

    m_videoFrameView = pf::View::make<pf::View>();
    m_videoFrameView->setBackgroundColor(pf::Color::black());
    m_videoFrameView->setShadowOpacity(0.4);
    // Handed to the player in vastReady as the view it plays in. It is transparent, and the black
    // frame behind it shows until a picture arrives.
    m_mplayerview = pf::View::make<pf::View>();
    m_mplayerview->setBackgroundColor(pf::Color::clear());
    m_videoFrameView->addSubview(m_mplayerview);
    m_activityIndicator = pf::View::make<pf::ActivityIndicatorView>(pf::ActivityIndicatorStyle::WhiteLarge);
    m_videoFrameView->addSubview(m_activityIndicator);
    // Spins from the first moment; vastVideoStartedPlaying hides it when something really plays.
    m_activityIndicator->startAnimating();

    m_videoDataView = pf::View::make<pf::View>();
    m_videoDataView->setBackgroundColor(pf::Color::white());
    m_videoDataView->setShadowOpacity(0.4);
    m_videoTitle = label(galleryFont("HelveticaNeue", tablet ? 24 : 18), pf::Color::black());
    m_videoTitle->setNumberOfLines(2);
    m_videoDataView->addSubview(m_videoTitle);

    m_tableFrameView = pf::View::make<pf::View>();
    m_tableFrameView->setBackgroundColor(pf::Color::white());
    m_tableFrameView->setCornerRadius(2);
    m_tableFrameView->setClipsToBounds(true);
    m_tableFrameView->setShadowRadius(2);
    m_tableFrameView->setShadowOpacity(0.4);
    m_tableView = pf::View::make<pf::TableView>(pf::Rect(0, 0, 0, 0), pf::TableViewStyle::Plain);
    m_tableView->setSeparatorStyle(pf::TableViewCellSeparatorStyle::None);
    m_tableView->registerClassForCellReuseIdentifier<MediaGalleryCell>(MediaGalleryCell::kReuseIdentifier);
    // The weak pointer is made from a temporary that shares the controller's count, so it stays
    // valid after the temporary is gone. A strong pointer would form a cycle, because the
    // controller owns the table.
    m_tableView->setDataSource(std::weak_ptr<pf::TableViewDataSource>(
        std::shared_ptr<pf::TableViewDataSource>(self(), static_cast<pf::TableViewDataSource*>(this))));
    m_tableView->setDelegate(std::weak_ptr<pf::TableViewDelegate>(
        std::shared_ptr<pf::TableViewDelegate>(self(), static_cast<pf::TableViewDelegate*>(this))));
    m_tableFrameView->addSubview(m_tableView);

    m_gradientView = pf::View::make<Y4MediaGalleryGradientView>();
    m_gradientView->setBackgroundColor(pf::Color::clear());
    // The gradient lies over the video's lower part; with interaction on it would swallow taps
    // meant for the player there.
    m_gradientView->setUserInteractionEnabled(false);
    m_gradientView->setHidden(true);
    m_adCountdownLabel = label(galleryFont("HelveticaNeue", tablet ? 24 : 12), pf::Color::white());
    m_adCountdownLabel->setHidden(true);

    // The end-of-video panel. pauseForReplay fills and shows it, vastVideoStartedPlaying hides it
    // again.
    m_videoOverlayView = pf::View::make<pf::View>();
    m_videoOverlayView->setBackgroundColor(pf::Color::black(0.7));
    m_videoOverlayView->setHidden(true);
    m_upNextText = label(galleryFont("HelveticaNeue-Light", tablet ? 24 : 12), pf::Color::white());
    m_upNextText->setTextAlignment(pf::TextAlignment::Center);
    m_upNextText->setText(pf::LocalizedStrings::localizedString("Up next", kTexts));
    m_videoOverlayText = label(galleryFont("HelveticaNeue", tablet ? 36 : 18), pf::Color::white());
    m_videoOverlayText->setTextAlignment(pf::TextAlignment::Center);
    m_videoOverlayText->setNumberOfLines(2);
    m_videoOverlayText->setLineBreakMode(pf::LineBreakMode::WordWrap);
    m_playNextButton = pf::Button::custom();
    if (auto image = pf::Image::named(tablet ? "Y4Resources.bundle/images/vg_play_button_ipad"
                                             : "Y4Resources.bundle/images/vg_play_button"))
        m_playNextButton->setImage(image);
    m_buttonActions += m_playNextButton->addAction(pf::ControlEvent::TouchUpInside, [this] { playNextVideo(); });
    m_promoButton = pf::Button::custom();
    m_promoButton->setBackgroundColor(pf::Color::rgb(221, 16, 1));
    m_promoButton->setTitleColor(pf::Color::white());
    m_promoButton->titleLabel()->setFont(galleryFont("HelveticaNeue", 18));
    m_promoButton->setContentEdgeInsets({10, 10, 10, 10});
    m_promoButton->setCornerRadius(5);
    m_promoButton->setHidden(true);
    // Darkens while pressed. Both ways of lifting the finger restore the colour, but only a
    // release inside the button opens the promotion.
    m_buttonActions += m_promoButton->addAction(
        pf::ControlEvent::TouchDown, [this] { m_promoButton->setBackgroundColor(pf::Color::rgb(121, 16, 1)); });
    m_buttonActions += m_promoButton->addAction(
        pf::ControlEvent::TouchUpOutside, [this] { m_promoButton->setBackgroundColor(pf::Color::rgb(221, 16, 1)); });
    m_buttonActions += m_promoButton->addAction(pf::ControlEvent::TouchUpInside, [this] {
        m_promoButton->setBackgroundColor(pf::Color::rgb(221, 16, 1));
        invokePromo();
    });
    // The elements of a braced list must share one type, so the labels and buttons are cast to
    // their common base.
    for (const auto& v :
         {std::static_pointer_cast<pf::View>(m_upNextText), std::static_pointer_cast<pf::View>(m_videoOverlayText),
          std::static_pointer_cast<pf::View>(m_playNextButton), std::static_pointer_cast<pf::View>(m_promoButton)})
        m_videoOverlayView->addSubview(v);
    // A child of the player's view, so the panel lies within the video's area in each arrangement.
    m_mplayerview->addSubview(m_videoOverlayView);

    for (const auto& v : {m_tableFrameView, m_videoDataView, m_videoFrameView, m_headerView, m_overlayView,
                          m_gradientView, std::static_pointer_cast<pf::View>(m_adCountdownLabel)})
        root->addSubview(v);
    reloadList();
}

// Orientations 3 and 4 are the sideways ones. Any other value, an unknown one included, counts as
// upright.
bool Y4MediaGalleryViewControllerV3::isLandscape() const {
    const int o = pf::Application::shared().statusBarOrientation();
    return o == 3 || o == 4;
}

// Computes each frame anew from the bounds, the orientation and the player's fullscreen state, so
// it can be called again after any of these change. It also restores the stacking order and
// reloads the list. Before buildViews it does nothing.
void Y4MediaGalleryViewControllerV3::applyArrangement() {
    if (!m_headerView)
        return;
    const bool tablet = pf::Device::isPad();
    auto root = view();
    const pf::Rect b = root->bounds();
    const double W = b.size.width, H = b.size.height;
    const bool landscapeNow = isLandscape();
    // The resource sizes of the tablet-landscape arrangement are scaled with the screen held sideways,
    // the others with it upright.
    const double shortSide = std::min(W, H), longSide = std::max(W, H);
    const bool sideways = tablet && landscapeNow;
    const double scaleW = sideways ? longSide : shortSide, scaleH = sideways ? shortSide : longSide;
    // Without the list's measures the header is 41 points high, or 82 on a tablet.
    const double headerH = m_isUnityApp
                               ? calculateScaledSizeScreenWidthScreenHeight(m_resources.headerHeight, scaleW, scaleH)
                               : (tablet ? 82 : 41);
    const double dataH = tablet ? 80 : 70;
    const bool fullscreen = m_mPlayer && m_mPlayer->isFullscreen();
    const bool phoneLandscape = !tablet && isLandscape();
    const bool tabletLandscape = tablet && isLandscape();
    double countdownInset = 0; // points up from the video's bottom edge; 0 puts it under the video
    pf::Rect video;
    // Fullscreen and a phone held sideways look alike: the video takes the whole view, the other
    // parts are hidden, and the countdown has to stand inside the picture because nothing is left
    // below it.
    if (fullscreen || phoneLandscape) {
        video = pf::Rect(0, 0, W, H);
        m_headerView->setHidden(true);
        m_tableFrameView->setHidden(true);
        m_videoDataView->setHidden(true);
        countdownInset = fullscreen ? (tablet ? 40 : 20) : 20;
    } else {
        m_headerView->setHidden(false);
        m_tableFrameView->setHidden(false);
        m_videoDataView->setHidden(false);
        m_headerView->setFrame(pf::Rect(0, 0, W, headerH));
        if (tabletLandscape) {
            // Video on the left, list on the right. At 1024 by 768 with an 82-point header the
            // video is 614.4 wide and 345.6 high, and the title strip starts at 427.6. The list
            // starts at 626.4 and is 1024 - 614.4 - 24 = 385.6 wide, which leaves 12 points on
            // either side.
            const double vw = 0.6 * std::max(W, H);
            video = pf::Rect(0, headerH, vw, vw * 9 / 16);
            m_videoDataView->setFrame(pf::Rect(0, video.maxY(), vw, dataH));
            m_tableFrameView->setFrame(
                pf::Rect(vw + 12, headerH + 12, std::max(0.0, W - vw - 24), std::max(0.0, H - headerH - 12)));
        } else {
            // Everything is stacked. The video slides 5 points under the header, which is raised
            // in front later. At 320 by 480 it runs from 36 to 216, the strip to 286, and the list
            // starts at 298 with 182 points of height. The clamps keep a short view from giving
            // the list a negative size.
            video = pf::Rect(0, headerH - 5, W, W * 9 / 16);
            m_videoDataView->setFrame(pf::Rect(0, video.maxY(), W, dataH));
            const double top = video.maxY() + dataH + 12;
            m_tableFrameView->setFrame(pf::Rect(10, top, std::max(0.0, W - 20), std::max(0.0, H - top)));
        }
        // With the list usable during ads the countdown moves into the picture; otherwise it
        // stands on the title strip, where layoutVideoTitle makes room for it.
        if (m_enableVideosWhilePlayingAd)
            countdownInset = tablet ? 40 : 20;
    }
    m_videoFrameView->setFrame(video);
    // The player's view fills its frame view, so it starts at 0, 0 whatever the frame's own place
    // is.
    m_mplayerview->setFrame(pf::Rect(0, 0, video.size.width, video.size.height));
    m_videoOverlayView->setFrame(m_mplayerview->bounds());
    m_activityIndicator->setCenter(pf::Point{video.size.width / 2, video.size.height / 2});
    m_overlayView->setFrame(b);
    m_tableView->setFrame(m_tableFrameView->bounds());
    layoutHeader(W, headerH, tabletLandscape);

    // The end overlay: "Up next", the next title and the play-next button, one above the other.
    const pf::Rect o = m_videoOverlayView->bounds();
    // The panel's parts are placed upwards from the button's centre, which sits a little below the
    // middle. On a 320 by 180 video the centre is at 90 * 1.2 = 108, the 50-point button starts at
    // 83, the title at 83 - 46 = 37 and "Up next" at 21.
    const double cy = o.size.height / 2 * (fullscreen ? 1.1 : 1.2);
    const double side = tablet ? 80 : 50;
    m_playNextButton->setFrame(pf::Rect(o.size.width / 2 - side / 2, cy - side / 2, side, side));
    const double textInset = phoneLandscape ? 100 : (tabletLandscape ? 40 : 10);
    const double textH = tablet ? 90 : 46;
    m_videoOverlayText->setFrame(
        pf::Rect(textInset, cy - side / 2 - textH, std::max(0.0, o.size.width - 2 * textInset), textH));
    const double upH = tablet ? 30 : 16;
    m_upNextText->setFrame(pf::Rect(textInset, m_videoOverlayText->frame().origin.y - upH,
                                    std::max(0.0, o.size.width - 2 * textInset), upH));
    // Its size follows its title, so pauseForReplay arranges the views again after setting the
    // text. It shares its centre with the play-next button, which is why that one is hidden when
    // the promotion is shown.
    const pf::Size promo = m_promoButton->sizeThatFits(pf::Size{o.size.width, o.size.height});
    const double pw = promo.width + 20, ph = promo.height + 20;
    m_promoButton->setFrame(pf::Rect(o.size.width / 2 - pw / 2, cy - ph / 2, pw, ph));

    const double countdownH = tablet ? 30 : 16;
    const double gradientH = tablet ? 60 : 40;
    // The gradient darkens the video's bottom only where the countdown stands inside the video.
    const double gradientCover = countdownInset > 0 ? gradientH : 0;
    m_gradientView->setFrame(pf::Rect(video.origin.x, video.maxY() - gradientCover, video.size.width, gradientCover));
    // Inside the video on a phone the label starts 20 points above the lower edge and is 16 high,
    // leaving 4 below it. With no inset it starts 5 points under the video.
    m_adCountdownLabel->setFrame(pf::Rect(video.origin.x + 10,
                                          countdownInset > 0 ? video.maxY() - countdownInset : video.maxY() + 5,
                                          std::max(0.0, video.size.width - 20), countdownH));
    // Comes after the strip and the countdown have their frames, because it compares the two.
    layoutVideoTitle();

    // Each call puts its view in front of the earlier ones, so the order of these lines is the
    // stacking: the dimming layer, then the video, the header, the gradient and the countdown.
    root->bringSubviewToFront(m_overlayView);
    root->bringSubviewToFront(m_videoFrameView);
    root->bringSubviewToFront(m_headerView);
    if (auto parent = m_videoOverlayView->superview())
        parent->bringSubviewToFront(m_videoOverlayView);
    // The controls go above the end panel, otherwise the panel would cover the replay button that
    // pauseForReplay switches on.
    if (m_mPlayer && m_mPlayer->controls())
        if (auto parent = m_mPlayer->controls()->superview())
            parent->bringSubviewToFront(m_mPlayer->controls());
    root->bringSubviewToFront(m_gradientView);
    root->bringSubviewToFront(m_adCountdownLabel);
    // Lifted above the dimming layer, so that rows can be tapped while an ad plays.
    if (m_enableVideosWhilePlayingAd)
        root->bringSubviewToFront(m_tableFrameView);
    reloadList();
    // Older systems get the forced layout on the next turn, through a weak pointer because the
    // view may be gone by then; the others get it now.
    if (y4qx::systemVersionBelow("7.0")) {
        std::weak_ptr<pf::View> weakRoot = root;
        pf::RunLoop::main().post([weakRoot] {
            if (auto r = weakRoot.lock()) {
                r->setNeedsLayout();
                r->layoutIfNeeded();
            }
        });
    } else {
        root->setNeedsLayout();
        root->layoutIfNeeded();
    }
}

// The player lays out its parts now and again after this pass has settled. The later steps look
// the player up afresh, since it may have been removed or replaced meanwhile.
void Y4MediaGalleryViewControllerV3::viewDidLayoutSubviews() {
    pf::ViewController::viewDidLayoutSubviews();
    if (!m_mPlayer)
        return;
    m_mPlayer->updateElementLayouts();
    std::weak_ptr<Y4MediaGalleryViewControllerV3> weak = self();
    m_layoutCompletion = pf::RunLoop::main().after(0, [weak] {
        auto s = weak.lock();
        auto player = s ? s->m_mPlayer : nullptr;
        if (!player)
            return;
        if (auto view = player->playerView()) {
            view->setFrame(s->m_mplayerview->frame());
            // The video layer does not follow its view's size by itself. It takes the view's
            // bounds, not its frame, because a layer is placed in its parent's coordinates.
            if (player->avPlayerLayer())
                player->avPlayerLayer()->setFrame(view->bounds());
            view->layoutIfNeeded();
        }
        std::weak_ptr<Y4VastMoviePlayer> weakPlayer = player;
        pf::RunLoop::main().post([weakPlayer] {
            if (auto p = weakPlayer.lock())
                p->updateElementLayouts();
        });
    });
}

// Sizes from the list are scaled with the longer side as width only on a tablet held sideways;
// elsewhere the upright measures are used even if the view is turned, as for the header's height
// in applyArrangement.
void Y4MediaGalleryViewControllerV3::layoutHeader(double W, double headerH, bool tabletLandscape) {
    const bool tablet = pf::Device::isPad();
    const auto& res = m_resources;
    const pf::Rect b = view()->bounds();
    const double shortSide = std::min(b.size.width, b.size.height), longSide = std::max(b.size.width, b.size.height);
    const double scaleW = tabletLandscape ? longSide : shortSide, scaleH = tabletLandscape ? shortSide : longSide;
    auto scaled = [&](double size) { return calculateScaledSizeScreenWidthScreenHeight(size, scaleW, scaleH); };
    // In the portrait arrangement the right padding and the title's left padding are taken as they are.
    auto sideScaled = [&](double size) { return tabletLandscape ? scaled(size) : size; };

    // The title's font size follows the view's measures in the current orientation.
    if (m_isUnityApp && res.titleFontSize > 0)
        m_mediaGalleryTitle->setFont(
            galleryFont(m_mediaGalleryTitle->font().name(),
                        calculateScaledSizeScreenWidthScreenHeight(res.titleFontSize, b.size.width, b.size.height)));
    // The list gives the title's vertical position in per cent of the header's half height. With a
    // header of 60 and a value of 90 the centre is at 27 and the frame starts at -3; at 100 it
    // fills the header exactly.
    const double multiplier = m_isUnityApp ? res.titleVerticalOffsetMultiplier / 100.0 : 1.0;
    const double centreY = headerH / 2 * multiplier;
    // A centred title spans the whole width, so a left padding would push it off centre.
    const double titleX = res.titleAlignMiddle ? 0 : sideScaled(res.titleLeftPadding);
    m_mediaGalleryTitle->setFrame(pf::Rect(titleX, centreY - headerH / 2, std::max(0.0, W - titleX), headerH));

    double closeW = scaled(res.closeButtonWidth), closeH = scaled(res.closeButtonHeight);
    double top = scaled(res.closeButtonTopPadding), right = sideScaled(res.closeButtonRightPadding);
    // The substitute is a square of 31 points, or 72 on a tablet, 5 points from the top and right
    // edges.
    if (closeW <= 0 || closeH <= 0) {
        // Without sizes from the list the button still has to be there to close the gallery.
        closeW = closeH = (tablet ? 82 : 41) - 10;
        top = right = 5;
    }
    m_closeBtn->setFrame(pf::Rect(W - right - closeW, top, closeW, closeH));
}

// Has to be called after each change of the countdown's text, visibility or frame. For a strip
// from 216 to 286 and a countdown from 221 to 237, the title starts 21 points down and keeps 70 -
// 5 - 21 = 44 points; without the countdown it starts at 5 and has 60.
void Y4MediaGalleryViewControllerV3::layoutVideoTitle() {
    if (!m_videoTitle || !m_videoDataView || !m_adCountdownLabel)
        return;
    const pf::Rect strip = m_videoDataView->frame();
    const pf::Rect countdown = m_adCountdownLabel->frame();
    // Under an ad the countdown stands on the strip's top; the title keeps clear of it below.
    const bool countdownOnStrip = !m_adCountdownLabel->isHidden() && !m_adCountdownLabel->text().empty() &&
                                  !m_videoDataView->isHidden() && countdown.intersects(strip);
    const double top = countdownOnStrip ? countdown.maxY() - strip.y() : 5;
    m_videoTitle->setFrame(
        pf::Rect(10, top, std::max(0.0, strip.size.width - 20), std::max(0.0, strip.size.height - 5 - top)));
}

void Y4MediaGalleryViewControllerV3::reloadList() {
    if (m_tableView)
        m_tableView->reloadData();
}

// Walks from row 0 and stops at the first row for which the table has no cell, so the result is a
// run without gaps and is empty if row 0 has none.
std::vector<std::shared_ptr<MediaGalleryCell>> Y4MediaGalleryViewControllerV3::cells() const {
    std::vector<std::shared_ptr<MediaGalleryCell>> rows;
    if (!m_tableView)
        return rows;
    for (int r = 0;; ++r) {
        auto cell = std::dynamic_pointer_cast<MediaGalleryCell>(m_tableView->cellForRowAtIndexPath({0, r}));
        if (!cell)
            return rows;
        rows.push_back(cell);
    }
}

int Y4MediaGalleryViewControllerV3::tableViewNumberOfRowsInSection(pf::TableView&, int) {
    return static_cast<int>(m_videoGalleryArray.size());
}

std::shared_ptr<pf::TableViewCell> Y4MediaGalleryViewControllerV3::tableViewCellForRowAtIndexPath(pf::TableView& table,
                                                                                                  pf::IndexPath path) {
    auto cell = std::dynamic_pointer_cast<MediaGalleryCell>(
        table.dequeueReusableCellWithIdentifierForIndexPath(MediaGalleryCell::kReuseIdentifier, path));
    // A row outside the list gets its cell back unfilled, because fillCell indexes the array
    // without a check of its own.
    if (!cell || path.row < 0 || path.row >= static_cast<int>(m_videoGalleryArray.size()))
        return cell;
    fillCell(*cell, path.row);
    // The labels' new texts change their heights: the list lays the row out at its size as the reload
    // ends, and the cell is laid out again on the next turn.
    std::weak_ptr<MediaGalleryCell> weakCell = cell;
    pf::RunLoop::main().post([weakCell] {
        if (auto c = weakCell.lock())
            c->updateConstraints();
    });
    return cell;
}

std::optional<double> Y4MediaGalleryViewControllerV3::tableViewHeightForRowAtIndexPath(pf::TableView&, pf::IndexPath) {
    return pf::Device::isPad() ? 100 : 80;
}

void Y4MediaGalleryViewControllerV3::tableViewWillDisplayCellForRowAtIndexPath(pf::TableView&, pf::TableViewCell& cell,
                                                                               pf::IndexPath path) {
    // Older systems drop a cell's background colour when they show it.
    if (y4qx::systemVersionBelow("7.0"))
        cell.setBackgroundColor(path.row == m_videoIndex ? pf::Color{0.95, 0.95, 0.95, 1} : pf::Color::white());
}

void Y4MediaGalleryViewControllerV3::tableViewDidSelectRowAtIndexPath(pf::TableView&, pf::IndexPath path) {
    rowTapped(path.row);
}

// The caller guarantees that the row is in range. Besides the texts it sets the background, since
// a reused cell still has the colour of the row it showed before.
void Y4MediaGalleryViewControllerV3::fillCell(MediaGalleryCell& cell, int row) {
    const auto& video = m_videoGalleryArray[row];
    // A picture once stored in the record serves the later reloads without a request. That matters
    // because each arrangement reloads the list.
    if (video->thumbnailImage()) {
        cell.videoImage()->setImage(video->thumbnailImage());
    } else if (const auto url = video->thumbnailUrl(); url && !url->empty()) {
        // Downloaded off the main thread; the image reaches the cell and the record on the main queue.
        std::weak_ptr<Y4VideoContainer> weakVideo = video;
        std::weak_ptr<pf::ImageView> weakImage = cell.videoImage();
        auto download = Y4AsyncHttpRequest::initWithStringURL(*url);
        download->setIsContentTypeJSON(false);
        download->setCallbackSelector([weakVideo, weakImage](Y4AsyncHttpRequest& r) {
            if (!r.isHTTPSuccess() || !r.receivedData())
                return; // tried again the next time the row is built
            auto image = pf::Image::fromData(*r.receivedData());
            auto v = weakVideo.lock();
            if (!image || !v)
                return;
            v->setThumbnailImage(image);
            if (auto view = weakImage.lock())
                view->setImage(image);
        });
        download->setCallbackDisbledIfEqualRequestInProgress(true);
        download->sendRequest();
    }
    cell.videoTitle()->setText(video->videoTitle().value_or(""));
    cell.videoDescription()->setText(video->videoDescription().value_or(""));
    cell.videoDuration()->setText(Y4VideoContainer::durationText(video->duration()));
    cell.setBackgroundColor(row == m_videoIndex ? pf::Color{0.95, 0.95, 0.95, 1} : pf::Color::white());
}

// Makes the index current, shows its title, scrolls to its row and reloads so that the highlight
// moves. An index past the end wraps to 0, so callers may pass the current one plus one: with 5
// videos, 4 + 1 goes back to the first. It starts no playback.
void Y4MediaGalleryViewControllerV3::goToCellIndex(int index) {
    if (index >= static_cast<int>(m_videoGalleryArray.size()))
        index = 0;
    m_videoIndex = index;
    if (auto video = getCurrentVideoContainer())
        m_videoTitle->setText(video->videoTitle().value_or(""));
    m_tableView->selectRowAtIndexPathAnimatedScrollPosition({0, index}, true, pf::TableViewScrollPosition::Top);
    reloadList();
}

// The flag makes a repeated call harmless; a second set of observers would run each handler twice.
void Y4MediaGalleryViewControllerV3::observeNotifications() {
    if (m_observing)
        return;
    m_observing = true;
    auto& center = pf::NotificationCenter::defaultCenter();
    m_appObservers += center.observe(pf::Application::kDidEnterBackgroundNotification, nullptr,
                                     [this](const pf::Notification&) { applicationDidEnterBackground(); });
    m_appObservers += center.observe(pf::Application::kDidBecomeActiveNotification, nullptr,
                                     [this](const pf::Notification&) { applicationDidBecomeActive(); });
}

void Y4MediaGalleryViewControllerV3::stopObserving() {
    if (!m_observing)
        return;
    m_observing = false;
    m_appObservers.cancelAll();
}

// Timers and the ad request go first, so that nothing new starts while the player is taken down.
// m_closed then turns away ad callbacks and retries that still arrive. The delegate is called
// last, because the presenter may release the gallery in that call.
void Y4MediaGalleryViewControllerV3::closeGallery() {
    stopAllTimers();
    Y4VASTAdManager::sharedManager()->cancelLoadingAds();
    stopObserving();
    m_previouslyPlayedVideo.reset();
    removePlayer();
    m_closed = true;
    if (m_delegate)
        m_delegate->dissmissMediaGallery();
}

// ---- Play queue --------------------------------------------------------------------------------

std::shared_ptr<Y4VideoContainer> Y4MediaGalleryViewControllerV3::getCurrentVideoContainer() const {
    if (m_videoIndex < 0 || m_videoIndex >= static_cast<int>(m_videoGalleryArray.size()))
        return nullptr;
    return m_videoGalleryArray[m_videoIndex];
}

std::shared_ptr<Y4VideoContainer> Y4MediaGalleryViewControllerV3::getFirstPaidCampaign() const {
    for (const auto& v : m_videoGalleryArray)
        if (v->isPaidVideo())
            return v;
    return nullptr;
}

// Paid videos keep ads away on both sides: neither before one nor right after one may an ad run.
// The due video is judged by m_videoIndex, so callers move the index before they ask.
bool Y4MediaGalleryViewControllerV3::canPlayAd() const {
    if (auto current = getCurrentVideoContainer(); current && current->isPaidVideo())
        return false;
    if (m_previouslyPlayedVideo && m_previouslyPlayedVideo->isPaidVideo())
        return false;
    // Until one ad has completed or been clicked the answer is yes at this point, and neither the
    // timer nor the count is consulted.
    if (!m_adFinishedPlaying)
        return true;
    if (m_timerBlocksAd)
        return false;
    // m_viewedVideos rises only when a video plays to its end, so skipped ones do not count. With
    // a setting of 3, an ad is allowed at 0, 3, 6 and so on, and the answer stays yes until the
    // next video completes.
    return m_viewedVideos % m_showAdAfterVideos == 0;
}

// Requests an ad and returns; Y4VASTAdReady or Y4VASTAdFailed continues. The loading flag stays
// set until then, which blocks a second request and makes rowTapped ignore taps.
void Y4MediaGalleryViewControllerV3::loadAd() {
    if (m_isVideoLoading)
        return;
    auto manager = Y4VASTAdManager::sharedManager();
    manager->setVastAdProviders(Y4MediaGalleryPicker::vastProvidersFromGrid());
    if (m_mPlayer && m_mPlayer->activityIndicator() && m_mPlayer->activityIndicator()->isHidden()) {
        m_activityIndicator->setHidden(false);
        m_activityIndicator->startAnimating();
    }
    m_isVideoLoading = true;
    manager->startLoadingNewAdWithTimeout(pf::Rect{}, 0);
}

// The manager is shared and can report after the gallery has closed, hence the first test. A ready
// report without a response is treated like a failure, and the due video plays.
void Y4MediaGalleryViewControllerV3::Y4VASTAdReady() {
    if (m_closed)
        return;
    auto manager = Y4VASTAdManager::sharedManager();
    if (const auto response = manager->getAdProviderResponse()) {
        m_isVideoLoading = false;
        playAd(*response);
    } else {
        m_isVideoLoading = false;
        playVideo();
    }
}

// A failed request costs the viewer nothing: the video the ad would have preceded is played.
void Y4MediaGalleryViewControllerV3::Y4VASTAdFailed() {
    if (m_closed)
        return;
    m_isVideoLoading = false;
    playVideo();
}

// The player is created without content, so its delegate and hang test are in place before
// updateContent can report anything. The previous player must already have been removed.
void Y4MediaGalleryViewControllerV3::makePlayer() {
    auto me = self();
    m_mPlayer = Y4VastMoviePlayer::initWithDelegateWithViewControllerWithData(
        std::shared_ptr<Y4VastMoviePlayerDelegate>(me, static_cast<Y4VastMoviePlayerDelegate*>(this)), this,
        std::nullopt);
    m_mPlayer->setVideoHangTestDurationSeconds(m_videoHangTestDurationSeconds);
}

// m_mPlayer is emptied first, so a callback during the teardown finds no player to act on. Then
// the delegate is cleared before close, which keeps close from reporting here. m_playingAd is left
// alone, because error handling still asks what was playing.
void Y4MediaGalleryViewControllerV3::removePlayer() {
    if (!m_mPlayer)
        return;
    auto player = std::move(m_mPlayer);
    m_mPlayer.reset();
    player->removeOwnerViews();
    player->setDelegate({});
    player->close();
    // The player may be reporting to us from its own call stack: it goes on the next turn.
    pf::RunLoop::main().post([player] {});
}

// Plays one response and leaves m_videoIndex untouched, so the video held back by the ad is still
// the due one afterwards. The manager's copy is cleared, so the next ad needs a new request.
void Y4MediaGalleryViewControllerV3::playAd(const std::vector<std::uint8_t>& vast) {
    removePlayer();
    if (auto video = getCurrentVideoContainer())
        m_videoTitle->setText(video->videoTitle().value_or(""));
    // The pause between ads is counted from the start of an ad. With 60 seconds and an ad of 15,
    // ads stay blocked for 45 seconds after it ends.
    if (m_timeBetweenAds > 0)
        startTimerBetweedAds();
    makePlayer();
    m_mPlayer->setUsePercentageToEnableClick(true);
    m_mPlayer->setPercentageToEnableClick(m_percentageToEnableClick);
    // Set before the content is handed over, because vastReady reads it and may be called from
    // within updateContent.
    m_playingAd = true;
    // The local pointer keeps the player alive if updateContent fails at once and the error
    // handler removes it. The comparison further down then skips fullscreen for a player that is
    // no longer the current one.
    auto player = m_mPlayer;
    Y4VASTAdManager::sharedManager()->clearAdProviderResponse();
    player->updateContent(Y4VastSource(vast));
    if (m_forceAdFullscreen && m_mPlayer == player) {
        player->setFullscreen(true);
        if (player->controls())
            player->controls()->toggleFullscreenButton(false);
    }
}

// Plays the video at m_videoIndex with a new player. The loading flag holds off row taps until
// playback starts or an error clears it, and remembering the video lets canPlayAd keep an ad from
// following a paid one.
void Y4MediaGalleryViewControllerV3::playVideo() {
    auto video = getCurrentVideoContainer();
    if (!video)
        return;
    m_isVideoLoading = true;
    removePlayer();
    makePlayer();
    // The language chosen in an earlier video carries over to this one.
    video->setSelectedSubtitle(m_selectedSubtitle);
    m_mPlayer->setVideoContainer(video);
    m_previouslyPlayedVideo = video;
    m_videoTitle->setText(video->videoTitle().value_or(""));
    std::map<std::string, std::string> subtitles;
    if (video->subtitles().is_object())
        for (const auto& [language, source] : video->subtitles().items())
            if (source.is_string())
                subtitles[language] = source.get<std::string>();
    if (m_mPlayer->controls()) {
        if (subtitles.empty())
            m_mPlayer->controls()->hideSubtitlesButton();
        else
            m_mPlayer->controls()->showSubtitlesButton();
    }
    m_mPlayer->setSubtitlesDict(std::move(subtitles));
    Y4MediaGoogleAnalytics::reportGAEventForVideoWithVideoContainer("video_screen", video);
    // Cleared before the file check, so that a refusal is handled as a video's error and not as an
    // ad's.
    m_playingAd = false;
    // A video none of whose files the player can play (a playable type with a URL) is refused now, as
    // the player refuses such an ad, instead of waiting for its load time-out.
    const auto& files = video->mediaFiles();
    // Each file is tested alone, so the URL and the playable type have to belong to the same file.
    // An empty list is refused as well.
    if (!std::any_of(files.begin(), files.end(), [](const Y4QXVASTMediaFile& f) {
            return f.url() && !f.url()->empty() && Y4VASTMediaFilePicker::hasPlayableMediaFile({f});
        })) {
        // The handler removes the player, so m_mPlayer is empty after this call and the method
        // must return.
        vastErrorError(*m_mPlayer, 4);
        return;
    }
    m_mPlayer->updateContentUsingMediaFilesImpressionsTrackingEvents(
        video->mediaFiles(), video->impressionUrls().value_or(std::vector<Y4QXVASTUrlWithId>{}),
        video->trackingEvents());
}

// A report from a player that has since been replaced is ignored. The order counts: the view is
// assigned before addPlayer uses it, and the end panel is raised again so that nothing the player
// adds covers it.
void Y4MediaGalleryViewControllerV3::vastReady(Y4VastMoviePlayer& player) {
    if (!m_mPlayer || m_mPlayer.get() != &player)
        return;
    player.setControlsHidden(m_playingAd);
    player.setIsPlayingAd(m_playingAd);
    player.setPlayerView(m_mplayerview);
    player.addPlayer();
    m_mplayerview->bringSubviewToFront(m_videoOverlayView);
    std::weak_ptr<Y4MediaGalleryViewControllerV3> weak = self();
    // Arranged on the next turn, outside the player's own call.
    pf::RunLoop::main().post([weak] {
        if (auto s = weak.lock())
            s->applyArrangement();
    });
    player.playVideoContent();
}

// Real playback ends the run of errors, so m_vastErrorCount counts failures in a row. An ad
// request still pending is dropped, because its answer would replace what has just started.
void Y4MediaGalleryViewControllerV3::vastVideoStartedPlaying() {
    Y4VASTAdManager::sharedManager()->cancelLoadingAds();
    m_vastErrorCount = 0;
    stopVideoPauseTimer();
    // A video clears the dimming. An ad sets it, unless the list is to stay usable, in which case
    // the layer is left as it was.
    if (!m_playingAd)
        m_overlayView->setHidden(true);
    else if (!m_enableVideosWhilePlayingAd)
        m_overlayView->setHidden(false);
    m_videoOverlayView->setHidden(true);
    m_activityIndicator->setHidden(true);
    m_activityIndicator->stopAnimating();
    if (m_mPlayer && m_mPlayer->screenTapButton())
        m_mPlayer->screenTapButton()->setEnabled(!m_playingAd);
    m_isVideoLoading = false;
}

// Shows the remaining seconds for ads only. The title is laid out each time, because the countdown
// may have just appeared on its strip or left it.
void Y4MediaGalleryViewControllerV3::vastTrackTimeToFinish(int seconds) {
    if (m_playingAd) {
        m_adCountdownLabel->setText(countdownText(seconds));
        m_adCountdownLabel->setHidden(false);
        m_gradientView->setHidden(false);
    } else {
        m_adCountdownLabel->setHidden(true);
        m_gradientView->setHidden(true);
    }
    layoutVideoTitle();
}

// Every event is reported, as an ad's or as the current video's, but only "complete" moves the
// queue. After an ad the held-back video starts; after a video the count rises and the end panel
// appears.
void Y4MediaGalleryViewControllerV3::vastTrackingEvent(const std::string& name) {
    if (m_playingAd)
        Y4MediaGoogleAnalytics::reportGAEventForAd(name);
    else
        Y4MediaGoogleAnalytics::reportGAEventForVideoWithVideoContainer(name, getCurrentVideoContainer());
    if (name != "complete")
        return;
    // An emptied text is enough for layoutVideoTitle to give the strip back to the title.
    m_adCountdownLabel->setText("");
    layoutVideoTitle();
    if (m_playingAd) {
        m_adFinishedPlaying = true;
        playVideo();
    } else {
        ++m_viewedVideos;
        pauseForReplay();
    }
}

// Stops on the finished video and offers a replay and the next one. The player is kept, since the
// replay needs it, but it is blocked so that it does not run on under the panel.
void Y4MediaGalleryViewControllerV3::pauseForReplay() {
    if (m_mPlayer) {
        if (m_mPlayer->avPlayer())
            m_mPlayer->avPlayer()->pause();
        m_mPlayer->setBlockVideoPlay(true);
        if (m_mPlayer->screenTapButton())
            m_mPlayer->screenTapButton()->setHidden(true);
        if (m_mPlayer->controls())
            m_mPlayer->controls()->toggleReplayButton(true);
        if (m_mPlayer->playImageView())
            m_mPlayer->playImageView()->setHidden(true);
    }
    m_videoPausedForReplay = true;
    m_videoOverlayView->setHidden(false);
    m_mplayerview->bringSubviewToFront(m_videoOverlayView);
    if (m_videoIndex == static_cast<int>(m_videoGalleryArray.size()))
        m_videoIndex = 0;
    auto current = getCurrentVideoContainer();
    if (!current)
        return;
    // A paid video shows its own title and starts no countdown to the next one here, so the panel
    // waits for the viewer.
    if (current->isPaidVideo()) {
        m_videoOverlayText->setText(current->videoTitle().value_or(""));
        m_videoOverlayText->setHidden(false);
        m_upNextText->setHidden(true);
        m_playNextButton->setHidden(true);
    } else {
        startVideoPauseTimer();
        // Wraps as goToCellIndex does, so the title announced is the one that will play: with 5
        // videos at index 4, (4 + 1) % 5 gives 0.
        const size_t next = (m_videoIndex + 1) % m_videoGalleryArray.size();
        m_videoOverlayText->setText(m_videoGalleryArray[next]->videoTitle().value_or(""));
        m_videoOverlayText->setHidden(false);
        m_upNextText->setHidden(false);
        m_playNextButton->setHidden(false);
    }
    // A promotion takes the place of the play-next button. For an unpaid video the pause timer set
    // above still moves the queue on.
    if (current->promoUrl() && !current->promoUrl()->empty()) {
        m_promoButton->setTitle(current->promoText().value_or(""));
        m_promoButton->setHidden(false);
        m_playNextButton->setHidden(true);
    }
    applyArrangement();
}

// Moves to the next video when the pause is over. The index is advanced before canPlayAd is asked,
// so the answer concerns the coming video, with the finished one as its predecessor.
void Y4MediaGalleryViewControllerV3::resumeVideoQueue() {
    ++m_videoIndex;
    m_videoPausedForReplay = false;
    m_promoButton->setHidden(true);
    m_playNextButton->setHidden(true);
    m_videoOverlayText->setHidden(true);
    m_upNextText->setHidden(true);
    if (m_mPlayer && m_mPlayer->controls())
        m_mPlayer->controls()->hideControls();
    stopVideoPauseTimer();
    goToCellIndex(m_videoIndex);
    if (canPlayAd())
        loadAd();
    else
        playVideo();
}

// Jumps to the chosen video, with an ad before it if one is due. Taps are ignored while something
// loads. The replay flag is cleared so that returning to the app does not start the pause timer,
// and the dimming stays until playback begins.
void Y4MediaGalleryViewControllerV3::rowTapped(int row) {
    if (m_isVideoLoading)
        return;
    if (m_mPlayer && m_mPlayer->networkCurrentlyReachable()) {
        m_videoPausedForReplay = false;
        removePlayer();
        if (!m_enableVideosWhilePlayingAd)
            m_overlayView->setHidden(false);
        m_promoButton->setHidden(true);
        m_playNextButton->setHidden(true);
        stopVideoPauseTimer();
        goToCellIndex(row);
        if (canPlayAd())
            loadAd();
        else
            playVideo();
        return;
    }
    showAlert(pf::LocalizedStrings::localizedString("No internet connection"));
}

// A browser still open loses its delegate first, so its closing is not taken for that of the new
// one.
void Y4MediaGalleryViewControllerV3::openBrowser(const std::string& url) {
    m_browserUrl = url;
    if (m_browser)
        m_browser->setDelegate(nullptr);
    m_browser = Y4QXBrowser::initWithDelegateWithFeatures(
        this, {"supportInlineMediaPlayback", "disableStatusBar", "scalePagesToFit"});
    m_browser->loadRequest(url);
}

void Y4MediaGalleryViewControllerV3::releaseQXBrowser(const std::shared_ptr<Y4QXBrowser>& browser) {
    browser->setDelegate(nullptr);
}

// Moving the pointer out leaves m_browser empty, so a second report from the same browser fails
// the test above and changes nothing.
void Y4MediaGalleryViewControllerV3::vandrelBrowserClosed(Y4QXBrowser& browser) {
    if (m_browser.get() != &browser)
        return;
    // Given up a second later: the browser is still unwinding its own call.
    auto closed = std::move(m_browser);
    pf::RunLoop::main().schedule(1.0, [closed] { releaseQXBrowser(closed); });
    vandrelBrowserClosed();
}

// The pause timer is stopped, or the queue would move on behind the open browser.
// vandrelBrowserClosed starts it again for unpaid videos.
void Y4MediaGalleryViewControllerV3::invokePromo() {
    auto current = getCurrentVideoContainer();
    Y4MediaGoogleAnalytics::reportGAEventForVideoWithVideoContainer("external_link", current);
    stopVideoPauseTimer();
    if (current && current->promoUrl())
        openBrowser(*current->promoUrl());
}

// Links are followed for ads only. A click counts as a finished ad even if the ad did not run to
// its end, so from then on canPlayAd goes by the timer and the count.
void Y4MediaGalleryViewControllerV3::vastOpenBrowseWithUrl(const std::optional<std::string>& url) {
    if (!m_playingAd)
        return;
    m_adFinishedPlaying = true;
    Y4MediaGoogleAnalytics::reportGAEventForAd("click");
    if (url)
        openBrowser(*url);
}

// After an ad's link the rest of the ad is dropped and the held-back video plays. After a
// promotion the finished video's panel is still there, and nothing needs rebuilding.
void Y4MediaGalleryViewControllerV3::vandrelBrowserClosed() {
    m_browserUrl.reset();
    if (auto current = getCurrentVideoContainer(); current && !current->isPaidVideo())
        startVideoPauseTimer();
    if (m_playingAd) {
        removePlayer();
        m_adCountdownLabel->setHidden(true);
        layoutVideoTitle();
        if (!y4qx::systemVersionBelow("7.0")) {
            playVideo();
            return;
        }
        // Older systems finish tearing the browser down on this turn; the video waits for the next.
        std::weak_ptr<Y4MediaGalleryViewControllerV3> weak = self();
        pf::RunLoop::main().post([weak] {
            if (auto s = weak.lock())
                s->playVideo();
        });
    }
}

// Kept in the controller as well as in the current video, because playVideo passes it on to the
// videos that follow.
void Y4MediaGalleryViewControllerV3::subtitlesChanged(const std::optional<std::string>& language) {
    m_selectedSubtitle = language;
    if (auto current = getCurrentVideoContainer())
        current->setSelectedSubtitle(language);
}

void Y4MediaGalleryViewControllerV3::willEnterFullscreen() {
    applyArrangement();
}

void Y4MediaGalleryViewControllerV3::willExitFullscreen() {
    applyArrangement();
}

// Removes the failed player and decides how to go on. A lost connection stops the queue behind an
// alert, a hung player (code 10) is skipped at once, and other errors continue after a delay until
// too many have come in a row.
void Y4MediaGalleryViewControllerV3::vastErrorError(Y4VastMoviePlayer&, int code) {
    if (code == 5) {
        showAlert(pf::LocalizedStrings::localizedString("No internet connection"));
        stopVideoPauseTimer();
        stopTimerBetweenAds();
        stopTimerBeforeFirstAd();
    }
    // The bounds match the name table: codes 1 to 11 map to entries 0 to 10, and any other code
    // goes unreported.
    if (code >= 1 && code <= 11)
        displayStatus(kErrorNames[code - 1]);
    const bool wasAd = m_playingAd;
    removePlayer();
    ++m_vastErrorCount;
    m_isVideoLoading = false;
    std::weak_ptr<Y4MediaGalleryViewControllerV3> weak = self();
    if (code == 10) {
        if (wasAd) {
            continueAfterError();
        } else {
            // A hung video is passed over without asking for an ad; goToCellIndex wraps if it was
            // the last.
            goToCellIndex(m_videoIndex + 1);
            playVideo();
        }
        return;
    }
    // The count was raised above, so the last failure that still continues is number
    // kMaxErrorsInARow. It starts again at 0 when something plays.
    if (code == 5 || m_vastErrorCount > kMaxErrorsInARow)
        return;
    m_continueTimer = pf::RunLoop::main().after(kErrorContinueDelay, [weak] {
        if (auto s = weak.lock()) {
            // The handle is cleared before the work, because continueAfterError can fail again and
            // set a new timer in it; clearing it afterwards would cancel that one.
            s->m_continueTimer.cancel();
            s->continueAfterError();
        }
    });
}

// m_playingAd still tells what failed. After an ad no other ad is tried and a video plays; after a
// video an ad may come next if one is due.
void Y4MediaGalleryViewControllerV3::continueAfterError() {
    m_continueTimer.cancel(); // a direct call supersedes the scheduled one
    if (m_closed)
        return;
    if (!m_playingAd && canPlayAd()) {
        loadAd();
        return;
    }
    // The first pass keeps the index, so the video behind a failed opening ad is still played.
    // Later passes step on: at index 0 the first failure plays 0, the second plays 1.
    if (!m_firstVideoPlayed)
        m_firstVideoPlayed = true;
    else
        ++m_videoIndex;
    goToCellIndex(m_videoIndex);
    playVideo();
}

void Y4MediaGalleryViewControllerV3::displayStatus(const std::string& status) {
    if (status.rfind("VASTError", 0) == 0)
        Y4MediaGoogleAnalytics::reportGAErrorForVGErrorType(status, "VAST");
}

// The tag is set for whatever message is passed, and alertViewDidDismissWithButtonIndex closes the
// gallery on that tag. A message that should leave the gallery open therefore needs another tag.
void Y4MediaGalleryViewControllerV3::showAlert(const std::string& message) {
    auto me = self();
    auto alert = pf::AlertView::make(
        "", message, std::shared_ptr<pf::AlertViewDelegate>(me, static_cast<pf::AlertViewDelegate*>(this)),
        {pf::LocalizedStrings::localizedString("OK")});
    alert->setTag(kNoInternetAlertTag);
    alert->show();
}

void Y4MediaGalleryViewControllerV3::alertViewDidDismissWithButtonIndex(pf::AlertView& alert, int) {
    if (alert.tag() == kNoInternetAlertTag)
        closeGallery();
}

// ---- Timers ------------------------------------------------------------------------------------

void Y4MediaGalleryViewControllerV3::startVideoPauseTimer() {
    stopVideoPauseTimer();
    std::weak_ptr<Y4MediaGalleryViewControllerV3> weak = self();
    m_videoPauseTimer = pf::RunLoop::main().after(m_videoPauseTime, [weak] {
        if (auto s = weak.lock()) {
            s->m_videoPauseTimer.cancel();
            s->resumeVideoQueue();
        }
    });
}

void Y4MediaGalleryViewControllerV3::stopVideoPauseTimer() {
    m_videoPauseTimer.cancel();
}

// The block is raised together with the timer and lifted by adBlockTimerEnded.
void Y4MediaGalleryViewControllerV3::startTimerBetweedAds() {
    stopTimerBetweenAds();
    m_timerBlocksAd = true;
    std::weak_ptr<Y4MediaGalleryViewControllerV3> weak = self();
    m_timerBetweenAds = pf::RunLoop::main().after(m_timeBetweenAds, [weak] {
        if (auto s = weak.lock()) {
            s->m_timerBetweenAds.cancel();
            s->adBlockTimerEnded();
        }
    });
}

// Cancels the timer but leaves m_timerBlocksAd as it is; a caller that wants ads allowed again has
// to clear the flag too.
void Y4MediaGalleryViewControllerV3::stopTimerBetweenAds() {
    m_timerBetweenAds.cancel();
}

// Shares m_timerBlocksAd with the timer between ads, so the flag does not tell which of the two
// raised it.
void Y4MediaGalleryViewControllerV3::startTimerBeforeFirstAd() {
    stopTimerBeforeFirstAd();
    m_timerBlocksAd = true;
    auto weak = std::weak_ptr<Y4MediaGalleryViewControllerV3>(self());
    m_timerBeforeFirstAd = pf::RunLoop::main().after(m_timeBeforeFirstAd, [weak] {
        if (auto s = weak.lock()) {
            s->m_timerBeforeFirstAd.cancel();
            s->adBlockTimerEnded();
        }
    });
}

void Y4MediaGalleryViewControllerV3::stopTimerBeforeFirstAd() {
    m_timerBeforeFirstAd.cancel();
}

// If both timers are pending, the first to fire cancels the other and lifts the block for both.
void Y4MediaGalleryViewControllerV3::adBlockTimerEnded() {
    stopTimerBetweenAds();
    stopTimerBeforeFirstAd();
    m_timerBlocksAd = false;
}

// Covers the retry after an error as well, which would otherwise start a video after closing.
void Y4MediaGalleryViewControllerV3::stopAllTimers() {
    stopVideoPauseTimer();
    stopTimerBetweenAds();
    stopTimerBeforeFirstAd();
    m_continueTimer.cancel();
}

// Without this the queue could move on while nobody is watching.
void Y4MediaGalleryViewControllerV3::applicationDidEnterBackground() {
    if (m_videoPausedForReplay)
        stopVideoPauseTimer();
}

// The wait begins again at its full length and does not resume with what was left of it.
void Y4MediaGalleryViewControllerV3::applicationDidBecomeActive() {
    if (m_videoPausedForReplay)
        startVideoPauseTimer();
}
