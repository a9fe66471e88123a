/*
 * Checks how a VAST model answers questions over a chain of documents, and how single texts are
 * read as numbers, flags and URLs. Documents go in as raw bytes, outermost first, and that order
 * decides the order of the combined lists. Most model tests share a wrapper and an inline ad
 * joined by one helper. The reading and cleaning rules are also tested directly through static
 * functions, without a document.
 */
#include <gtest/gtest.h>

#include <optional>

#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVASTModel.h"
#include "support/CaseName.h"

namespace {

std::vector<std::uint8_t> modelBytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// Shares the start event and the impression element with the inline ad below, so that merging and
// its order can be seen.
const char* kWrapper = R"(<VAST version="2.0"><Ad><Wrapper>
  <VASTAdTagURI>http://ads.example/inline</VASTAdTagURI>
  <Impression id="w">http://t.example/wrap-imp</Impression>
  <Creatives><Creative><Linear><TrackingEvents>
    <Tracking event="start">http://t.example/wrap-start</Tracking>
  </TrackingEvents></Linear></Creative></Creatives>
</Wrapper></Ad></VAST>)";

// Untidy on purpose: an address padded with blanks, an empty impression, a tracking element
// without an event, one whose text is no URL, and attributes that are not clean numbers. The
// version differs from the wrapper's, which shows whose version the model reports.
const char* kInline = R"(<VAST version="2.0.1"><Ad><InLine>
  <Impression><![CDATA[
    http://t.example/imp?a=1|2 ]]></Impression>
  <Impression/>
  <Error>http://t.example/err</Error>
  <Creatives><Creative><Linear>
    <TrackingEvents>
      <Tracking event="start">http://t.example/start</Tracking>
      <Tracking event="midpoint">http://t.example/mid</Tracking>
      <Tracking>http://t.example/no-event</Tracking>
      <Tracking event="pause">not a url</Tracking>
    </TrackingEvents>
    <VideoClicks>
      <ClickThrough><!-- target --><![CDATA[http://click.example/go]]></ClickThrough>
      <ClickTracking id="c1">http://t.example/click</ClickTracking>
    </VideoClicks>
    <MediaFiles>
      <MediaFile delivery="progressive" type="video/mp4" bitrate="500kbps" width="640" height="360"
                 scalable="false" maintainAspectRatio="YES" apiFramework="none"><![CDATA[ http://m.example/a.mp4 ]]></MediaFile>
      <MediaFile type="video/x-flv" width="x">http://m.example/b.flv</MediaFile>
    </MediaFiles>
  </Linear></Creative></Creatives>
</InLine></Ad></VAST>)";

// The wrapper must be added first, as the tests expect its entries ahead of those of the inline
// ad.
Y4QXVASTModel chain() {
    Y4QXVASTModel model;
    model.addVASTDocument(modelBytes(kWrapper));
    model.addVASTDocument(modelBytes(kInline));
    return model;
}

TEST(Y4QXVASTModelTest, UrlListsCombineTheChainOutermostFirst) {
    auto model = chain();
    auto impressions = model.impressions();
    ASSERT_TRUE(impressions);
    // One from the wrapper and two from the inline ad. The empty element keeps its place in the
    // list although it has no URL.
    ASSERT_EQ(impressions->size(), 3u);
    EXPECT_EQ(impressions->at(0).id_(), "w");
    EXPECT_EQ(impressions->at(0).url(), "http://t.example/wrap-imp");
    EXPECT_EQ(impressions->at(1).url(), "http://t.example/imp?a=1%7c2"); // trimmed CDATA, "|" escaped
    EXPECT_FALSE(impressions->at(2).url());                              // no text: no URL
    EXPECT_EQ(model.errors()->size(), 1u);
    EXPECT_EQ(model.clickTracking()->at(0).id_(), "c1");
    // The comment before the CDATA is skipped.
    EXPECT_EQ(model.clickThrough()->url(), "http://click.example/go");
    // The outermost document answers; the inline ad says 2.0.1.
    EXPECT_EQ(model.vastVersion(), "2.0");
}

TEST(Y4QXVASTModelTest, TrackingEventsMergeInDocumentOrder) {
    auto events = chain().trackingEvents();
    ASSERT_TRUE(events);
    // Both documents name the start event, so their addresses join in one list, the wrapper's
    // first.
    EXPECT_EQ(events->at("start"), (std::vector<std::string>{"http://t.example/wrap-start", "http://t.example/start"}));
    EXPECT_EQ(events->at("midpoint").size(), 1u);
    EXPECT_EQ(events->size(), 2u); // the element without event and the bad URL add nothing
}

TEST(Y4QXVASTModelTest, MediaFileAttributes) {
    auto files = chain().mediaFiles();
    ASSERT_TRUE(files);
    ASSERT_EQ(files->size(), 2u);
    const auto& a = files->at(0);
    EXPECT_EQ(a.type(), "video/mp4");
    EXPECT_EQ(a.delivery(), "progressive");
    // Written as "500kbps": the reading stops at the first character that is not a digit.
    EXPECT_EQ(a.bitrate(), 500);
    EXPECT_EQ(a.width(), 640);
    EXPECT_EQ(a.height(), 360);
    EXPECT_FALSE(a.scalable());
    EXPECT_TRUE(a.maintainAspectRatio());
    EXPECT_EQ(a.apiFramework(), "none");
    EXPECT_EQ(a.url(), "http://m.example/a.mp4");
    const auto& b = files->at(1);
    // The width "x" has no digits and the height is absent. Both read as 0, so a caller cannot
    // tell a bad size from a missing one.
    EXPECT_EQ(b.width(), 0);
    EXPECT_EQ(b.height(), 0);
    // The defaults differ: without the attributes, a file counts as scalable but not as keeping
    // its aspect ratio.
    EXPECT_TRUE(b.scalable());
    EXPECT_FALSE(b.maintainAspectRatio());
    EXPECT_FALSE(b.id_());
}

TEST(Y4QXVASTModelTest, EmptyModelAndDocumentWithoutMatchesAnswerNothing) {
    Y4QXVASTModel empty;
    // Nothing found is an absent value, not an empty list, so callers have to test for it before
    // reading.
    EXPECT_FALSE(empty.impressions());
    EXPECT_FALSE(empty.trackingEvents());
    EXPECT_FALSE(empty.mediaFiles());
    EXPECT_FALSE(empty.clickThrough());
    EXPECT_FALSE(empty.vastVersion());
    Y4QXVASTModel plain;
    plain.addVASTDocument(modelBytes("<VAST version=\"2.0\"><Ad><InLine><Tracking event=\"start\">http://x/</Tracking>"
                                     "</InLine></Ad></VAST>"));
    EXPECT_FALSE(plain.trackingEvents()); // Tracking outside Linear
}

// The parsed documents outlive the model they were parsed for when it was copied, and one that does
// not parse is left out of every answer while the rest of the chain still answers.
TEST(Y4QXVASTModelTest, CopiesKeepTheParsedChainAndABrokenDocumentIsSkipped) {
    // Declared outside the block so that the copy is still there after the model it was taken from
    // is destroyed.
    std::optional<Y4QXVASTModel> copy;
    {
        Y4QXVASTModel model;
        // The elements are never closed, so this document does not parse, yet it keeps its place
        // as the outermost one.
        model.addVASTDocument(modelBytes("<VAST version=\"2.0\"><Ad><Wrapper>"));
        model.addVASTDocument(modelBytes(kInline));
        copy = model;
    }
    EXPECT_FALSE(copy->vastVersion()); // the broken one is the first
    const auto impressions = copy->impressions();
    ASSERT_TRUE(impressions);
    // Both come from the inline ad: the escaped address and the empty element.
    ASSERT_EQ(impressions->size(), 2u);
    ASSERT_TRUE(copy->mediaFiles());
    EXPECT_EQ(copy->mediaFiles()->size(), 2u);
    EXPECT_EQ(copy->impressions()->size(), 2u); // read again: the same answer
}

// One text with its two independent readings, as a number and as a flag.
struct ReadCase {
    const char* text;
    int intValue;
    bool boolValue;
};

class Y4QXVASTMediaFileReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(Y4QXVASTMediaFileReadTest, PlatformTextReadings) {
    EXPECT_EQ(Y4QXVASTMediaFile::intValue(GetParam().text), GetParam().intValue);
    EXPECT_EQ(Y4QXVASTMediaFile::boolValue(GetParam().text), GetParam().boolValue);
}

// The number skips leading blanks and stops at the first other character, so " 12px" gives 12;
// without digits it is 0. Too large a value is held at the greatest 32-bit integer, 2147483647.
// The flag is true for "true" and "Yes", and for numbers other than zero: "007" and "-3" are true,
// "0" is not.
INSTANTIATE_TEST_SUITE_P(Y4QXVASTMediaFile, Y4QXVASTMediaFileReadTest,
                         ::testing::Values(ReadCase{"640", 640, true}, ReadCase{" 12px", 12, true},
                                           ReadCase{"abc", 0, false}, ReadCase{"", 0, false}, ReadCase{"true", 0, true},
                                           ReadCase{"Yes", 0, true}, ReadCase{"false", 0, false},
                                           ReadCase{"no", 0, false}, ReadCase{"007", 7, true}, ReadCase{"0", 0, false},
                                           ReadCase{"-3", -3, true}, ReadCase{"99999999999", 2147483647, true}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             // Test names may hold only letters, digits and underscores, which
                             // texts such as "-3" or the empty one do not satisfy, so the index is
                             // passed along with the text.
                             return corvo::test::caseName(info.index, p.text);
                         });

TEST(Y4QXVASTModelTest, UrlCleaning) {
    // Blanks and line breaks around the address are dropped first, then "|" becomes "%7c". The
    // escape is in lower case, unlike those of the non-ASCII bytes below, and the comparison is
    // exact.
    EXPECT_EQ(Y4QXVASTModel::urlWithCleanString(std::string("\n http://a.example/x?q=1|2\r\n")),
              "http://a.example/x?q=1%7c2");
    EXPECT_FALSE(Y4QXVASTModel::urlWithCleanString(std::string("  ")));
    // A blank inside the address is not escaped; it makes the whole text unusable.
    EXPECT_FALSE(Y4QXVASTModel::urlWithCleanString(std::string("http://a b")));
    EXPECT_FALSE(Y4QXVASTModel::urlWithCleanString(std::nullopt));
    // Characters outside ASCII (here from a Latin-1 or a UTF-8 ad alike, both read as UTF-8) are
    // percent-encoded as their UTF-8 bytes; a blank still makes no URL.
    EXPECT_EQ(Y4QXVASTModel::urlWithCleanString(std::string("http://a.example/caf\xC3\xA9?q=\xE6\x97\xA5|1")),
              "http://a.example/caf%C3%A9?q=%E6%97%A5%7c1");
    EXPECT_FALSE(Y4QXVASTModel::urlWithCleanString(std::string("http://a.example/caf\xC3\xA9 x")));
    // A media file cleans its address by the same rules: each accented letter is two bytes in
    // UTF-8, C3 A9, and becomes "%C3%A9".
    const Y4QXVASTMediaFile media(std::nullopt, "progressive", "video/mp4", std::nullopt, "320", "180", std::nullopt,
                                  std::nullopt, std::nullopt, std::string("http://a.example/\xC3\xA9t\xC3\xA9.mp4"));
    EXPECT_EQ(media.url(), "http://a.example/%C3%A9t%C3%A9.mp4");
}

} // namespace
