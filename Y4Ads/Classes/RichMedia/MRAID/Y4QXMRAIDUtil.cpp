#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDUtil.h"

#include <cstddef>
#include <string_view>

// The tag searches are plain scans that look at each character a bounded number of times: the ad's
// HTML can be large, and a backtracking matcher recursing per character runs out of stack on it.
namespace {

bool mraidUtilIsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool mraidUtilIsWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

char mraidUtilLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether `word` (lower case) is at `pos`, in any letter case.
bool mraidUtilHasAt(std::string_view html, std::size_t pos, std::string_view word) {
    if (pos > html.size() || html.size() - pos < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (mraidUtilLower(html[pos + i]) != word[i])
            return false;
    return true;
}

// The next `word` (lower case) at or after `from`, in any letter case.
std::size_t mraidUtilFind(std::string_view html, std::string_view word, std::size_t from) {
    for (std::size_t i = from; i < html.size(); ++i)
        if (mraidUtilLower(html[i]) == word[0] && mraidUtilHasAt(html, i, word))
            return i;
    return std::string_view::npos;
}

std::size_t mraidUtilSkipSpace(std::string_view html, std::size_t pos) {
    while (pos < html.size() && mraidUtilIsSpace(html[pos]))
        ++pos;
    return pos;
}

// Whether an attribute src="mraid.js" (either quote, any letter case, blanks around "=") starts at
// `pos`, the character before it being no word character.
bool mraidUtilSrcAt(std::string_view html, std::size_t pos) {
    if (pos == 0 || mraidUtilIsWordChar(html[pos - 1]) || !mraidUtilHasAt(html, pos, "src"))
        return false;
    std::size_t i = mraidUtilSkipSpace(html, pos + 3);
    if (i >= html.size() || html[i] != '=')
        return false;
    i = mraidUtilSkipSpace(html, i + 1);
    if (i >= html.size() || (html[i] != '"' && html[i] != '\''))
        return false;
    const char quote = html[i];
    return mraidUtilHasAt(html, i + 1, "mraid.js") && i + 9 < html.size() && html[i + 9] == quote;
}

// Removes every script tag that loads mraid.js with an empty body, its closing tag and the line
// breaks after it: "<script", blanks, then attributes up to the tag's first '>' among which such a
// src stands, then blanks, "</script>" and line breaks.
std::string mraidUtilRemoveMraidScripts(std::string_view html) {
    std::string out;
    std::size_t copied = 0;
    // What is known of the tag ending at `close`, shared by every "<script" before it.
    std::size_t close = std::string_view::npos, lastSrc = std::string_view::npos, scanned = 0, matchEnd = 0;
    bool tailChecked = false;
    for (std::size_t at = mraidUtilFind(html, "<script", 0); at != std::string_view::npos;
         at = mraidUtilFind(html, "<script", at + 1)) {
        const std::size_t attributes = at + 7;
        if (attributes >= html.size() || !mraidUtilIsSpace(html[attributes]))
            continue;
        if (close == std::string_view::npos || close < attributes) {
            close = html.find('>', attributes);
            if (close == std::string_view::npos)
                break;
            lastSrc = std::string_view::npos;
            scanned = attributes + 1;
            tailChecked = false;
        }
        for (; scanned < close; ++scanned)
            if (mraidUtilSrcAt(html, scanned))
                lastSrc = scanned;
        if (lastSrc == std::string_view::npos || lastSrc < attributes + 1)
            continue;
        if (!tailChecked) {
            tailChecked = true;
            matchEnd = std::string_view::npos;
            const std::size_t closing = mraidUtilSkipSpace(html, close + 1);
            if (mraidUtilHasAt(html, closing, "</script>")) {
                matchEnd = closing + 9;
                while (matchEnd < html.size() && html[matchEnd] == '\n')
                    ++matchEnd;
            }
        }
        if (matchEnd == std::string_view::npos)
            continue;
        out.append(html.substr(copied, at - copied));
        copied = matchEnd;
        at = matchEnd - 1;
        close = std::string_view::npos;
    }
    out.append(html.substr(copied));
    return out;
}

// Inserts text after every tag that starts with `opening` (any letter case) and runs to its first '>'.
std::string mraidUtilInsertAfterEach(std::string_view html, std::string_view opening, const std::string& text) {
    std::string out;
    std::size_t copied = 0;
    for (std::size_t at = mraidUtilFind(html, opening, 0); at != std::string_view::npos;) {
        const std::size_t close = html.find('>', at + opening.size());
        if (close == std::string_view::npos)
            break;
        out.append(html.substr(copied, close + 1 - copied));
        out += text;
        copied = close + 1;
        at = mraidUtilFind(html, opening, close + 1);
    }
    out.append(html.substr(copied));
    return out;
}

} // namespace

std::optional<std::string> Y4QXMRAIDUtil::processRawHtml(const std::string& rawHtml) {
    return processRawHtmlFrameIsInterstitial(rawHtml, pf::Rect{}, false);
}

std::optional<std::string> Y4QXMRAIDUtil::processRawHtmlFrameIsInterstitial(const std::string& rawHtml,
                                                                            const pf::Rect& frame,
                                                                            bool isInterstitial) {
    std::string html = mraidUtilRemoveMraidScripts(rawHtml);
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
        html = mraidUtilInsertAfterEach(html, "<html", "\n<head>\n</head>");
    }
    return mraidUtilInsertAfterEach(
        html, "<head",
        "\n<meta name='viewport' content='width=100%%, initial-scale=1.0, minimum-scale=1.0, "
        "maximum-scale=1.0, user-scalable=no' />\n<style>\nbody { margin:0; padding:0; "
        "background-color: transparent;}\n*:not(input) { -webkit-touch-callout:none; "
        "-webkit-user-select:none; -webkit-text-size-adjust:none; }\n</style>");
}
