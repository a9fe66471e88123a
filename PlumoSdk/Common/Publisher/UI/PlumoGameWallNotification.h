#pragma once
// One in-app banner of the SDK: a full-width strip that slides in from the top or the bottom of a
// host screen and shows a reward, a "watch and earn" video offer, or a row of offer icons with an
// "earn" button; it goes away on a tap, its close button, a touch outside it after the slide-in, or
// after its display time, and tells its delegate (the banner scheduler) which. The scheduler creates,
// fills, shows and closes it; the banner only lays out, animates and reports. Main thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Core/Lifetime.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Subscription.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/UI/View.h"

namespace pf {
class Button;
class Label;
class ViewController;
} // namespace pf
class PlumoReward;

class PlumoBannerMainViewDelegate {
public:
    virtual ~PlumoBannerMainViewDelegate() = default;
    virtual void bannerMissTouched() = 0;
};

// The banner's container: a touch outside its bounds is a miss, reported and passed on below.
class PlumoBannerMainView : public pf::View {
public:
protected:
    friend class pf::View;
    explicit PlumoBannerMainView(const pf::Rect& frame) : pf::View(frame) {}

public:
    ~PlumoBannerMainView() override { m_ctrl = nullptr; }
    std::shared_ptr<pf::View> hitTest(pf::Point p) override;
    PlumoBannerMainViewDelegate* ctrl() const { return m_ctrl; }
    void setCtrl(PlumoBannerMainViewDelegate* ctrl) { m_ctrl = ctrl; }

private:
    PlumoBannerMainViewDelegate* m_ctrl = nullptr;
};

class PlumoGameWallNotificationDelegate {
public:
    virtual ~PlumoGameWallNotificationDelegate() = default;
    virtual void onNotificationShow() = 0;
    virtual void onNotificationClick() = 0;
    virtual void onNotificationCloseClick() = 0;
    virtual void onNotificationCloseTimeout() = 0;
    virtual void onNotificationCloseDismiss() = 0;
};

class PlumoGameWallNotification : public PlumoBannerMainViewDelegate {
public:
    explicit PlumoGameWallNotification(PlumoGameWallNotificationDelegate* del);
    ~PlumoGameWallNotification() override;

    void showWithParent(const std::shared_ptr<pf::ViewController>& parent, bool top);
    // The scheduler's own close: no notice.
    void close() { cleanUp(); }
    void bannerMissTouched() override;

    bool isReward() const { return m_isReward; }
    void setIsReward(bool v) { m_isReward = v; }
    bool isVideo() const { return m_isVideo; }
    void setIsVideo(bool v) { m_isVideo = v; }
    bool isHidden() const { return m_isHidden; }
    void setIsHidden(bool v) { m_isHidden = v; }
    bool allowDismiss() const { return m_allowDismiss; }
    void setAllowDismiss(bool v) { m_allowDismiss = v; }
    const std::vector<std::string>& iconUrls() const { return m_iconUrls; }
    void setIconUrls(std::vector<std::string> v) { m_iconUrls = std::move(v); }
    long amount() const { return m_amount; }
    void setAmount(long v) { m_amount = v; }
    float displayTime() const { return m_displayTime; }
    void setDisplayTime(float v) { m_displayTime = v; }
    std::int32_t bannerType() const { return m_bannerType; }
    void setBannerType(std::int32_t v) { m_bannerType = v; }
    std::int32_t layoutType() const { return m_layoutType; }
    void setLayoutType(std::int32_t v) { m_layoutType = v; }
    const std::shared_ptr<PlumoReward>& reward() const { return m_reward; }
    void setReward(std::shared_ptr<PlumoReward> v) { m_reward = std::move(v); }
    const std::string& bundleName() const { return m_bundleName; }
    void setBundleName(std::string v) { m_bundleName = std::move(v); }

    std::shared_ptr<PlumoBannerMainView> mainView() const { return m_mainView; }
    void setMainView(std::shared_ptr<PlumoBannerMainView> v) { m_mainView = std::move(v); }
    std::shared_ptr<pf::Button> bannerView() const { return m_bannerView; }
    void setBannerView(std::shared_ptr<pf::Button> v) { m_bannerView = std::move(v); }
    std::shared_ptr<pf::Button> closeButton() const { return m_closeButton; }
    // The content added to the banner, in the order added (tests read the frames).
    const std::vector<std::shared_ptr<pf::View>>& content() const { return m_content; }
    PlumoGameWallNotificationDelegate* del() const { return m_del; }
    void setDel(PlumoGameWallNotificationDelegate* del) { m_del = del; }
    void setDelegate(PlumoGameWallNotificationDelegate* del) { m_del = del; }

    // Building blocks, public for the scheduler's previews and tests.
    double setBasicView(bool top);
    std::shared_ptr<pf::Label> setLabel(const std::string& key, bool isRewardLabel) {
        return setLabel(key, isRewardLabel, false);
    }
    // A button's label looks the same as any other.
    std::shared_ptr<pf::Label> setLabel(const std::string& key, bool isRewardLabel, bool isBtn);
    std::shared_ptr<pf::Button> setButtonWithLabel(const std::string& key, long buttonAmount, bool withCoin, double x);

private:
    void setRewardView();
    void setVideoOfferView();
    void setOffersView();
    void add(const std::shared_ptr<pf::View>& view, double x);
    std::shared_ptr<pf::View> iconView(const std::string& url);
    std::shared_ptr<pf::View> videoFrameWithIcon(const std::string& url);
    std::shared_ptr<pf::View> currencyView(double side);
    void bannerClicked();
    void closeBanner();
    void closeTimeout();
    void closeDismiss();
    void cleanUp();

    bool m_isReward = false;
    bool m_isVideo = false;
    bool m_isHidden = false;
    bool m_allowDismiss = false;
    std::vector<std::string> m_iconUrls;
    long m_amount = 0;
    float m_displayTime = 0;
    std::int32_t m_bannerType = 0;
    std::int32_t m_layoutType = 0;
    std::shared_ptr<PlumoReward> m_reward;
    std::string m_bundleName;
    PlumoGameWallNotificationDelegate* m_del;
    std::shared_ptr<PlumoBannerMainView> m_mainView;
    std::shared_ptr<pf::Button> m_bannerView;
    std::shared_ptr<pf::Button> m_closeButton;
    std::vector<std::shared_ptr<pf::View>> m_content;
    pf::Subscriptions m_controlActions;
    pf::Subscription m_timeout;
    pf::Lifetime m_lifetime;
};
