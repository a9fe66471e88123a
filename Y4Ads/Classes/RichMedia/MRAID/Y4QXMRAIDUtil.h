#pragma once
// Rewrites an ad's HTML before it is loaded: removes the ad's own reference to "mraid.js" (the page
// script is put in by the view), wraps a bare fragment into a complete, centred document and adds
// the viewport tag and style sheet to the head. Class operations; any thread.
#include <optional>
#include <string>

#include "Platform/Graphics/Geometry.h"

class Y4QXMRAIDUtil {
public:
    // The prepared HTML, or nothing for HTML with a head or body but no "<html", or with "<html" but
    // no body.
    static std::optional<std::string> processRawHtmlFrameIsInterstitial(const std::string& rawHtml,
                                                                        const pf::Rect& frame, bool isInterstitial);
    static std::optional<std::string> processRawHtml(const std::string& rawHtml);
};
