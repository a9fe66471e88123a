#pragma once
// A creative of the manual news ("gC"), which also has a grid button: its image, impression and
// click URLs and its animation.
#include <string>

#include "Y4Marketing/Classes/Promo/News/Y4NewsCreativeData.h"

class Y4ManualNewsCreativeData : public Y4NewsCreativeData {
public:
    std::string description() const override;
    nlohmann::json toJson() const override;

    const OptString& buttonImageUrl() const { return m_buttonImageUrl; }
    void setButtonImageUrl(OptString v) { m_buttonImageUrl = std::move(v); }
    const OptString& buttonImpressionUrl() const { return m_buttonImpressionUrl; }
    void setButtonImpressionUrl(OptString v) { m_buttonImpressionUrl = std::move(v); }
    const OptString& buttonClickUrl() const { return m_buttonClickUrl; }
    void setButtonClickUrl(OptString v) { m_buttonClickUrl = std::move(v); }
    // "flipVertical", "flipHorizontal", "wobble", "shine" or none.
    const OptString& buttonEffect() const { return m_buttonEffect; }
    void setButtonEffect(OptString v) { m_buttonEffect = std::move(v); }

private:
    OptString m_buttonImageUrl;
    OptString m_buttonImpressionUrl;
    OptString m_buttonClickUrl;
    OptString m_buttonEffect;
};
