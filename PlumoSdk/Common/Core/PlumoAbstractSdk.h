#pragma once
// The common base of the SDK's two shared objects (publisher and advertiser): the state both sides
// share (API key, device identity, test mode, the current configuration, the promo configuration,
// the enabled flag and its listener), the skeleton of start, stop, pause and resume, the misuse
// checks and the rule that decides when the configuration must be fetched again. Each subclass
// makes its single instance on first use. Public operations are called on the main thread; the
// object's own recursive lock guards them (never held while storage or network work runs).
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "Platform/Core/Subscription.h"
#include "PlumoSdk/Common/Core/PlumoAbstractConfiguration.h"
#include "PlumoSdk/Common/Task/PlumoTaskFeedback.h"

class PlumoPromoConfiguration;

// The operations every SDK side offers its host.
class PlumoSdk {
public:
    virtual ~PlumoSdk() = default;
    virtual void setApiKey(const std::string& apiKey) = 0;
    virtual void startWithTaskFeedback(std::shared_ptr<PlumoTaskFeedback> feedback) = 0;
    virtual void setOnEnableChangeListener(std::function<void(bool)> listener) = 0;
    virtual bool enabled() const = 0;
    virtual void setTestVendorId(const std::string& testVendorId) = 0;
    virtual void updatePromoConfiguration(const std::string& json) = 0;
    virtual void processPromoConfiguration(const std::string& json) = 0;
};

class PlumoAbstractSdk : public virtual PlumoSdk {
public:
    static constexpr const char* kNotEnabledException = "com.plumo.sdk.NotEnabledException";

    ~PlumoAbstractSdk() override;

    // The base part of start: observes foreground, background and termination, turns debug
    // logging on for a development backend, and marks the object started. Subclasses call it
    // under the lock after their own checks.
    void startWithTaskFeedback(std::shared_ptr<PlumoTaskFeedback> feedback) override;
    virtual void stop();
    virtual void pause();
    virtual void resume();

    bool changeEnabled(bool enabled);
    void fireOnEnableChange();
    bool refreshTime() const;
    void ensureNotStarted() const;
    void ensureEnabled() const;

    void setApiKey(const std::string& apiKey) override;
    void setTestVendorId(const std::string& testVendorId) override;
    void setDeviceIdIsAdId(const std::string& deviceId, bool isAdId);
    void setAdvertisingOptOut(bool optOut);
    // Chooses the device id: the keychain base id (made once) when the user opted out of advertising
    // tracking on a system with vendor ids, else the advertising identifier.
    void chooseDeviceId();
    // From any thread: processPromoConfiguration on the main thread (waits for it off the main
    // thread, without holding the object's lock meanwhile).
    void updatePromoConfiguration(const std::string& json) override;
    virtual void clearDeviceStateAndVendorKey(const std::string&, const std::string&, std::optional<pf::Error>&) {}

    const std::string& apiKey() const { return m_apiKey; }
    bool started() const { return m_started; }
    void setStarted(bool s) { m_started = s; }
    std::shared_ptr<PlumoAbstractConfiguration> configuration() const { return m_configuration; }
    void setConfiguration(std::shared_ptr<PlumoAbstractConfiguration> c) { m_configuration = std::move(c); }
    bool enabled() const override { return m_enabled; }
    std::function<void(bool)> onEnableChangeListener() const { return m_onEnableChangeListener; }
    void setOnEnableChangeListener(std::function<void(bool)> listener) override {
        m_onEnableChangeListener = std::move(listener);
    }
    bool testModeEnabled() const { return m_testModeEnabled; }
    void setTestModeEnabled(bool v) { m_testModeEnabled = v; }
    const std::string& testVendorId() const { return m_testVendorId; }
    const std::string& deviceId() const { return m_deviceId; }
    void setDeviceId(const std::string& id) { m_deviceId = id; }
    bool isDeviceIdAdId() const { return m_isDeviceIdAdId; }
    void setIsDeviceIdAdId(bool v) { m_isDeviceIdAdId = v; }
    bool advertisingOptOut() const { return m_advertisingOptOut; }
    const std::string& promoConfigurationJ() const { return m_promoConfigurationJ; }
    void setPromoConfigurationJ(const std::string& j) { m_promoConfigurationJ = j; }
    std::shared_ptr<PlumoPromoConfiguration> promoConfiguration() const { return m_promoConfiguration; }
    void setPromoConfiguration(std::shared_ptr<PlumoPromoConfiguration> c) { m_promoConfiguration = std::move(c); }

protected:
    PlumoAbstractSdk() = default;
    std::recursive_mutex& lock() const { return m_lock; }

private:
    mutable std::recursive_mutex m_lock;
    bool m_started = false;
    bool m_enabled = false;
    bool m_testModeEnabled = false;
    bool m_isDeviceIdAdId = false;
    bool m_advertisingOptOut = false;
    std::string m_apiKey;
    std::shared_ptr<PlumoAbstractConfiguration> m_configuration;
    std::function<void(bool)> m_onEnableChangeListener;
    std::string m_testVendorId;
    std::string m_deviceId;
    std::string m_promoConfigurationJ;
    std::shared_ptr<PlumoPromoConfiguration> m_promoConfiguration;
    pf::Subscriptions m_appObservers;
};
