#pragma once
// One row of the shared-video list: a square thumbnail and the video's details; when selected, the
// rate-up, rate-down and report buttons (a report needs the button held 3 seconds and a yes), or the
// video's promotion with YES and NO. It also keeps the thumbnail cache ("YoutubeThumbPreview" in
// Caches, one file per thumbnail URL named by the URL's SHA-1), drops videos whose thumbnail is gone
// (404) and requests each impression URL once per opening of the list. Owned by its table; main
// thread.
#include <memory>
#include <string>

#include "Classes/Sharing/Media/MediaInfo.h"
#include "Platform/Core/Subscription.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TableView.h"

class Y4AsyncHttpRequest;
namespace pf {
class Timer;
}

class MediaInfoTableViewCell : public pf::TableViewCell, public pf::AlertViewDelegate {
public:
    static constexpr const char* kThumbFolder = "YoutubeThumbPreview";
    static constexpr const char* kThumbedDownNotification = "mediaThumbedDown";
    static constexpr const char* kFlaggedNotification = "mediaFlaggedAdInapropriate";
    static constexpr const char* kUnaccessibleNotification = "mediaUnaccesible";
    static constexpr int kTagLike = 1, kTagUnlike = 2, kTagFlag = 5, kTagHoldHint = 10;
    static constexpr double kFlagHoldSeconds = 3.0;

    static std::shared_ptr<MediaInfoTableViewCell>
    initWithStyleReuseIdentifierMediaInfo(pf::TableViewCellStyle style, const std::string& reuseIdentifier,
                                          const std::shared_ptr<MediaInfo>& media);

    void populateCellWithMedia(const std::shared_ptr<MediaInfo>& media);
    void setSelected(bool selected, bool animated = false) override;
    void layoutSubviews() override;
    void showButtons();
    void removeButtons();
    void updateCell() { removeButtons(); }
    void showButtons(bool show);
    void showAdditionalInfo(bool show);

    void touchClose(const pf::Button& button);
    void flagTouchDown();
    void flagTouchUp();
    void flagTouchCancel();
    void flagItem();
    void alertViewDidDismissWithButtonIndex(pf::AlertView& alert, int buttonIndex) override;
    void showPromoAlertWithText(const std::string& text);
    void hidePromoAlert();
    void openURL();

    static std::string iconStorePath();
    static std::string getKeyFromUrl(const std::string& url);
    // The cached thumbnail, or nothing; with a callback a missing one is downloaded and handed to it.
    static std::shared_ptr<pf::Image> getImageCallback(const MediaInfo& media,
                                                       std::function<void(Y4AsyncHttpRequest&)> callback = nullptr);
    void getIconImage(const std::shared_ptr<MediaInfo>& media);
    void iconLoadCallback(Y4AsyncHttpRequest& request);
    static void saveIcon(Y4AsyncHttpRequest& request);
    static std::string getIconPath(const Y4AsyncHttpRequest& request);
    static std::string getIconStringPath(const std::string& key);
    void sendAsyncImpressionRequest(const MediaInfo& media);
    void sendAsyncClickRequest(const MediaInfo& media);
    // Class operations: the request may outlive the cell that sent it.
    static void callbackAsyncImpressionRequest(Y4AsyncHttpRequest& request);
    static void callbackAsyncClickRequest(Y4AsyncHttpRequest& request);

    static std::string durationString(int seconds);
    static std::string viewCountString(int count);
    // The view itself when it is a plain platform button (not a kind of one), else the first such
    // button below it, depth first; none without one.
    static std::shared_ptr<pf::Button> findButtonInView(const std::shared_ptr<pf::View>& view);
    // A phone build on a pad: no tablet idiom while the device's model is a pad.
    static bool isIphoneAppOnIpad();

    const std::shared_ptr<MediaInfo>& mediaInfo() const { return m_mediaInfo; }
    const std::shared_ptr<pf::ImageView>& imgView() const { return m_imgView; }
    const std::shared_ptr<pf::ActivityIndicatorView>& activity() const { return m_activity; }
    const std::shared_ptr<pf::View>& selectedBackView() const { return m_selectedBackView; }
    const std::shared_ptr<pf::Label>& titleLabel() const { return m_title; }
    const std::shared_ptr<pf::Label>& ratioLabel() const { return m_ratio; }
    const std::shared_ptr<pf::Label>& viewsLabel() const { return m_views; }
    const std::shared_ptr<pf::Label>& durationLabel() const { return m_duration; }
    const std::shared_ptr<pf::Label>& promoTextLabel() const { return m_promoText; }
    const std::shared_ptr<pf::Button>& likeButton() const { return m_like; }
    const std::shared_ptr<pf::Button>& unlikeButton() const { return m_unlike; }
    const std::shared_ptr<pf::Button>& flagButton() const { return m_flag; }
    const std::shared_ptr<pf::Button>& promoYesButton() const { return m_btnPromoYes; }
    const std::shared_ptr<pf::Button>& promoNoButton() const { return m_btnPromoNo; }
    bool isPromoShown() const { return m_isPromoShown; }

private:
    void build(const std::shared_ptr<MediaInfo>& media);
    void observe(const std::shared_ptr<MediaInfo>& media);
    std::shared_ptr<pf::Label> label(std::shared_ptr<pf::Label>& slot, pf::Rect ipad, pf::Rect phone, bool bold,
                                     double ipadSize, double phoneSize);
    std::shared_ptr<pf::Button> imageButton(const std::string& ipadImage, const std::string& phoneImage,
                                            pf::Point origin, const std::string& fallbackTitle);
    pf::Rect pick(pf::Rect ipad, pf::Rect phone) const { return m_isIpad ? ipad : phone; }

    std::shared_ptr<MediaInfo> m_mediaInfo;
    bool m_isIpad = true;
    int m_thumbSize = 300;
    std::shared_ptr<pf::ImageView> m_imgView;
    std::shared_ptr<pf::ActivityIndicatorView> m_activity;
    std::shared_ptr<pf::View> m_selectedBackView;
    std::shared_ptr<pf::Label> m_title, m_mediaInfoDescription, m_ratio, m_views, m_author, m_duration, m_promoText;
    std::shared_ptr<pf::ImageView> m_likeView;
    std::shared_ptr<pf::Button> m_like, m_unlike, m_flag, m_btnPromoYes, m_btnPromoNo;
    double m_flagBtnTouchStart = 0;
    pf::Subscription m_flagTimer;
    bool m_isPromoShown = false;
    pf::Subscription m_mediaObserver;
    pf::Subscriptions m_actions;

protected:
    friend class pf::View;
    MediaInfoTableViewCell(pf::TableViewCellStyle style, std::string reuseIdentifier);
};
