#pragma once
// The base of every banner adapter: start a load and answer whether a request is under way, hand over
// the network's view, report through Y4AdAdapterDelegate (the banner view), build the three banner
// error codes and draw the ad fingerprint strip over the window. Owned by its provider record, which
// the banner view owns; main thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Core/Error.h"
#include "Platform/Core/Lifetime.h"
#include "Platform/Graphics/Geometry.h"

namespace pf {
class View;
class ViewController;
} // namespace pf

class Y4BaseAdAdapter;

// How banner adapters report; the banner view is the only implementation. Not owned by the adapters.
class Y4AdAdapterDelegate {
public:
    virtual ~Y4AdAdapterDelegate() = default;
    virtual void Y4AdDidLoad(Y4BaseAdAdapter& adapter) = 0;
    virtual void Y4AdDidFailToLoadWithError(Y4BaseAdAdapter& adapter, const std::optional<pf::Error>& error) = 0;
    virtual void Y4AdWillPresentModalView(Y4BaseAdAdapter& adapter) = 0;
    virtual void Y4AdDidDismissModalView(Y4BaseAdAdapter& adapter) = 0;
    virtual std::shared_ptr<pf::ViewController> Y4AdRootViewControllerForAdAdapter(Y4BaseAdAdapter& adapter) = 0;
    virtual bool Y4IsBottomAdPosition(Y4BaseAdAdapter& adapter) = 0;
    virtual std::optional<std::vector<std::string>> Y4AdDefaultImageNames(Y4BaseAdAdapter& adapter) = 0;
    virtual void Y4AdDefaultAction(Y4BaseAdAdapter& adapter) = 0;
    virtual std::optional<nlohmann::json> Y4AdRequestParameters(Y4BaseAdAdapter& adapter) = 0;
    virtual bool Y4AdRequestIsChildDirected(Y4BaseAdAdapter& adapter) = 0;
    // Beside the protocol.
    virtual void Y4AdClickWithAppLinkAdapter(const std::string& /*url*/, Y4BaseAdAdapter& /*adapter*/) {}
};

class Y4BaseAdAdapter {
public:
    static constexpr int kErrorTimeout = 10037001;
    static constexpr int kErrorNoFill = 10037002;
    static constexpr int kErrorOther = 10037003;

    explicit Y4BaseAdAdapter(Y4AdAdapterDelegate* delegate) : m_delegate(delegate) {}
    virtual ~Y4BaseAdAdapter();
    Y4BaseAdAdapter(const Y4BaseAdAdapter&) = delete;
    Y4BaseAdAdapter& operator=(const Y4BaseAdAdapter&) = delete;

    virtual bool loadNewAd() { return false; }
    virtual std::shared_ptr<pf::View> getAdView() { return nullptr; }
    virtual bool shouldAddAdViewBeforeLoad() { return false; }
    virtual pf::Rect getMaxAdSizeForOrientation(bool isTablet, bool isLandscape);
    void addFingerprint(int index);

    static pf::Error buildY4LoadErrorWithErrorCode(const std::optional<pf::Error>& networkError, int code);
    static pf::Error buildY4NoFillLoadErrorIsNoFill(const std::optional<pf::Error>& networkError, bool noFill);

    const std::optional<pf::Error>& loadError() const { return m_loadError; }
    void setLoadError(std::optional<pf::Error> e) { m_loadError = std::move(e); }
    Y4AdAdapterDelegate* delegate() const { return m_delegate; }
    void setDelegate(Y4AdAdapterDelegate* d) { m_delegate = d; }
    const std::shared_ptr<pf::View>& fingerprintView() const { return m_fingerprintView; }
    void setFingerprintView(std::shared_ptr<pf::View> v) { m_fingerprintView = std::move(v); }
    const nlohmann::json* dynamicParams() const { return m_dynamicParams ? &*m_dynamicParams : nullptr; }
    void setDynamicParams(std::optional<nlohmann::json> v) { m_dynamicParams = std::move(v); }
    // For callbacks that reach the adapter later: a report handed to the main thread from a network
    // thread may arrive after its adapter went.
    const pf::Lifetime& lifetime() const { return m_lifetime; }

protected:
    std::optional<pf::Error> m_loadError;
    Y4AdAdapterDelegate* m_delegate = nullptr;
    std::shared_ptr<pf::View> m_fingerprintView;
    std::optional<nlohmann::json> m_dynamicParams;
    // Guarded reports run on the main thread, where the adapter is also destroyed, so they never meet
    // an adapter that is half gone.
    pf::Lifetime m_lifetime;
};
