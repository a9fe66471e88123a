#pragma once
// The banner that slides down from the top of a screen to announce a new version of the app or a
// changed privacy policy, both named by the grid. A tap anywhere opens the grid's link; the banner
// closes itself after a delay. A privacy banner comes first, once per privacy id; at most one banner
// is shown per run. The class holds the banner on show; main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/Subscription.h"
#include "Platform/UI/Control.h"

namespace pf {
class Image;
class Label;
} // namespace pf

class Y4UpdateAppBanner : public pf::Control {
protected:
    friend class pf::View;
    Y4UpdateAppBanner() = default;

public:
    static constexpr int kPrivacyBannerTag = 740310;
    static constexpr const char* kSeenPrivacyIdKey = "y4nUPlID";

    using IconBlock = std::function<std::shared_ptr<pf::Image>(const std::string& iconName)>;

    // While a block is held, a tap calls it instead of opening the link; empty clears it.
    static void setUpdateLinkOpenConfirmBlock(std::function<void()> block);
    static void resetUpdateBannerShown();
    static std::shared_ptr<Y4UpdateAppBanner> getUpdateBannerView();
    static bool showUpdateBannerOnView(const std::shared_ptr<pf::View>& view);
    static bool showUpdateBannerOnViewShouldSwapViewSizesWithTopOffsetWithDelay(const std::shared_ptr<pf::View>& view,
                                                                                bool swap, double topOffset,
                                                                                double delay);
    static bool showUpdateBannerOnViewShouldSwapViewSizesWithTopOffsetWithDelayWithAppIconBlock(
        const std::shared_ptr<pf::View>& view, bool swap, double topOffset, double delay, const IconBlock& iconBlock);
    static bool removeUpdateBanner();
    static bool showPrivacyBannerOnViewShouldSwapViewSizesWithTopOffsetWithDelay(const std::shared_ptr<pf::View>& view,
                                                                                 bool swap, double topOffset,
                                                                                 double delay);
    static void openUpdateLink();

    // The full initialiser; the shorter ones pass no title, action or icon, NO and 10 s.
    static std::shared_ptr<Y4UpdateAppBanner> initWithFrameAndLinkAndTitleAndActionAndIconIsPrivacyAndCloseDelay(
        const pf::Rect& frame, const std::string& link, std::optional<std::string> title,
        std::optional<std::string> action, std::shared_ptr<pf::Image> icon, bool isPrivacy, double closeDelay);
    static std::shared_ptr<Y4UpdateAppBanner> initWithFrameAndLink(const pf::Rect& frame, const std::string& link) {
        return initWithFrameAndLinkAndTitleAndActionAndIconIsPrivacyAndCloseDelay(frame, link, std::nullopt,
                                                                                  std::nullopt, nullptr, false, 10.0);
    }
    static std::shared_ptr<Y4UpdateAppBanner>
    initWithFrameAndLinkAndTitleAndActionAndIcon(const pf::Rect& frame, const std::string& link,
                                                 std::optional<std::string> title, std::optional<std::string> action,
                                                 std::shared_ptr<pf::Image> icon) {
        return initWithFrameAndLinkAndTitleAndActionAndIconIsPrivacy(frame, link, std::move(title), std::move(action),
                                                                     std::move(icon), false);
    }
    static std::shared_ptr<Y4UpdateAppBanner> initWithFrameAndLinkAndTitleAndActionAndIconIsPrivacy(
        const pf::Rect& frame, const std::string& link, std::optional<std::string> title,
        std::optional<std::string> action, std::shared_ptr<pf::Image> icon, bool isPrivacy) {
        return initWithFrameAndLinkAndTitleAndActionAndIconIsPrivacyAndCloseDelay(
            frame, link, std::move(title), std::move(action), std::move(icon), isPrivacy, 10.0);
    }

    void rememberPrivacyBannerShown();
    // The tap.
    void getIt();
    void close();

    const std::string& link() const { return m_link; }
    bool isPrivacyBanner() const { return m_isPrivacyBanner; }
    const std::shared_ptr<pf::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<pf::Label>& actionLabel() const { return m_actionLabel; }
    const std::shared_ptr<pf::View>& iconView() const { return m_iconView; }

    // Tests: no banner on show, the shown flag and the confirm block cleared.
    static void resetForTests();

private:
    void build(std::optional<std::string> title, std::optional<std::string> action, std::shared_ptr<pf::Image> icon,
               double closeDelay);
    static void placeAndAnimate(const std::shared_ptr<Y4UpdateAppBanner>& banner, const std::shared_ptr<pf::View>& host,
                                bool swap, double delay);
    static void bringBannerToFrontIn(const std::shared_ptr<pf::View>& view);
    void letGo();

    std::string m_link;
    bool m_isPrivacyBanner = false;
    std::shared_ptr<pf::Label> m_titleLabel;
    std::shared_ptr<pf::Label> m_actionLabel;
    std::shared_ptr<pf::View> m_iconView;
    pf::Subscription m_tapAction;
    pf::Subscriptions m_timers; // the close and the privacy note, both ended by a tap or a close
};
