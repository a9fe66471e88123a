#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDUtil.h"

#include <regex>

namespace {
// Inserts text after every match of the pattern.
std::string insertAfterEach(const std::string& html, const std::regex& pattern, const std::string& text) {
    std::string out;
    auto last = html.cbegin();
    for (std::sregex_iterator it(html.cbegin(), html.cend(), pattern), end; it != end; ++it) {
        const auto matchEnd = html.cbegin() + it->position(0) + it->length(0);
        out.append(last, matchEnd);
        out += text;
        last = matchEnd;
    }
    out.append(last, html.cend());
    return out;
}
} // namespace

std::optional<std::string> Y4QXMRAIDUtil::processRawHtml(const std::string& rawHtml) {
    return processRawHtmlFrameIsInterstitial(rawHtml, pf::Rect{}, false);
}

std::optional<std::string> Y4QXMRAIDUtil::processRawHtmlFrameIsInterstitial(const std::string& rawHtml,
                                                                            const pf::Rect& frame,
                                                                            bool isInterstitial) {
    static const std::regex mraidScript("<script\\s+[^>]*\\bsrc\\s*=\\s*([\"'])mraid\\.js\\1[^>]*>\\s*</script>\\n*",
                                        std::regex::ECMAScript | std::regex::icase);
    static const std::regex htmlTag("<html[^>]*>", std::regex::ECMAScript | std::regex::icase);
    static const std::regex headTag("<head[^>]*>", std::regex::ECMAScript | std::regex::icase);

    std::string html = std::regex_replace(rawHtml, mraidScript, "");
    const bool hasHtml = rawHtml.find("<html") != std::string::npos;
    const bool hasHead = rawHtml.find("<head") != std::string::npos;
    const bool hasBody = rawHtml.find("<body") != std::string::npos;
    if ((!hasHtml && (hasHead || hasBody)) || (hasHtml && !hasBody))
        return std::nullopt;

    if (!hasHtml) {
        int minHeight, minWidth;
        if (isInterstitial) {
            const bool large = int(frame.width()) >= 768;
            minHeight = large ? 1024 : 480;
            minWidth = large ? 768 : 320;
        } else {
            minHeight = int(frame.height());
            minWidth = int(frame.width());
        }
        html = "<html>\n<head>\n</head>\n<body>\n<div style='position: absolute;left: 50%;top:50%;"
               "-webkit-transform: translateX(-50%) translateY(-50%); -ms-transform:translateX(-50%) "
               "translateY(-50%);transform: translateX(-50%) translateY(-50%); min-height:" +
               std::to_string(minHeight) + "; min-width:" + std::to_string(minWidth) +
               "; background-color:white;' align='center'>\n" + html + "</div>\n</body>\n</html>";
    } else if (!hasHead) {
        html = insertAfterEach(html, htmlTag, "\n<head>\n</head>");
    }
    return insertAfterEach(html, headTag,
                           "\n<meta name='viewport' content='width=100%%, initial-scale=1.0, minimum-scale=1.0, "
                           "maximum-scale=1.0, user-scalable=no' />\n<style>\nbody { margin:0; padding:0; "
                           "background-color: transparent;}\n*:not(input) { -webkit-touch-callout:none; "
                           "-webkit-user-select:none; -webkit-text-size-adjust:none; }\n</style>");
}
