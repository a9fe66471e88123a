#pragma once
// One row of the classic wall's offer list: the offer's icon, its name and a "FREE" or "OPEN" pill,
// with a hairline above it unless it is a first row. Position 0 is a row of the single portrait
// column, 1 and 2 the left and right column of a landscape row. The list creates it and takes its
// taps; the pill passes touches on to the row. Main thread.
#include <memory>
#include <optional>
#include <string>

#include "Platform/UI/Button.h"

namespace pf {
class Label;
}
struct PlumoAppOffer;
class PlumoImageView;

class PlumoGameWallOfferButton : public pf::Button {
public:
    // Only the offer's state is read here (1 shows "OPEN"); the list sets the row's offer afterwards.
    static std::shared_ptr<PlumoGameWallOfferButton> initWithFrameAndIconUrlAndTitleAndIdIsFirstAndAppOfferAndPosition(
        const pf::Rect& frame, const std::optional<std::string>& iconUrl, const std::string& title,
        const std::string& gameId, bool isFirst, const PlumoAppOffer& offer, unsigned position);

    const std::string& gameId() const { return m_gameId; }
    const std::shared_ptr<PlumoAppOffer>& offer() const { return m_offer; }
    void setOffer(std::shared_ptr<PlumoAppOffer> offer) { m_offer = std::move(offer); }
    std::shared_ptr<PlumoImageView> icon() const { return m_icon; }
    std::shared_ptr<pf::Button> pill() const { return m_pill; }
    std::shared_ptr<pf::Label> title() const { return m_title; }
    // Absent on a first row.
    std::shared_ptr<pf::View> separator() const { return m_separator; }

protected:
    PlumoGameWallOfferButton(const pf::Rect& frame, const std::optional<std::string>& iconUrl, const std::string& title,
                             std::string gameId, bool isFirst, const PlumoAppOffer& offer, unsigned position);
    friend class pf::View;

private:
    void build(const std::optional<std::string>& iconUrl, const std::string& title, bool isFirst,
               const PlumoAppOffer& offer, unsigned position);

    std::string m_gameId;
    std::shared_ptr<PlumoAppOffer> m_offer;
    std::shared_ptr<PlumoImageView> m_icon;
    std::shared_ptr<pf::Button> m_pill;
    std::shared_ptr<pf::Label> m_title;
    std::shared_ptr<pf::View> m_separator;
};
