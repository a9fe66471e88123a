#pragma once
// One promo app of the host's promo configuration (or one remembered from an earlier one): its id,
// icon, name and whether the offers model treats it as connected without a claim. A value object.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class PlumoPromoAppConfiguration {
public:
    explicit PlumoPromoAppConfiguration(const nlohmann::json& dictionary);

    const std::optional<std::string>& appId() const { return m_appId; }
    const std::optional<std::string>& iconUrl() const { return m_iconUrl; }
    const std::optional<std::string>& currencyUrl() const { return m_currencyUrl; }
    const std::string& name() const { return m_name; }
    bool autoConnect() const { return m_autoConnect; }
    void setName(std::string v) { m_name = std::move(v); }

    std::string description() const;

    void setAppId(std::optional<std::string> v) { m_appId = std::move(v); }
    void setAutoConnect(bool v) { m_autoConnect = v; }
    void setCurrencyUrl(std::optional<std::string> v) { m_currencyUrl = std::move(v); }
    void setIconUrl(std::optional<std::string> v) { m_iconUrl = std::move(v); }

private:
    std::optional<std::string> m_appId;
    std::optional<std::string> m_iconUrl;
    std::optional<std::string> m_currencyUrl;
    std::string m_name;
    bool m_autoConnect = false;
};
