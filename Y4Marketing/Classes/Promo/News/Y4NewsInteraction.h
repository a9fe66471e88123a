#pragma once
// What the native news screens report to: opening, showing, clicking and closing a news, and which
// creative comes next (the manual interaction adds the grid button). It forwards each step to the news's event
// reporter, starts the preparation of what is needed next, fires the creatives' impression and click URLs and opens
// click targets. One per news kind, made by the native promo manager and kept as long as it; main thread (preparations
// continue on a background queue).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Platform/Core/Error.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsManager.h"

class Y4NewsInteraction : public std::enable_shared_from_this<Y4NewsInteraction> {
public:
    using ContextPtr = Y4NewsManager::ContextPtr;
    using HandlerPtr = std::shared_ptr<Y4NewsCreativeHandler>;
    using BackendCompletion = std::function<void(const pf::Error&)>;

    Y4NewsInteraction(std::shared_ptr<Y4NewsManager> manager, std::shared_ptr<Y4NewsEventReporter> reporter);
    virtual ~Y4NewsInteraction() = default;

    // Each answers whether the manager holds a current context, after doing its work either way.
    virtual bool opened(const ContextPtr& context);
    virtual bool shownWithHandler(const ContextPtr& context, const HandlerPtr& handler);
    bool clickedWithHandler(const ContextPtr& context, const HandlerPtr& handler);
    bool textureLoadFailedWithHandlerAndOverlayImage(const ContextPtr& context, const HandlerPtr& handler,
                                                     bool overlay);
    virtual bool closed(const ContextPtr& context);
    bool shouldCloseOnPause(const ContextPtr& context) const;
    // None when the context has no creative.
    virtual HandlerPtr getUpcomingCreativeHandler(const ContextPtr& context);
    // Throws std::invalid_argument("Handler <h> not found in context <c>").
    std::size_t validateNewsCreativeHandler(const ContextPtr& context, const HandlerPtr& handler) const;

    // Once per creative position between an open and a close.
    bool checkAndMakeImpressionToBackend(const Y4PromoCreativeData& creative);
    void makeImpressionToBackend(const std::string& url);
    void makeClickToBackend(const std::string& url);
    void makeAction(const std::string& url);
    // One plain GET; the completion hears only of failures (a non-2xx status or none).
    void callBackendWithAction(const std::string& url, BackendCompletion completion);
    virtual std::string adjustBackendLink(const std::string& url) const;

    const std::shared_ptr<Y4NewsManager>& newsManager() const { return m_newsManager; }
    // Both setters throw std::invalid_argument for none, as the constructor does.
    void setNewsManager(std::shared_ptr<Y4NewsManager> manager);
    const std::shared_ptr<Y4NewsEventReporter>& newsEventReporter() const { return m_newsEventReporter; }
    void setNewsEventReporter(std::shared_ptr<Y4NewsEventReporter> reporter);
    bool nonClassicEnabled() const { return m_nonClassicEnabled; }
    void setNonClassicEnabled(bool v) { m_nonClassicEnabled = v; }
    const std::optional<std::string>& placementId() const { return m_placementId; }
    void setPlacementId(std::optional<std::string> v) { m_placementId = std::move(v); }
    bool shouldUiCloseOnPause() const { return m_shouldUiCloseOnPause; }

protected:
    static std::string contextDescription(const ContextPtr& context);
    // A context's data, or none.
    static std::shared_ptr<Y4NewsData> dataOf(const ContextPtr& context);

private:
    void resetOpeningState();

    std::shared_ptr<Y4NewsManager> m_newsManager;
    std::shared_ptr<Y4NewsEventReporter> m_newsEventReporter;
    bool m_nonClassicEnabled = false;
    std::optional<std::string> m_placementId;
    bool m_shouldUiCloseOnPause = false;
    // The positions whose impression was sent in this opening, one entry per set bit: held sparse,
    // so a news with more creatives than a word has bits still sends each impression once.
    std::set<std::int32_t> m_creativeImpressionCallBits;
};
