#pragma once
// The card shown over the blurred creative after a rewarded video: the offer's icon, name, rating
// stars and download button, a replay and a close button and the powered-by mark. It decides
// nothing: every tap goes to its delegate (the rewarded video screen, which owns the end screen).
// Built once for the frame it is given. Main thread.
#include <memory>

#include "Platform/Core/Subscription.h"
#include "Platform/UI/View.h"

namespace pf {
class Button;
class ImageView;
class Label;
} // namespace pf
class PlumoImageView;
class PlumoRewardedVideoDownloadButton;
class PlumoRewardedVideoStars;
struct PlumoAppOffer;

class PlumoRewardedVideoEndScreenManager {
public:
    virtual ~PlumoRewardedVideoEndScreenManager() = default;
    virtual void wantsToDismissEndScreen() {}
    virtual void wantsToReplayVideo() {}
    // click: 0 the icon, 1 the download button, 2 any other point of the card.
    virtual void wantsToDownloadAppClick(bool /*fromVideo*/, int /*click*/) {}
};

class PlumoRewardedVideoEndScreen : public pf::View {
public:
    // Built whole for the frame (initWithFrame:andOffer:andMinRatingsValue:).
    static std::shared_ptr<PlumoRewardedVideoEndScreen>
    create(const pf::Rect& frame, std::shared_ptr<PlumoAppOffer> offer, double minRatingsValue);

protected:
    friend class pf::View;
    PlumoRewardedVideoEndScreen(const pf::Rect& frame, std::shared_ptr<PlumoAppOffer> offer, double minRatingsValue);

public:
    ~PlumoRewardedVideoEndScreen() override;

    PlumoRewardedVideoEndScreenManager* delegate() const { return m_delegate; }
    void setDelegate(PlumoRewardedVideoEndScreenManager* d) { m_delegate = d; }
    const std::shared_ptr<PlumoAppOffer>& offer() const { return m_offer; }
    double ratingsMinValue() const { return m_ratingsMinValue; }

    // Counts the lines the label's text needs at its width.
    static int lineCount(const pf::Label& label);

    // The parts, for the owner's tests and screenshots.
    const std::shared_ptr<PlumoImageView>& creative() const { return m_creative; }
    const std::shared_ptr<pf::View>& card() const { return m_card; }
    const std::shared_ptr<pf::View>& cardOverlay() const { return m_cardOverlay; }
    const std::shared_ptr<PlumoImageView>& icon() const { return m_icon; }
    const std::shared_ptr<pf::Label>& nameLabel() const { return m_name; }
    const std::shared_ptr<PlumoRewardedVideoStars>& stars() const { return m_stars; }
    const std::shared_ptr<PlumoRewardedVideoDownloadButton>& downloadButton() const { return m_download; }
    const std::shared_ptr<pf::ImageView>& poweredBy() const { return m_poweredBy; }
    const std::shared_ptr<pf::Button>& replayButton() const { return m_replay; }
    const std::shared_ptr<pf::Button>& closeButton() const { return m_close; }

    void didPressReplayButton();
    void didPressCloseButton();
    void didPressDownloadButton();
    void didPressIconButton();
    void didPressOverlay();

private:
    void addInterface();

    double m_ratingsMinValue;
    PlumoRewardedVideoEndScreenManager* m_delegate = nullptr;
    std::shared_ptr<PlumoAppOffer> m_offer;
    std::shared_ptr<PlumoImageView> m_creative;
    std::shared_ptr<pf::View> m_card;
    std::shared_ptr<pf::View> m_cardOverlay;
    std::shared_ptr<PlumoImageView> m_icon;
    std::shared_ptr<pf::Label> m_name;
    std::shared_ptr<PlumoRewardedVideoStars> m_stars;
    std::shared_ptr<PlumoRewardedVideoDownloadButton> m_download;
    std::shared_ptr<pf::ImageView> m_poweredBy;
    std::shared_ptr<pf::Button> m_replay;
    std::shared_ptr<pf::Button> m_close;
    pf::Subscriptions m_controlActions;
};
