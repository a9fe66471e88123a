/*
 * Extends the common news reporter with one method per grid-button image event. The image events
 * come from the button handler observer, and the texture error from the news interaction.
 */
#pragma once
// The event reporter of the manual news ("manual"), which also reports the grid-button images.
#include <cstdint>

#include "Platform/Core/Error.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsEventReporter.h"

// A declaration is enough, as the methods take the handler by reference; the .cpp includes the
// full type.
class Y4ManualNewsButtonHandler;

class Y4ManualNewsEventReporter : public Y4NewsEventReporter {
public:
    // Set during construction, so the type is in place before any event can be reported.
    Y4ManualNewsEventReporter() { setNewsType("manual"); }
    void onButtonImageDownloadStart(const Y4ManualNewsButtonHandler& handler);
    void onButtonImageDownloadErrorWithError(const Y4ManualNewsButtonHandler& handler, const pf::Error& error);
    void onButtonImageCacheReadErrorWithError(const Y4ManualNewsButtonHandler& handler, const pf::Error& error);
    void onButtonImageZeroCacheReadError(const Y4ManualNewsButtonHandler& handler);
    void onButtonImageCacheWriteErrorWithSizeAndError(const Y4ManualNewsButtonHandler& handler, std::int64_t size,
                                                      const pf::Error& error);
    void onButtonImagePrepareStart(const Y4ManualNewsButtonHandler& handler);
    void onButtonImagePrepareFinishAndFromCache(const Y4ManualNewsButtonHandler& handler, bool fromCache);
    // The valid argument is the caller's result of validating the news context.
    void onButtonTextureErrorWithHandlerAndValidContext(const DataPtr& context,
                                                        const Y4ManualNewsButtonHandler& handler, bool valid);
};
