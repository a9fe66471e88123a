#pragma once
// The interaction of the manual news: the show policy decides which creative comes next, and the
// grid button's showing, clicks and image failures are reported and counted. Made by the native
// promo manager; main thread.
#include <cstdint>
#include <memory>
#include <string>

#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsButtonHandler.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsEventReporter.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsManager.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsInteraction.h"

class Y4ManualNewsInteraction : public Y4NewsInteraction {
public:
    using ButtonHandlerPtr = std::shared_ptr<Y4ManualNewsButtonHandler>;

    Y4ManualNewsInteraction(std::shared_ptr<Y4ManualNewsManager> manager,
                            std::shared_ptr<Y4ManualNewsEventReporter> reporter);
    bool opened(const ContextPtr& context) override;
    bool shownWithHandler(const ContextPtr& context, const HandlerPtr& handler) override;
    bool closed(const ContextPtr& context) override;
    HandlerPtr getUpcomingCreativeHandler(const ContextPtr& context) override;
    // With a placement (placement mode only), the link carries "o=<placement in lower case>".
    std::string adjustBackendLink(const std::string& url) const override;

    ButtonHandlerPtr getUpcomingButtonHandler(const ContextPtr& context);
    // What the grid button should show now: before the first opening only a button whose image
    // preparation has ended.
    ButtonHandlerPtr getRecommendedUpcomingButtonHandler(const ContextPtr& context);
    HandlerPtr findNextCreativeHandler(const ContextPtr& context) const;
    void buttonShown(const ButtonHandlerPtr& handler);
    void buttonClicked(const ButtonHandlerPtr& handler);
    bool buttonTextureLoadFailed(const ContextPtr& context, const ButtonHandlerPtr& handler);
    // Throws std::invalid_argument("Handler <h> not found in context <c>").
    std::size_t validateNewsButtonHandler(const ContextPtr& context, const ButtonHandlerPtr& handler) const;

    std::shared_ptr<Y4ManualNewsManager> manualManager() const;

private:
    static std::shared_ptr<Y4ManualNewsContext> manualContext(const ContextPtr& context);
};
