#pragma once
// What the kit's VAST player screen tells its owner. Every operation does nothing by default; the
// screen asks respondsToVastError() where its behaviour depends on whether the owner takes errors.
#include <optional>
#include <string>

class Y4QXVASTViewController;

class Y4QXVASTViewControllerDelegate {
public:
    virtual ~Y4QXVASTViewControllerDelegate() = default;
    virtual void vastReady(Y4QXVASTViewController&) {}
    virtual bool respondsToVastError() const { return false; }
    virtual void vastErrorError(Y4QXVASTViewController&, int /*resultCode*/) {}
    virtual void vastWillPresentFullScreen(Y4QXVASTViewController&) {}
    virtual void vastDidDismissFullScreen(Y4QXVASTViewController&) {}
    virtual void vastOpenBrowseWithUrl(const std::optional<std::string>& /*url*/) {}
    virtual void vastTrackingEvent(const std::string& /*eventName*/) {}
};
