// An ad's HTML through the MRAID preparation: the script reference's removal, the wrapping of a fragment
// and the head's additions, for a banner and for an interstitial.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzEntries.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDUtil.h"

int corvoFuzzMraidHtml(const std::uint8_t* data, std::size_t size) {
    const std::string html(reinterpret_cast<const char*>(data), size);
    (void)Y4QXMRAIDUtil::processRawHtml(html);
    (void)Y4QXMRAIDUtil::processRawHtmlFrameIsInterstitial(html, pf::Rect(0, 0, 320, 50), false);
    (void)Y4QXMRAIDUtil::processRawHtmlFrameIsInterstitial(html, pf::Rect(0, 0, 1024, 768), true);
    return 0;
}
