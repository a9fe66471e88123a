#pragma once
// A news creative: its news id, button caption and type, the advertised app and the panoramic view.
// isAdvertisedAppInstalled is set after parsing by the manager's validation, hence atomic.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "Y4Marketing/Classes/Promo/News/Y4PromoCreativeData.h"

class Y4NewsCreativeData : public Y4PromoCreativeData {
public:
    std::string description() const override;
    nlohmann::json toJson() const override;

    std::int32_t newsId() const { return m_newsId; }
    void setNewsId(std::int32_t v) { m_newsId = v; }
    const OptString& buttonText() const { return m_buttonText; }
    void setButtonText(OptString v) { m_buttonText = std::move(v); }
    std::int32_t buttonType() const { return m_buttonType; }
    void setButtonType(std::int32_t v) { m_buttonType = v; }
    const OptString& advertisedAppId() const { return m_advertisedAppId; }
    void setAdvertisedAppId(OptString v) { m_advertisedAppId = std::move(v); }
    bool panoramicView() const { return m_panoramicView; }
    void setPanoramicView(bool v) { m_panoramicView = v; }
    bool isAdvertisedAppInstalled() const { return m_isAdvertisedAppInstalled; }
    void setIsAdvertisedAppInstalled(bool v) { m_isAdvertisedAppInstalled = v; }

private:
    std::int32_t m_newsId = 0;
    OptString m_buttonText;
    std::int32_t m_buttonType = 10;
    OptString m_advertisedAppId;
    bool m_panoramicView = false;
    std::atomic<bool> m_isAdvertisedAppInstalled{false};
};

namespace y4promo {
// The creative as Data (a news creative or a kind of it), or none when it is another kind or the app it
// advertises is installed already: the preparers have nothing to fetch for it.
template <class Data>
std::shared_ptr<Data> uninstalledCreativeAs(const std::shared_ptr<Y4PromoCreativeData>& creative) {
    auto data = std::dynamic_pointer_cast<Data>(creative);
    if (!data || data->isAdvertisedAppInstalled())
        return nullptr;
    return data;
}
} // namespace y4promo
