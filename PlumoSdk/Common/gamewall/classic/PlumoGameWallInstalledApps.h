#pragma once
// The classic wall's strip of the user's installed, connected apps under the offer list: wrapped rows
// of icons with their short names. A tap hands the app's offer to the delegate (the wall), which starts
// it. Built once per model change by the wall; the offer list moves and grows it when it expands. Main
// thread.
#include <memory>
#include <vector>

#include "Platform/Core/Subscription.h"
#include "Platform/UI/View.h"

namespace pf {
class ScrollView;
}
struct PlumoAppOffer;
class PlumoGameWallInstalledButton;
class PlumoGameWallOffersDelegate;

class PlumoGameWallInstalledApps : public pf::View {
public:
    using Offers = std::vector<std::shared_ptr<PlumoAppOffer>>;

    // Left margin X0 and top margin Y0 of the rows.
    static double leftMargin();
    static double topMargin();

    // Lays the buttons out from the frame's origin; the strip's height follows from its rows.
    static std::shared_ptr<PlumoGameWallInstalledApps> initWithOffersAndFrame(const Offers& offers,
                                                                              const pf::Rect& frame);
    ~PlumoGameWallInstalledApps() override;

    void installedAppSelected(const PlumoGameWallInstalledButton& button);
    // Grows the strip into the free space under the scroll view's content.
    void adjustHeight(const pf::ScrollView& scrollView);

    std::weak_ptr<PlumoGameWallOffersDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<PlumoGameWallOffersDelegate> delegate) { m_delegate = std::move(delegate); }
    const Offers& offers() const { return m_offers; }
    int buttonHeight() const { return m_buttonHeight; }
    int buttonRowsCnt() const { return m_buttonRowsCnt; }
    const std::vector<std::shared_ptr<PlumoGameWallInstalledButton>>& buttons() const { return m_buttons; }

protected:
    PlumoGameWallInstalledApps(const Offers& offers, const pf::Rect& frame);
    friend class pf::View;

private:
    void build();

    Offers m_offers;
    std::weak_ptr<PlumoGameWallOffersDelegate> m_delegate;
    int m_buttonHeight = 0;
    int m_buttonRowsCnt = 0;
    std::vector<std::shared_ptr<PlumoGameWallInstalledButton>> m_buttons;
    pf::Subscriptions m_buttonActions;
};
