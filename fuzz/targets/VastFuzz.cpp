// A VAST document through the XML reader and the model, then every read the players make of it: the
// tracking lists, the click-through and the media files with both pickers. A wrapper's target is not
// fetched: the document goes into a model directly, as the parser's last step does.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzEntries.h"
#include "Y4Ads/Classes/RichMedia/Kit/Y4QXVASTMediaFilePicker.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVASTModel.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTMediaFilePicker.h"

int corvoFuzzVast(const std::uint8_t* data, std::size_t size) {
    Y4QXVASTModel model;
    model.addVASTDocument(std::vector<std::uint8_t>(data, data + size));
    // The chain of a wrapper and its inline ad: the same document twice combines its answers.
    model.addVASTDocument(std::vector<std::uint8_t>(data, data + size));
    (void)model.vastVersion();
    (void)model.errors();
    (void)model.impressions();
    (void)model.trackingEvents();
    if (const auto click = model.clickThrough())
        (void)Y4QXVASTModel::urlWithCleanString(click->url());
    (void)model.clickTracking();
    if (const auto files = model.mediaFiles()) {
        (void)Y4QXVASTMediaFilePicker::pick(*files);
        (void)Y4VASTMediaFilePicker::pickForSize(*files, 320, 180);
        (void)Y4VASTMediaFilePicker::hasPlayableMediaFile(*files);
    }
    return 0;
}
