/*
 * Shows one shared video as a table row whose right side switches between the details, the vote
 * and report buttons, and a promotion question. The cell is built once and then refilled through
 * populateCellWithMedia for other videos; labels and buttons are made on first use and afterwards
 * only taken off and put back. Votes and reports go to MyMediaList, partly announced by
 * notifications as well. Thumbnails come from a folder of files named after their URL, or from a
 * download that may end when the cell already shows another video. m_mediaInfo must be set before
 * the details or the promotion are drawn.
 */
#include "Classes/Sharing/Media/MediaInfoTableViewCell.h"

#include <cstdio>
#include <filesystem>
#include <typeinfo>

#include "Classes/Sharing/Media/MediaButton.h"
#include "Classes/Sharing/Media/MediaList.h"
#include "Classes/Sharing/Media/MyMediaList.h"
#include "Platform/Core/Date.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Services/Crypto.h"
#include "Platform/UI/Application.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace {
const pf::Color kMediaInfoTableViewCellGrey = pf::Color::rgb(128, 128, 128);

// Parts are made lazily and re-shown on each refresh, so a null child is skipped and one already
// in place is left alone.
void addIfMissing(pf::View& parent, const std::shared_ptr<pf::View>& child) {
    if (child && child->superview().get() != &parent)
        parent.addSubview(child);
}

void removeIfShown(const std::shared_ptr<pf::View>& v) {
    if (v)
        v->removeFromSuperview();
}
} // namespace

MediaInfoTableViewCell::MediaInfoTableViewCell(pf::TableViewCellStyle style, std::string reuseIdentifier)
    : pf::TableViewCell(style, std::move(reuseIdentifier)) {}

std::shared_ptr<MediaInfoTableViewCell> MediaInfoTableViewCell::initWithStyleReuseIdentifierMediaInfo(
    pf::TableViewCellStyle style, const std::string& reuseIdentifier, const std::shared_ptr<MediaInfo>& media) {
    // build runs after make, not in the constructor, because getIconImage calls shared_from_this,
    // which needs a shared owner to exist already.
    auto cell = pf::View::make<MediaInfoTableViewCell>(style, reuseIdentifier);
    cell->build(media);
    return cell;
}

// The observer listens only for this one video object, so it has to be set again whenever
// m_mediaInfo changes.
void MediaInfoTableViewCell::observe(const std::shared_ptr<MediaInfo>& media) {
    m_mediaObserver = pf::NotificationCenter::defaultCenter().observe(
        MyMediaList::kMediaThumbedNotification, media.get(), [this](const pf::Notification&) { updateCell(); });
}

void MediaInfoTableViewCell::build(const std::shared_ptr<MediaInfo>& media) {
    observe(media);
    m_isIpad = pf::Device::isPad();
    m_mediaInfo = media;
    m_thumbSize = m_isIpad ? 300 : 100;
    const double ts = m_thumbSize;
    m_selectedBackView = pf::View::make<pf::View>(bounds());
    m_selectedBackView->setBackgroundColor(pf::Color{0.855, 0.917, 0.957, 1});
    m_selectedBackView->setHidden(true);
    addSubview(m_selectedBackView);
    m_activity = pf::View::make<pf::ActivityIndicatorView>(pf::ActivityIndicatorStyle::WhiteLarge);
    m_activity->setColor(pf::Color::rgb(0, 0, 0));
    // Centres the 37-point spinner on the thumbnail and cuts to whole points: for a size of 100,
    // 10 + 50 - 18.5 = 41.5 becomes 41; for 300 it is 141.
    m_activity->setFrame(pf::Rect{static_cast<double>(static_cast<int>(10 + ts / 2 - 18.5)),
                                  static_cast<double>(static_cast<int>(10 + ts / 2 - 18.5)), 37, 37});
    m_imgView = pf::View::make<pf::ImageView>(pf::Rect{10, 10, ts, ts});
    m_imgView->setContentMode(pf::ContentMode::ScaleAspectFill);
    m_imgView->setClipsToBounds(true);
    // Needs both m_activity and m_imgView, so it comes after they are made. It may add the spinner
    // to the cell, which then lies below the image view added next.
    getIconImage(media);
    addSubview(m_imgView);
    showAdditionalInfo(true);
    sendAsyncImpressionRequest(*media);
}

void MediaInfoTableViewCell::populateCellWithMedia(const std::shared_ptr<MediaInfo>& media) {
    // Comes first because, with a promotion up, it puts the vote buttons back; removeButtons at
    // the end takes them off again and draws the new video's details.
    hidePromoAlert();
    // A press on the report button that began on the old video must not run on and report the new
    // one.
    flagTouchCancel();
    m_mediaInfo = media;
    observe(media);
    // The new picture may arrive much later or not at all, so the old video's picture is cleared
    // at once.
    m_imgView->setImage(nullptr);
    addIfMissing(*this, m_imgView);
    getIconImage(media);
    sendAsyncImpressionRequest(*media);
    // The details are the new video's at once, not only after the next selection change.
    removeButtons();
}

void MediaInfoTableViewCell::layoutSubviews() {
    pf::TableViewCell::layoutSubviews();
    // The background was sized to the bounds at build time and has to follow later size changes.
    // The test covers a layout that happens before build has made it.
    if (m_selectedBackView)
        m_selectedBackView->setFrame(bounds());
}

void MediaInfoTableViewCell::setSelected(bool selected, bool animated) {
    pf::TableViewCell::setSelected(selected, animated);
    // Selecting does not bring up the buttons by itself; that takes a call of showButtons(), which
    // in turn refuses an unselected cell.
    if (!selected) {
        removeButtons();
        hidePromoAlert();
    }
}

void MediaInfoTableViewCell::showButtons() {
    if (!isSelected())
        return;
    showButtons(true);
    showAdditionalInfo(false);
    // A promotion needs both its link and its text. When it has them, it replaces the buttons just
    // shown, and they return once it is answered.
    if (!m_mediaInfo->promoUrl.empty() && !m_mediaInfo->promoText.empty())
        showPromoAlertWithText(m_mediaInfo->promoText);
}

void MediaInfoTableViewCell::removeButtons() {
    showButtons(false);
    showAdditionalInfo(true);
}

std::shared_ptr<pf::Button> MediaInfoTableViewCell::imageButton(const std::string& ipadImage,
                                                                const std::string& phoneImage, pf::Point origin,
                                                                const std::string& fallbackTitle) {
    auto image = pf::Image::named(m_isIpad ? ipadImage : phoneImage);
    // Without its picture the button shows its name in a size a finger can hit.
    const pf::Size size = image ? image->size() : (m_isIpad ? pf::Size{110, 60} : pf::Size{50, 28});
    auto b = pf::Button::custom(pf::Rect{origin.x, origin.y, size.width, size.height});
    if (image) {
        b->setImage(image);
    } else {
        b->setTitle(fallbackTitle);
        b->setTitleColor(pf::Color::rgb(30, 90, 160));
    }
    return b;
}

void MediaInfoTableViewCell::showButtons(bool show) {
    if (!show) {
        removeIfShown(m_like);
        removeIfShown(m_unlike);
        removeIfShown(m_flag);
        return;
    }
    const double ts = m_thumbSize;
    // The three buttons are made together, so m_like stands for all of them. Each is placed from
    // the frame of the one before: on a phone without pictures (50 wide), Up starts at 121, Down
    // at 171 and Report at 171 + 50 + 8 = 229.
    if (!m_like) {
        m_like = imageButton("thumbs-up-buttonIpad.png", "thumbs-up-button.png",
                             m_isIpad ? pf::Point{ts + 55, 125} : pf::Point{ts + 21, 50}, pf::localizedString("Up"));
        m_like->setTag(kTagLike);
        m_actions += m_like->addAction(pf::ControlEvent::TouchUpInside, [this] { touchClose(*m_like); });
        const auto lf = m_like->frame();
        m_unlike = imageButton("thumbs-down-buttonIpad.png", "thumbs-down-button.png",
                               pf::Point{lf.x() + lf.width(), lf.y()}, pf::localizedString("Down"));
        m_unlike->setTag(kTagUnlike);
        m_actions += m_unlike->addAction(pf::ControlEvent::TouchUpInside, [this] { touchClose(*m_unlike); });
        const auto uf = m_unlike->frame();
        m_flag =
            imageButton("report-buttonIpad.png", "report-button.png",
                        pf::Point{uf.x() + uf.width() + 8, m_isIpad ? 109.0 : 42.0}, pf::localizedString("Report"));
        m_flag->setTag(kTagFlag);
        m_actions += m_flag->addAction(pf::ControlEvent::TouchDown, [this] { flagTouchDown(); });
        m_actions += m_flag->addAction(pf::ControlEvent::TouchUpInside, [this] { flagTouchUp(); });
        // Sliding off the button or losing the touch ends the hold without a hint or a question.
        m_actions += m_flag->addAction(pf::ControlEvent::TouchUpOutside | pf::ControlEvent::TouchDragOutside |
                                           pf::ControlEvent::TouchCancel,
                                       [this] { flagTouchCancel(); });
    }
    addIfMissing(*this, m_like);
    addIfMissing(*this, m_unlike);
    addIfMissing(*this, m_flag);
}

std::shared_ptr<pf::Label> MediaInfoTableViewCell::label(std::shared_ptr<pf::Label>& slot, pf::Rect ipad,
                                                         pf::Rect phone, bool bold, double ipadSize, double phoneSize) {
    // Frame and font count only at the first call for a slot; later calls put the same label back
    // and ignore those arguments.
    if (!slot) {
        slot = pf::View::make<pf::Label>(pick(ipad, phone));
        const double size = m_isIpad ? ipadSize : phoneSize;
        slot->setFont(bold ? pf::Font::boldSystemFont(size) : pf::Font::systemFont(size));
        slot->setBackgroundColor(pf::Color{0, 0, 0, 0});
    }
    addIfMissing(*this, slot);
    return slot;
}

void MediaInfoTableViewCell::showAdditionalInfo(bool show) {
    const double ts = m_thumbSize;
    if (!show) {
        // The title is not in this list, so it stays visible beside the buttons; the promotion
        // hides it separately.
        for (auto* v : {&m_mediaInfoDescription, &m_author, &m_duration, &m_views, &m_ratio})
            removeIfShown(*v);
        removeIfShown(m_likeView);
        return;
    }
    const MediaInfo& v = *m_mediaInfo;
    auto title = label(m_title, {ts + 20, 5, 438, 80}, {ts + 20, 5, 200, 40}, true, 30, 15);
    title->setNumberOfLines(2);
    title->setText(v.title);
    auto description = label(m_mediaInfoDescription, {ts + 20, 80, 438, 80}, {ts + 20, 40, 190, 40}, false, 24, 12);
    description->setNumberOfLines(3);
    description->setText(v.description);

    int ups = v.thumbsUp, downs = v.thumbsDown;
    // The user's own vote, kept in the local report, is added to the counts that came with the
    // video.
    if (auto row = MyMediaList::sharedMyMediaList()->mediaReport()->rowFor(v.videoId)) {
        ups += row->thumbUp() ? 1 : 0;
        downs += row->thumbDown() ? 1 : 0;
    }
    // Without votes there is no ratio to show, and the division below would be by zero. The views
    // must be removed, not just skipped, as a refilled cell may still hold the last video's.
    if (ups + downs < 1) {
        removeIfShown(m_ratio);
        removeIfShown(m_likeView);
    } else {
        if (!m_likeView) {
            m_likeView = pf::View::make<pf::ImageView>(pick({ts + 20, 202, 39, 31}, {ts + 20, 75, 19, 17}));
            m_likeView->setImage(pf::Image::named(m_isIpad ? "mini-thumbIpad.png" : "mini-thumb.png"));
        }
        addIfMissing(*this, m_likeView);
        auto ratio = label(m_ratio, {ts + 65, 200, 224, 40}, {ts + 45, 75, 90, 20}, true, 24, 12);
        ratio->setTextColor(pf::Color{0, 0.58, 0, 1});
        const float share = static_cast<float>(ups) / static_cast<float>(ups + downs);
        // The share is cut, not rounded: 2 up and 1 down give 0.667 and show as 66%.
        ratio->setText(std::to_string(static_cast<int>(share * 100.0f)) + "%");
    }
    if (v.viewCount < 1) {
        removeIfShown(m_views);
    } else {
        auto views = label(m_views, {ts + 234, 200, 224, 40}, {ts + 120, 75, 90, 20}, false, 24, 12);
        views->setTextAlignment(pf::TextAlignment::Right);
        views->setTextColor(kMediaInfoTableViewCellGrey);
        views->setAdjustsFontSizeToFitWidth(true);
        views->setText(viewCountString(v.viewCount));
    }
    auto author = label(m_author, {ts + 20, 240, 224, 40}, {ts + 20, 95, 100, 20}, true, 24, 12);
    author->setTextColor(kMediaInfoTableViewCellGrey);
    author->setText(v.author);
    if (v.duration < 1) {
        removeIfShown(m_duration);
    } else {
        auto duration = label(m_duration, {ts + 234, 240, 224, 40}, {ts + 120, 95, 90, 20}, false, 24, 12);
        duration->setTextAlignment(pf::TextAlignment::Right);
        duration->setTextColor(kMediaInfoTableViewCellGrey);
        duration->setText(durationString(v.duration));
    }
}

void MediaInfoTableViewCell::touchClose(const pf::Button& button) {
    flagTouchCancel();
    // Holds the video through the whole method, since an observer of the notification may give the
    // cell another one before the vote is recorded.
    auto media = m_mediaInfo;
    if (button.tag() == kTagUnlike)
        pf::NotificationCenter::defaultCenter().post(kThumbedDownNotification, nullptr, {{"videoId", media->videoId}});
    // The vote is recorded before the details are redrawn below, because showAdditionalInfo reads
    // it from the report to work out the ratio.
    MyMediaList::sharedMyMediaList()->updateMediaThumbUpThumbDownFlag(media, button.tag() == kTagLike,
                                                                      button.tag() == kTagUnlike, false);
    showButtons(false);
    showAdditionalInfo(true);
}

void MediaInfoTableViewCell::flagTouchDown() {
    m_flagBtnTouchStart = pf::Date::now().secondsSinceReference;
    // The question appears as soon as the hold time is reached, while the finger is still down.
    // The start time is kept so that flagTouchUp can tell a short tap from a finished hold.
    m_flagTimer = pf::RunLoop::main().after(kFlagHoldSeconds, [this] {
        m_flagTimer.cancel();
        flagItem();
    });
}

void MediaInfoTableViewCell::flagTouchUp() {
    // Stopped before the time is compared, so a released button can no longer open the question. A
    // short tap then gets the hint; after a full hold the question is already open and nothing
    // more is shown.
    flagTouchCancel();
    if (pf::Date::now().secondsSinceReference - m_flagBtnTouchStart < kFlagHoldSeconds) {
        auto alert = pf::AlertView::make(
            "", pf::localizedString("Hold the button for 3 seconds to report this video as inappropriate."),
            std::static_pointer_cast<MediaInfoTableViewCell>(shared_from_this()), {pf::localizedString("OK")});
        alert->setTag(kTagHoldHint);
        alert->show();
    }
}

void MediaInfoTableViewCell::flagTouchCancel() {
    m_flagTimer.cancel();
}

void MediaInfoTableViewCell::flagItem() {
    // Left without a tag, which is how the dismissal handler tells this question from the hint.
    pf::AlertView::make("", pf::localizedString("Do you want to report this video as inappropriate?"),
                        std::static_pointer_cast<MediaInfoTableViewCell>(shared_from_this()),
                        {pf::localizedString("NO"), pf::localizedString("YES")})
        ->show();
}

void MediaInfoTableViewCell::alertViewDidDismissWithButtonIndex(pf::AlertView& alert, int buttonIndex) {
    // Buttons count from 0, so NO is 0 and YES is 1. The hint's tag, NO and a negative index all
    // end here, and only YES reports.
    if (alert.tag() == kTagHoldHint || buttonIndex <= 0)
        return;
    // Kept in a local for the same reason as in touchClose: the video must be the same in the
    // notification and in the recorded report.
    auto media = m_mediaInfo;
    showButtons(false);
    showAdditionalInfo(true);
    pf::NotificationCenter::defaultCenter().post(kFlaggedNotification, nullptr, {{"videoId", media->videoId}});
    MyMediaList::sharedMyMediaList()->updateMediaThumbUpThumbDownFlag(media, false, false, true);
}

void MediaInfoTableViewCell::showPromoAlertWithText(const std::string& text) {
    m_isPromoShown = true;
    // The promotion uses the same area as the details and the buttons, so both are cleared first.
    showAdditionalInfo(false);
    showButtons(false);
    const double ts = m_thumbSize;
    // One test covers both buttons. On a phone they start at 120 and 220, so with the 90-wide size
    // used without a picture, 10 points lie between them.
    if (!m_btnPromoNo) {
        m_btnPromoNo =
            MediaButton::customMediaButtonAtPosition(m_isIpad ? pf::Point{ts + 45, 200} : pf::Point{ts + 20, 70});
        m_btnPromoNo->setTitle(pf::localizedString("NO"));
        m_btnPromoNo->titleLabel()->setFont(pf::Font::systemFont(m_isIpad ? 30 : 18));
        m_actions += m_btnPromoNo->addAction(pf::ControlEvent::TouchUpInside, [this] { hidePromoAlert(); });
        m_btnPromoYes =
            MediaButton::customMediaButtonAtPosition(m_isIpad ? pf::Point{ts + 245, 200} : pf::Point{ts + 120, 70});
        m_btnPromoYes->setTitle(pf::localizedString("YES"));
        m_btnPromoYes->titleLabel()->setFont(pf::Font::boldSystemFont(m_isIpad ? 30 : 18));
        m_actions += m_btnPromoYes->addAction(pf::ControlEvent::TouchUpInside, [this] { openURL(); });
    }
    auto promo = label(m_promoText, {ts + 35, 0, 410, 200}, {ts + 15, 0, 195, 70}, true, 30, 16);
    promo->setTextAlignment(pf::TextAlignment::Center);
    promo->setNumberOfLines(m_isIpad ? 4 : 3);
    promo->setAdjustsFontSizeToFitWidth(true);
    promo->setText(text);
    addIfMissing(*this, m_btnPromoNo);
    addIfMissing(*this, m_btnPromoYes);
    // Hidden rather than removed, because showAdditionalInfo(false) leaves the title in place;
    // hidePromoAlert makes it visible again.
    if (m_title)
        m_title->setHidden(true);
}

void MediaInfoTableViewCell::hidePromoAlert() {
    removeIfShown(m_btnPromoYes);
    removeIfShown(m_btnPromoNo);
    removeIfShown(m_promoText);
    if (m_title)
        m_title->setHidden(false);
    // Only a cell whose promotion was up goes back to the vote buttons. populateCellWithMedia also
    // calls this on plain cells, which must not gain buttons here.
    if (m_isPromoShown) {
        showAdditionalInfo(false);
        showButtons(true);
    }
    m_isPromoShown = false;
}

void MediaInfoTableViewCell::openURL() {
    if (!m_mediaInfo->promoUrl.empty())
        pf::Application::shared().openURL(m_mediaInfo->promoUrl);
    // YES ends the same way as NO, so the user can still vote after the link was opened.
    hidePromoAlert();
}

std::string MediaInfoTableViewCell::iconStorePath() {
    return Y4Utils::cachesPath(kThumbFolder);
}

// The same URL gives the same 40 hex digits each time, so cells showing the same picture share one
// file.
std::string MediaInfoTableViewCell::getKeyFromUrl(const std::string& url) {
    // A name made of the URL's own characters could collide or reach outside the folder; a digest
    // cannot.
    return pf::crypto::hexString(pf::crypto::sha1(url));
}

std::string MediaInfoTableViewCell::getIconStringPath(const std::string& key) {
    return pf::joinName(iconStorePath(), key).value_or("");
}

std::string MediaInfoTableViewCell::getIconPath(const Y4AsyncHttpRequest& request) {
    return getIconStringPath(getKeyFromUrl(request.urlStr()));
}

// A stored picture is returned directly and the callback is never called. Otherwise the result is
// null, and the callback, if there is one, gets the finished request later; without a callback
// nothing is downloaded.
std::shared_ptr<pf::Image> MediaInfoTableViewCell::getImageCallback(const MediaInfo& media,
                                                                    std::function<void(Y4AsyncHttpRequest&)> callback) {
    const std::string path = getIconStringPath(getKeyFromUrl(media.thumbnailUrl));
    if (pf::fileExists(path))
        return pf::Image::fromFile(path, 1.0);
    std::error_code ec;
    std::filesystem::create_directory(iconStorePath(), ec); // the caches folder itself exists
    if (!callback)
        return nullptr;
    auto request = Y4AsyncHttpRequest::initWithStringURL(media.thumbnailUrl);
    // The video's id travels with the request, so that a failure can be reported for the right
    // video even after the cell has been refilled.
    request->setRequestIdStr(media.videoId);
    request->setCallbackSelector(std::move(callback));
    request->sendRequest();
    return nullptr;
}

void MediaInfoTableViewCell::getIconImage(const std::shared_ptr<MediaInfo>& media) {
    // The download can outlive the cell, so the callback holds it weakly and does not keep a
    // discarded row alive.
    std::weak_ptr<pf::View> weak = shared_from_this();
    auto image = getImageCallback(*media, [weak](Y4AsyncHttpRequest& request) {
        if (auto me = std::static_pointer_cast<MediaInfoTableViewCell>(weak.lock()))
            me->iconLoadCallback(request);
        else
            saveIcon(request); // the row went, the picture is still worth keeping
    });
    if (image) {
        m_activity->stopAnimating();
        m_activity->removeFromSuperview();
        m_imgView->setImage(image);
    } else {
        addIfMissing(*this, m_activity);
        m_activity->startAnimating();
    }
}

void MediaInfoTableViewCell::iconLoadCallback(Y4AsyncHttpRequest& request) {
    // Saving comes first because the picture shown below is read back from the file just written.
    saveIcon(request);
    if (request.isHTTPSuccess()) {
        // The cell may have been refilled during the download. A late picture is then stored for
        // later use but not shown over the other video.
        if (m_mediaInfo && request.urlStr() == m_mediaInfo->thumbnailUrl) {
            m_activity->stopAnimating();
            m_imgView->setImage(pf::Image::fromFile(getIconPath(request), 1.0));
        }
    } else if (request.httpStatus() == 404) {
        pf::NotificationCenter::defaultCenter().post(kUnaccessibleNotification, nullptr,
                                                     {{"videoId", request.requestIdStr()}});
    }
}

void MediaInfoTableViewCell::saveIcon(Y4AsyncHttpRequest& request) {
    // A failed answer is not stored, as getImageCallback would take the file for the picture and
    // not ask the server again.
    if (!request.isHTTPSuccess() || !request.receivedData())
        return;
    const auto& data = *request.receivedData();
    // The atomic write keeps getImageCallback from finding a half-written picture.
    pf::writeFileAtomically(getIconPath(request), std::string(data.begin(), data.end()));
}

void MediaInfoTableViewCell::sendAsyncImpressionRequest(const MediaInfo& media) {
    // Refilling cells while scrolling would request the same impression repeatedly, so the URL
    // must first be accepted by the shared list of sent ones. An empty URL is turned away before
    // it reaches that list.
    if (media.impressUrl.empty() || !MediaList::sharedMediaList().addSentVideoImpressUrl(media.impressUrl))
        return;
    auto request = Y4AsyncHttpRequest::initWithStringURL(media.impressUrl);
    request->setCallbackSelector(&MediaInfoTableViewCell::callbackAsyncImpressionRequest);
    request->sendRequest();
}

// Unlike impressions, clicks are not checked against a list: each call with a click URL sends a
// request.
void MediaInfoTableViewCell::sendAsyncClickRequest(const MediaInfo& media) {
    if (media.clickUrl.empty())
        return;
    auto request = Y4AsyncHttpRequest::initWithStringURL(media.clickUrl);
    request->setCallbackSelector(&MediaInfoTableViewCell::callbackAsyncClickRequest);
    request->sendRequest();
}

// The tracking servers' answers change nothing on the cell, so both are dropped.
void MediaInfoTableViewCell::callbackAsyncImpressionRequest(Y4AsyncHttpRequest& /*request*/) {}

void MediaInfoTableViewCell::callbackAsyncClickRequest(Y4AsyncHttpRequest& /*request*/) {}

// 59 gives "00:59", 75 gives "01:15" and 3725 gives "01:02:05"; the hours appear only from 3600
// seconds on.
std::string MediaInfoTableViewCell::durationString(int s) {
    char buf[32];
    if (s < 60)
        std::snprintf(buf, sizeof buf, "00:%02d", s);
    else if (s < 3600)
        std::snprintf(buf, sizeof buf, "%02d:%02d", s / 60, s % 60);
    else
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
    return buf;
}

std::string MediaInfoTableViewCell::viewCountString(int count) {
    std::string text = pf::localizedString("%@ views");
    const auto at = text.find("%@");
    const std::string number = pf::Locale::decimalString(count);
    // The number goes where the translation puts its placeholder, since word order differs between
    // languages; a translation without one falls back to the English form.
    return at == std::string::npos ? number + " views" : text.replace(at, 2, number);
}

std::shared_ptr<pf::Button> MediaInfoTableViewCell::findButtonInView(const std::shared_ptr<pf::View>& view) {
    if (!view)
        return nullptr;
    // Matches the exact class only. An object of a class derived from pf::Button is not returned,
    // but its subviews are still searched, depth first, and the first match wins.
    if (typeid(*view) == typeid(pf::Button))
        return std::static_pointer_cast<pf::Button>(view);
    for (const auto& subview : view->subviews())
        if (auto button = findButtonInView(subview))
            return button;
    return nullptr;
}

bool MediaInfoTableViewCell::isIphoneAppOnIpad() {
    // True only when the device test says phone while the apps grid's own test says iPad.
    return !pf::Device::isPad() && Y4AppsGrid::isIPad();
}
