/*
 * Runs the life cycle of one SDK side and holds the rules for its settings. Start registers
 * application observers that call resume, pause and stop, and these take the recursive lock
 * because subclasses may already hold it. The enabled flag changes through changeEnabled, after
 * which the caller uses fireOnEnableChange to tell the listener. The API key must be set before
 * start, since a started object refuses it.
 */
#include "PlumoSdk/Common/Core/PlumoAbstractSdk.h"

#include <ctime>

#include "Platform/Core/JsonInteger.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/Application.h"
#include "PlumoSdk/Common/Core/PlumoSdkConstants.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"

PlumoAbstractSdk::~PlumoAbstractSdk() {
    PlumoLogger::logDealloc("PlumoAbstractSdk", this);
}

void PlumoAbstractSdk::startWithTaskFeedback(std::shared_ptr<PlumoTaskFeedback>) {
    PlumoLogger::debug("startWithTaskFeedback:");
    auto& center = pf::NotificationCenter::defaultCenter();
    // Every start registers anew; earlier registrations go first so one change is heard once.
    m_appObservers.cancelAll();
    // The handlers capture a bare this, so none may fire once the object is gone. They call
    // virtual methods, so a subclass's own resume, pause or stop runs.
    m_appObservers += center.observe(pf::Application::kWillEnterForegroundNotification, nullptr,
                                     [this](const pf::Notification&) { resume(); });
    m_appObservers += center.observe(pf::Application::kDidEnterBackgroundNotification, nullptr,
                                     [this](const pf::Notification&) { pause(); });
    m_appObservers += center.observe(pf::Application::kWillTerminateNotification, nullptr,
                                     [this](const pf::Notification&) { stop(); });
    if (PlumoUtils::isDevBackendEnabled())
        PlumoLogger::setDebugEnabled(true);
    // From here setApiKey throws, until stop clears the flag.
    m_started = true;
}

void PlumoAbstractSdk::stop() {
    std::lock_guard guard(m_lock);
    PlumoLogger::debug("stop");
    PlumoLogger::cleanup();
    m_started = false;
}

void PlumoAbstractSdk::pause() {
    std::lock_guard guard(m_lock);
    PlumoLogger::debug("pause");
    PlumoLogger::cleanup();
}

void PlumoAbstractSdk::resume() {
    std::lock_guard guard(m_lock);
    PlumoLogger::debug("resume");
    if (PlumoUtils::isDevBackendEnabled())
        PlumoLogger::setDebugEnabled(true);
}

// Returns true on a real change only, so a caller can skip the listener when the same value
// arrives twice.
bool PlumoAbstractSdk::changeEnabled(bool enabled) {
    if (enabled == m_enabled)
        return false;
    m_enabled = enabled;
    return true;
}

// Runs the listener on the calling thread, under whatever lock the caller holds.
void PlumoAbstractSdk::fireOnEnableChange() {
    if (m_onEnableChangeListener)
        m_onEnableChangeListener(m_enabled);
}

bool PlumoAbstractSdk::refreshTime() const {
    // The local shared pointer keeps this configuration alive through the checks even if another
    // replaces it.
    const auto config = m_configuration;
    if (!config)
        return true;
    // Held in 64 bits so the product below fits: 5,000,000 seconds is 5,000,000,000 ms, more than
    // 32 bits hold.
    std::uint64_t interval = config->refreshIntervalSeconds();
    // Test mode and a development backend only shorten the wait: 3600 becomes 60, while 30 stays
    // 30.
    if ((m_testModeEnabled || PlumoUtils::isDevBackendEnabled()) && interval > 60)
        interval = 60;
    const std::int64_t now = PlumoUtils::currentTimeMillis();
    // The stored fetch time may have been edited to the type's end: the sum stops there.
    if (now >= pf::addClamped<std::int64_t>(config->fetchTimestamp(), interval * 1000))
        return true;
    if (config->plumoSdkLibVersion().value_or("") != plumo::kSdkVersion)
        return true;
    // The day rule below serves enabled objects only; a disabled one refreshes by interval or
    // version.
    if (!m_enabled)
        return false;
    if (config->refreshIntervalDays() == 0)
        return false;
    if (config->fetchTimestamp() <= 0)
        return false;
    const time_t fetched = static_cast<time_t>(config->fetchTimestamp() / 1000);
    const time_t today = static_cast<time_t>(now / 1000);
    // Counts local calendar days, not spans of 24 hours: fetched at 23:50 and checked at 00:10,
    // the difference is 1, enough for an interval of 1 day.
    std::tm f{}, t{};
    localtime_r(&fetched, &f);
    localtime_r(&today, &t);
    if (f.tm_year != t.tm_year)
        return true;
    // As unsigned: a fetch day later in the year than today wraps round to a large difference.
    const std::uint32_t days = static_cast<std::uint32_t>(t.tm_yday - f.tm_yday);
    return days >= config->refreshIntervalDays();
}

void PlumoAbstractSdk::ensureNotStarted() const {
    if (m_started)
        throw PlumoException(kNotEnabledException, "Must not be started");
}

void PlumoAbstractSdk::ensureEnabled() const {
    if (!m_enabled)
        throw PlumoException(kNotEnabledException, "Must be enabled");
}

void PlumoAbstractSdk::setApiKey(const std::string& apiKey) {
    std::lock_guard guard(m_lock);
    ensureNotStarted();
    m_apiKey = apiKey;
}

// Test mode follows the id: a non-empty one turns it on, an empty one turns it off but leaves
// debug logging as it is.
void PlumoAbstractSdk::setTestVendorId(const std::string& testVendorId) {
    std::lock_guard guard(m_lock);
    if (!testVendorId.empty()) {
        m_testVendorId = testVendorId;
        m_testModeEnabled = true;
        PlumoLogger::setDebugEnabled(true);
    } else {
        m_testVendorId.clear();
        m_testModeEnabled = false;
    }
}

void PlumoAbstractSdk::setDeviceIdIsAdId(const std::string& deviceId, bool isAdId) {
    std::lock_guard guard(m_lock);
    m_deviceId = deviceId;
    m_isDeviceIdAdId = isAdId;
}

void PlumoAbstractSdk::setAdvertisingOptOut(bool optOut) {
    std::lock_guard guard(m_lock);
    m_advertisingOptOut = optOut;
}

void PlumoAbstractSdk::chooseDeviceId() {
    // Read afresh first, because the branch below depends on it.
    setAdvertisingOptOut(PlumoUtils::getAdvertisingOptOut());
    if (PlumoUtils::isVendorIdSupported() && advertisingOptOut()) {
        std::string id = PlumoUtils::getKeychainBaseID();
        if (id.empty()) {
            id = PlumoUtils::createNewUID();
            // Stored at once so that later calls find this id instead of making another.
            PlumoUtils::setKeychainBaseID(id);
        }
        PlumoLogger::debug("Using vd Id " + id);
        setDeviceIdIsAdId(id, false);
    } else {
        PlumoLogger::debug("Using advertising Id");
        setDeviceIdIsAdId(PlumoUtils::getAdvertisingId().value_or(""), true);
    }
}

void PlumoAbstractSdk::updatePromoConfiguration(const std::string& json) {
    auto work = [this, json] {
        std::lock_guard guard(m_lock);
        processPromoConfiguration(json);
    };
    // The main thread runs the work directly, as waiting for itself would never end. Another
    // thread must not hold the object's lock here, because the work needs it on the main thread.
    if (pf::RunLoop::main().isMainThread())
        work();
    else
        pf::RunLoop::main().postAndWait(work);
}
