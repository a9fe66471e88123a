#pragma once
// What an MRAID view tells its creator (life cycle) and whom it hands the page's outside requests
// (service). Every operation is optional: the defaults do nothing. Neither is owned by the view;
// their owner clears them before it goes. Main thread.
#include <optional>
#include <string>

#include "Platform/Graphics/Geometry.h"

class Y4QXMRAIDView;

class Y4QXMRAIDViewDelegate {
public:
    virtual ~Y4QXMRAIDViewDelegate() = default;
    virtual void mraidViewAdReady(Y4QXMRAIDView&) {}
    virtual void mraidViewAdFailed(Y4QXMRAIDView&) {}
    virtual void mraidViewWillExpand(Y4QXMRAIDView&) {}
    virtual void mraidViewDidClose(Y4QXMRAIDView&) {}
    virtual void mraidViewNavigateWithURL(Y4QXMRAIDView&, const std::string& /*url*/) {}
    // May the ad take that rectangle (root view coordinates)? Nothing: the delegate does not answer,
    // and the ad is not resized.
    virtual std::optional<bool> mraidViewShouldResizeToPositionAllowOffscreen(Y4QXMRAIDView&, const pf::Rect&,
                                                                              bool /*allowOffscreen*/) {
        return std::nullopt;
    }
};

class Y4QXMRAIDServiceDelegate {
public:
    virtual ~Y4QXMRAIDServiceDelegate() = default;
    virtual void mraidServiceCreateCalendarEventWithEventJSON(const std::string& /*eventJSON*/) {}
    virtual void mraidServicePlayVideoWithUrlString(const std::string& /*url*/) {}
    virtual void mraidServiceOpenBrowserWithUrlString(const std::string& /*url*/) {}
    virtual void mraidServiceStorePictureWithUrlString(const std::string& /*url*/) {}
};
