/*
 * Compares the pages Y4QXMRAIDUtil builds from raw ad HTML with whole expected strings. Fragments
 * are expected inside a full page with a centred box, documents with a head and the shared extras
 * inserted, and script tags that load mraid.js taken out. The result tests as true or false and
 * also compares with a string, so a refusal is an empty result, not an empty page. The two
 * constants and helper above the tests spell the expected markup, so a change of one space in the
 * utility's output fails here.
 */
#include <gtest/gtest.h>

#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDUtil.h"

namespace {

// Starts with a newline but ends without one: the tests add the closing newline only where the
// head itself is new. Nothing formats this text, so both percent signs are expected in the page.
const std::string kHeadExtras =
    "\n<meta name='viewport' content='width=100%%, initial-scale=1.0, minimum-scale=1.0, maximum-scale=1.0, "
    "user-scalable=no' />\n<style>\nbody { margin:0; padding:0; background-color: transparent;}\n*:not(input) { "
    "-webkit-touch-callout:none; -webkit-user-select:none; -webkit-text-size-adjust:none; }\n</style>";

// Takes height before width, the reverse of the order in a frame. Sizes are whole numbers, so a
// fractional frame size has to be cut before it gets here.
std::string wrapped(const std::string& fragment, int minHeight, int minWidth) {
    return "<html>\n<head>" + kHeadExtras +
           "\n</head>\n<body>\n<div style='position: absolute;left: 50%;top:50%;-webkit-transform: translateX(-50%) "
           "translateY(-50%); -ms-transform:translateX(-50%) translateY(-50%);transform: translateX(-50%) "
           "translateY(-50%); min-height:" +
           std::to_string(minHeight) + "; min-width:" + std::to_string(minWidth) +
           "; background-color:white;' align='center'>\n" + fragment + "</div>\n</body>\n</html>";
}

TEST(Y4QXMRAIDUtilTest, FragmentsAreWrappedWithTheSizesOfTheirPlacement) {
    // An interstitial at least 768 wide gets the large size, 1024 by 768.
    EXPECT_EQ(Y4QXMRAIDUtil::processRawHtmlFrameIsInterstitial("<div>ad</div>", {0, 0, 768, 1024}, true),
              wrapped("<div>ad</div>", 1024, 768));
    // Just under the 768 limit the size falls to 480 by 320, whatever the frame's own height.
    EXPECT_EQ(Y4QXMRAIDUtil::processRawHtmlFrameIsInterstitial("<div>ad</div>", {0, 0, 767.9, 1024}, true),
              wrapped("<div>ad</div>", 480, 320));
    // A banner uses its own frame with fractions cut, not rounded: 320.7 by 50.9 gives 320 and 50.
    // Its origin of (5, 5) plays no part.
    EXPECT_EQ(Y4QXMRAIDUtil::processRawHtmlFrameIsInterstitial("<div>ad</div>", {5, 5, 320.7, 50.9}, false),
              wrapped("<div>ad</div>", 50, 320));
    // With no frame given, both minimum sizes are 0.
    EXPECT_EQ(Y4QXMRAIDUtil::processRawHtml("x"), wrapped("x", 0, 0));
}

TEST(Y4QXMRAIDUtilTest, DocumentsGainAHeadAndItsExtras) {
    // A missing head is added straight after the html tag, with line breaks around the extras.
    EXPECT_EQ(Y4QXMRAIDUtil::processRawHtml("<html><body>ad</body></html>"),
              "<html>\n<head>" + kHeadExtras + "\n</head><body>ad</body></html>");
    // An existing head keeps its attributes and content; the extras go in front of the title, with
    // no closing line break.
    EXPECT_EQ(Y4QXMRAIDUtil::processRawHtml("<html lang=en><head id=h><title>t</title></head><body>ad</body></html>"),
              "<html lang=en><head id=h>" + kHeadExtras + "<title>t</title></head><body>ad</body></html>");
}

// Refused are a body without html, a head without html, and html without a body.
TEST(Y4QXMRAIDUtilTest, ThreeShapesAreRefused) {
    EXPECT_FALSE(Y4QXMRAIDUtil::processRawHtml("<body>ad</body>"));
    EXPECT_FALSE(Y4QXMRAIDUtil::processRawHtml("<head></head><div>ad</div>"));
    EXPECT_FALSE(Y4QXMRAIDUtil::processRawHtml("<html><head></head></html>"));
    // The checks read the letter case exactly: upper-case tags count as a fragment.
    EXPECT_TRUE(Y4QXMRAIDUtil::processRawHtml("<BODY>ad</BODY>"));
}

TEST(Y4QXMRAIDUtilTest, OnlyScriptTagsLoadingMraidJsAreRemoved) {
    const std::string page = "<html><head>"
                             "<SCRIPT type=\"text/javascript\" SRC = 'mraid.js' > </SCRIPT>\n\n"
                             "<script src=\"mraid.js\"></script>"
                             "<script src=\"lib/mraid.js\"></script>"
                             "<script src=\"mraid.js'></script>"
                             "</head><body>ad</body></html>";
    // Both plain mraid.js tags go, together with the line breaks after the first. The path
    // "lib/mraid.js" and the mismatched quotes do not fit the rule and stay.
    EXPECT_EQ(Y4QXMRAIDUtil::processRawHtml(page), "<html><head>" + kHeadExtras +
                                                       "<script src=\"lib/mraid.js\"></script>"
                                                       "<script src=\"mraid.js'></script>"
                                                       "</head><body>ad</body></html>");
}

TEST(Y4QXMRAIDUtilTest, ScriptTagsAreReadAsTheTagRuleReadsThem) {
    struct Case {
        std::string body, kept;
    };
    // Over 60,000 characters in one attribute: matching must get through it without failing, and
    // the tag must stay since it loads something else.
    const std::string bigData =
        "<script src=\"data:text/javascript;base64," + std::string(60'000, 'A') + "\"></script>";
    const Case cases[] = {
        // A src after other attributes, even one ending an attribute name after a hyphen.
        {"<script\tasync src='mraid.js'></script>x", "x"},
        {"<script data-src='mraid.js'></script>x", "x"},
        {"<script xsrc='mraid.js'></script>x", "<script xsrc='mraid.js'></script>x"},
        {"<scriptsrc='mraid.js'></script>x", "<scriptsrc='mraid.js'></script>x"},
        {"<script src='mraid.js'>x</script>", "<script src='mraid.js'>x</script>"},
        {"<script src='mraid.js'></script>\n<script src='MRAID.JS'></script>\n\nx", "x"},
        // The tag runs to its first '>', so an earlier "<script" inside it starts the match.
        {"<script <script src='mraid.js'></script>x", "x"},
        {"<script src='mraid.js' <script src='a.js'></script>x", "x"},
        {"<script src='mraid.js'", "<script src='mraid.js'"},
        {"<script src='a.js'></script><script src='mraid.js'></script>", "<script src='a.js'></script>"},
        // Long attributes and many unclosed openings.
        {bigData + "x", bigData + "x"},
        {std::string(20'000, '<') + "<script " + std::string(50'000, ' '),
         std::string(20'000, '<') + "<script " + std::string(50'000, ' ')},
    };
    for (const auto& c : cases) {
        // Bodies run to some 70,000 characters, so the trace shows the first 60.
        SCOPED_TRACE(c.body.substr(0, 60));
        EXPECT_EQ(Y4QXMRAIDUtil::processRawHtml("<html><head></head><body>" + c.body + "</body></html>"),
                  "<html><head>" + kHeadExtras + "</head><body>" + c.kept + "</body></html>");
    }
}

TEST(Y4QXMRAIDUtilTest, LongTagsGetTheirInsertions) {
    // Long enough that a matcher recursing once per character could run out of stack.
    const std::string attributes(60'000, 'a');
    EXPECT_EQ(Y4QXMRAIDUtil::processRawHtml("<html " + attributes + "><body>ad</body></html>"),
              "<html " + attributes + ">\n<head>" + kHeadExtras + "\n</head><body>ad</body></html>");
    // A "<head" that never closes gets nothing.
    EXPECT_EQ(Y4QXMRAIDUtil::processRawHtml("<html><body>ad</body><head " + attributes),
              "<html><body>ad</body><head " + attributes);
}

} // namespace
