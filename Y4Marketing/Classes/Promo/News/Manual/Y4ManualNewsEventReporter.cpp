/*
 * Turns each step in the life of a grid-button image into a named event of the button group. The
 * methods differ in the event name, the error text and the flag they pass to send(); each attaches
 * the JSON of the button's creative, so an event can be matched to its button.
 */
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsEventReporter.h"

#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsButtonHandler.h"

namespace {
// Dereferences the creative data unchecked, relying on the button handler's constructor, which
// refuses null data.
std::optional<nlohmann::json> manualEventButtonJson(const Y4ManualNewsButtonHandler& handler) {
    return handler.creativeData()->toJson();
}
} // namespace

void Y4ManualNewsEventReporter::onButtonImageDownloadStart(const Y4ManualNewsButtonHandler& handler) {
    send("button-image-download-start", kGroupButton, {}, {}, {}, manualEventButtonJson(handler));
}

void Y4ManualNewsEventReporter::onButtonImageDownloadErrorWithError(const Y4ManualNewsButtonHandler& handler,
                                                                    const pf::Error& error) {
    send("button-image-download-error", kGroupButton, error.description(), {}, {}, manualEventButtonJson(handler));
}

void Y4ManualNewsEventReporter::onButtonImageCacheReadErrorWithError(const Y4ManualNewsButtonHandler& handler,
                                                                     const pf::Error& error) {
    send("button-image-cache-read-error", kGroupButton, error.description(), {}, {}, manualEventButtonJson(handler));
}

// Shares its event name with the read error above; the fixed kZeroData text in the error slot
// tells the two apart.
void Y4ManualNewsEventReporter::onButtonImageZeroCacheReadError(const Y4ManualNewsButtonHandler& handler) {
    send("button-image-cache-read-error", kGroupButton, kZeroData, {}, {}, manualEventButtonJson(handler));
}

// The event carries the error text but not the size.
void Y4ManualNewsEventReporter::onButtonImageCacheWriteErrorWithSizeAndError(const Y4ManualNewsButtonHandler& handler,
                                                                             std::int64_t, const pf::Error& error) {
    send("button-image-cache-write-error", kGroupButton, error.description(), {}, {}, manualEventButtonJson(handler));
}

void Y4ManualNewsEventReporter::onButtonImagePrepareStart(const Y4ManualNewsButtonHandler& handler) {
    send("button-image-prepare-start", kGroupButton, {}, {}, {}, manualEventButtonJson(handler));
}

// The flag is the inverse of fromCache: an image taken from the cache sends flag(false), any other
// flag(true).
void Y4ManualNewsEventReporter::onButtonImagePrepareFinishAndFromCache(const Y4ManualNewsButtonHandler& handler,
                                                                       bool fromCache) {
    send("button-image-prepare-finish", kGroupButton, {}, {}, flag(!fromCache), manualEventButtonJson(handler));
}

// Here the flag slot holds the validity of the news context, so its meaning depends on the event
// name.
void Y4ManualNewsEventReporter::onButtonTextureErrorWithHandlerAndValidContext(const DataPtr&,
                                                                               const Y4ManualNewsButtonHandler& handler,
                                                                               bool valid) {
    send("button-texture-error", kGroupButton, {}, {}, flag(valid), manualEventButtonJson(handler));
}
