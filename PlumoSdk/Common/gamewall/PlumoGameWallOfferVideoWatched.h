#pragma once
// One row of the wall's video offer cell for an offer whose video the user has watched: its icon,
// its name and a Download button on a gradient. Every tap starts the offer through the cell (the
// delegate, not owned); the row only records which part was tapped (the offer's click origin: 7 the
// icon, 8 the name, 0 the button or anywhere else). Built whole at creation. Main thread.
#include <memory>
#include <string>

#include "Platform/Core/Subscription.h"
#include "Platform/UI/View.h"

namespace pf {
class Button;
class Label;
} // namespace pf
class PlumoImageView;
class PlumoTouchHandlerView;
struct PlumoAppOffer;

class PlumoGameWallOfferVideoWatchedDelegate {
public:
    virtual ~PlumoGameWallOfferVideoWatchedDelegate() = default;
    virtual void downloadButtonClicked(const std::shared_ptr<PlumoAppOffer>& /*offer*/) {}
};

class PlumoGameWallOfferVideoWatched : public pf::View {
public:
    static std::shared_ptr<PlumoGameWallOfferVideoWatched> create(const pf::Rect& frame,
                                                                  PlumoGameWallOfferVideoWatchedDelegate* delegate,
                                                                  std::shared_ptr<PlumoAppOffer> offer);

protected:
    friend class pf::View;
    PlumoGameWallOfferVideoWatched(const pf::Rect& frame, PlumoGameWallOfferVideoWatchedDelegate* delegate,
                                   std::shared_ptr<PlumoAppOffer> offer);

public:
    ~PlumoGameWallOfferVideoWatched() override;

    PlumoGameWallOfferVideoWatchedDelegate* delegate() const { return m_delegate; }
    void setDelegate(PlumoGameWallOfferVideoWatchedDelegate* d) { m_delegate = d; }
    const std::shared_ptr<PlumoAppOffer>& offer() const { return m_offer; }

    void offerIconClicked();
    void offerTextClicked();
    void downloadButtonClicked();
    void offerClickHandler();

    const std::shared_ptr<PlumoImageView>& icon() const { return m_icon; }
    const std::shared_ptr<pf::Label>& nameLabel() const { return m_name; }
    const std::shared_ptr<pf::Button>& downloadButton() const { return m_download; }
    // The Download button's background image path (the free label in English when the wall says so).
    const std::string& downloadImagePath() const { return m_downloadImagePath; }

private:
    void build();

    PlumoGameWallOfferVideoWatchedDelegate* m_delegate;
    std::shared_ptr<PlumoAppOffer> m_offer;
    std::shared_ptr<PlumoImageView> m_icon;
    std::shared_ptr<pf::Label> m_name;
    std::shared_ptr<pf::Button> m_download;
    std::string m_downloadImagePath;
    pf::Subscriptions m_controlActions;
};
