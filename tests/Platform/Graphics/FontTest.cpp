/*
 * Checks how fonts are looked up by name and how text is measured, wrapped, truncated and drawn,
 * largely by comparing one measurement with another instead of with fixed pixel counts. Expected
 * values come from measuring a short string such as one glyph or one line, so the tests depend on
 * the installed system font, DejaVu Sans, mainly for its family name. Drawing tests render onto a
 * small canvas, take an image of it and scan its pixels for ink or for a colour. One test builds
 * its own font file in memory, stores it in a temporary bundle and switches the bundle path, which
 * the fixture puts back afterwards.
 */
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <future>
#include <string>
#include <vector>

#include "GraphicsTestUtil.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/TextLayout.h"
#include "support/TestEnv.h"

using pf::Canvas;
using pf::Color;
using pf::Font;
using pf::LineBreakMode;
using pf::Rect;
using pf::Size;
using pf::TextAlignment;
using pf::TextLayout;
using pf::TextStyle;

namespace {

// Asks fontconfig for the closest installed face and returns its file path. A match is a nearest
// fit, so a family that is not installed can still give the path of some other font. The result is
// empty when there is no match or the match has no file.
std::string fontFile(const char* family) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string path;
    FcChar8* file = nullptr;
    // The string returned here belongs to the match pattern, so it is copied into path before that
    // pattern is destroyed.
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        path = reinterpret_cast<const char*>(file);
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return path;
}

// Writes the high byte first, as font files store numbers: 0x409 becomes 04 09. The vector must
// already reach at + 1, since nothing here grows it or checks the index.
void put16(std::vector<std::uint8_t>& v, std::size_t at, unsigned x) {
    v[at] = std::uint8_t(x >> 8);
    v[at + 1] = std::uint8_t(x);
}
void put32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
    put16(v, at, x >> 16);
    put16(v, at + 2, x & 0xFFFF);
}
unsigned get16(const std::vector<std::uint8_t>& v, std::size_t at) {
    return unsigned(v[at]) << 8 | v[at + 1];
}

// A copy of a TrueType font whose naming table answers to another family, so a test can ship a
// font no system has. The new table goes at the end of the file and the directory points to it.
std::vector<std::uint8_t> renamedFont(std::vector<std::uint8_t> font, const std::string& family,
                                      const std::string& postscript) {
    // The numbers are the standard name identifiers: 1 is the family, 2 the style, 4 the full name
    // and 6 the PostScript name. They stand in rising order because the table format wants its
    // records sorted.
    std::vector<std::pair<unsigned, std::string>> names = {{1, family}, {2, "Regular"}, {4, family}, {6, postscript}};
    // A 6-byte header and 12 bytes for each record make 54 bytes for the four names. The header
    // stores this size as the start of the string storage, so it has to be taken before the
    // strings are appended.
    std::vector<std::uint8_t> table(6 + names.size() * 12);
    put16(table, 0, 0);
    put16(table, 2, unsigned(names.size()));
    put16(table, 4, unsigned(table.size()));
    std::vector<std::uint8_t> strings;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::size_t r = 6 + i * 12;
        put16(table, r, 3);         // Windows
        put16(table, r + 2, 1);     // Unicode BMP
        put16(table, r + 4, 0x409); // English
        put16(table, r + 6, names[i].first);
        // Length and offset are in bytes, and the offset counts from the start of the string
        // storage. For "Corvo Test Sans", 15 characters, the first record holds length 30 and
        // offset 0, and "Regular" follows with length 14 and offset 30.
        put16(table, r + 8, unsigned(names[i].second.size() * 2));
        put16(table, r + 10, unsigned(strings.size()));
        for (char c : names[i].second) { // ASCII as UTF-16BE
            strings.push_back(0);
            strings.push_back(std::uint8_t(c));
        }
    }
    table.insert(table.end(), strings.begin(), strings.end());
    // Tables in a font file start on a 4-byte boundary, so the file is padded before the offset of
    // the new table is taken.
    while (font.size() % 4)
        font.push_back(0);
    const std::size_t offset = font.size();
    font.insert(font.end(), table.begin(), table.end());
    const unsigned tables = get16(font, 4);
    for (unsigned i = 0; i < tables; ++i) {
        // The directory follows a 12-byte header that holds the table count at byte 4. Each entry
        // has 16 bytes: tag, checksum, offset at +8 and length at +12. The old naming table stays
        // in the file, but no entry points to it any more.
        const std::size_t rec = 12 + i * 16;
        if (std::string(font.begin() + rec, font.begin() + rec + 4) == "name") {
            put32(font, rec + 8, std::uint32_t(offset));
            put32(font, rec + 12, std::uint32_t(table.size()));
        }
    }
    return font;
}

// The ink's horizontal extent in a canvas: the first and last columns with any pixel darker
// than the background (white) or with any coverage (transparent background).
std::pair<int, int> inkColumns(const Canvas& canvas) {
    const auto image = canvas.makeImage();
    // Both values stay at -1 when nothing was drawn, which callers can test for before they use
    // the range.
    int first = -1, last = -1;
    for (int x = 0; x < image->pixelWidth(); ++x)
        for (int y = 0; y < image->pixelHeight(); ++y) {
            const Color c = image->pixelColor(x, y);
            // White pixels do not count even at full coverage, so this measures dark or coloured
            // text, on a white canvas as well as on one that was not cleared.
            if (c.a > 0.2 && (c.r < 0.8 || c.g < 0.8 || c.b < 0.8)) {
                if (first < 0)
                    first = x;
                last = x;
                // One inked pixel is enough for a column, so the rest of it is skipped. Columns
                // are visited from left to right, which leaves last at the rightmost one.
                break;
            }
        }
    return {first, last};
}

// The predicate is a plain function pointer, so a lambda passed here must capture nothing.
int countPixels(const Canvas& canvas, bool (*pred)(const Color&)) {
    const auto image = canvas.makeImage();
    int n = 0;
    for (int y = 0; y < image->pixelHeight(); ++y)
        for (int x = 0; x < image->pixelWidth(); ++x)
            n += pred(image->pixelColor(x, y)) ? 1 : 0;
    return n;
}

// The bundle path is shared by the whole process, so the fixture saves it and restores it even
// after a failed assertion. Without that, a font folder set by one test would still apply in the
// next.
class FontTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        m_savedBundle = pf::Sandbox::bundlePath();
    }
    void TearDown() override {
        pf::Sandbox::setBundlePath(m_savedBundle);
        TestEnv::TearDown();
    }
    std::string m_savedBundle;
};

using TextLayoutTest = FontTest;

TEST_F(FontTest, SystemFontsAndNamedFaces) {
    const Font regular = Font::systemFont(20), bold = Font::boldSystemFont(20);
    EXPECT_EQ(regular.familyName(), "DejaVu Sans");
    EXPECT_EQ(regular.pointSize(), 20);
    EXPECT_FALSE(regular.isBold());
    EXPECT_TRUE(bold.isBold());
    EXPECT_EQ(Font().pointSize(), 17);
    EXPECT_GT(TextLayout::measure("Parrot", bold).width, TextLayout::measure("Parrot", regular).width);

    // A face can be asked for by its PostScript name, which also carries the weight, or by its
    // family name in any letter case.
    const Font psName = Font::named("DejaVuSans-Bold", 12);
    EXPECT_TRUE(Font::isAvailable("DejaVuSans-Bold"));
    EXPECT_EQ(psName.familyName(), "DejaVu Sans");
    EXPECT_TRUE(psName.isBold());
    EXPECT_EQ(Font::named("dejavu sans", 12).familyName(), "DejaVu Sans");

    // A face this machine lacks keeps its name and weight and draws with the system family.
    const Font light = Font::named("HelveticaNeue-Light", 15);
    EXPECT_FALSE(Font::isAvailable("HelveticaNeue-Light"));
    EXPECT_EQ(light.name(), "HelveticaNeue-Light");
    EXPECT_EQ(light.familyName(), "DejaVu Sans");
    EXPECT_FALSE(light.isBold());
    const Font smaller = light.withSize(14);
    EXPECT_EQ(smaller.name(), "HelveticaNeue-Light");
    EXPECT_EQ(smaller.pointSize(), 14);
    // Weight and slant are read from the name even though the face itself is missing.
    EXPECT_EQ(Font::named("HelveticaNeue-BoldItalic", 10).isItalic(), true);
    // Equality takes in the size, and changing the size keeps the requested name, so going back to
    // 15 points gives an equal font.
    EXPECT_EQ(light.withSize(15), light);
    EXPECT_FALSE(light.withSize(14) == light);

    EXPECT_GT(regular.ascender(), 0);
    EXPECT_LT(regular.descender(), 0);
    // Half a point of slack lets the measured height be rounded differently from the font's own
    // line height.
    EXPECT_NEAR(regular.lineHeight(), TextLayout::measure("Ag", regular).height, 0.5);
}

TEST_F(FontTest, BundleFontsAreRegisteredFromTheFontsFolder) {
    const std::string source = fontFile("DejaVu Sans:style=Book");
    ASSERT_FALSE(source.empty());
    auto bytes = pf::readFileBytes(source);
    ASSERT_TRUE(bytes);
    const std::string bundle = pf::joinPath(home(), "Bundle");
    pf::createDirectories(pf::joinPath(bundle, "Fonts"));
    ASSERT_TRUE(pf::writeFileAtomically(pf::joinPath(bundle, "Fonts/CorvoTestSans.ttf"),
                                        renamedFont(*bytes, "Corvo Test Sans", "CorvoTestSans-Regular")));

    // The name must be unknown before the switch. This shows that setting the bundle path is what
    // registers the fonts in the folder, with no further call.
    EXPECT_FALSE(Font::isAvailable("Corvo Test Sans"));
    pf::Sandbox::setBundlePath(bundle);
    EXPECT_TRUE(Font::isAvailable("Corvo Test Sans"));
    EXPECT_TRUE(Font::isAvailable("CorvoTestSans-Regular"));
    const Font font = Font::named("CorvoTestSans-Regular", 18);
    EXPECT_EQ(font.familyName(), "Corvo Test Sans");
    const auto families = Font::familyNames();
    EXPECT_NE(std::find(families.begin(), families.end(), "Corvo Test Sans"), families.end());
    // Same outlines as the system font, so the same measurements.
    EXPECT_DOUBLE_EQ(TextLayout::measure("Corvo", font).width,
                     TextLayout::measure("Corvo", Font::systemFont(18)).width);
}

// The suite name is an alias of the font fixture, so these tests get the same set-up and the same
// restored bundle path.
TEST_F(TextLayoutTest, MeasureGrowsWithTextAndScalesWithSize) {
    const Font font = Font::systemFont(16);
    const Size hello = TextLayout::measure("Hello", font);
    const Size world = TextLayout::measure("Hello world", font);
    EXPECT_GT(hello.width, 10);
    EXPECT_GT(world.width, hello.width);
    EXPECT_EQ(world.height, hello.height);
    // Empty text has no height either, not the height of one blank line.
    EXPECT_EQ(TextLayout::measure("", font), (Size{0, 0}));
    EXPECT_EQ(TextLayout::measure("two\nlines", font).height, 2 * hello.height);
    // Unhinted: twice the size is twice the width, and the answer does not vary between calls
    // or threads.
    EXPECT_NEAR(TextLayout::measure("Hello", font.withSize(32)).width, 2 * hello.width, 0.01 * hello.width);
    EXPECT_EQ(TextLayout::measure("Hello", font), hello);
    // The thread makes its own font, so nothing is shared with the test thread, and get() waits
    // for the result.
    const Size fromThread =
        std::async(std::launch::async, [] { return TextLayout::measure("Hello", Font::systemFont(16)); }).get();
    EXPECT_EQ(fromThread, hello);
    // Bytes that are not UTF-8 measure as replacement characters rather than failing.
    EXPECT_GT(TextLayout::measure(std::string("ab\xff\xfe"), font).width, TextLayout::measure("ab", font).width);
}

TEST_F(TextLayoutTest, WrapsAtWordsWithinTheWidth) {
    const Font font = Font::systemFont(16);
    const std::string text = "the quick brown fox jumps over the lazy dog";
    const double line = TextLayout::measure("x", font).height;
    const Size wrapped = TextLayout::measure(text, font, 120);
    EXPECT_LE(wrapped.width, 120);
    EXPECT_GE(wrapped.height, 3 * line);
    // The last argument limits the lines. The text needs at least three at this width, so a limit
    // of two gives exactly two line heights.
    EXPECT_EQ(TextLayout::measure(text, font, 120, LineBreakMode::WordWrap, 2).height, 2 * line);
    EXPECT_EQ(TextLayout::measure(text, font, 2000).height, line);

    // "aaaa bbbb" in room for "aaaa bb": the break falls at the space, not inside the word.
    const double room = TextLayout::measure("aaaa bb", font).width;
    // A height of 0 sets no limit, here and in the other boxes of these tests that pass it.
    TextLayout words("aaaa bbbb", TextStyle{font}, Size{room, 0});
    EXPECT_EQ(words.lineCount(), 2);
    // The bound includes the space after "aaaa", so the check holds whether or not trailing space
    // counts towards the width.
    EXPECT_LE(words.size().width, TextLayout::measure("aaaa ", font).width + 0.01);
    TextStyle chars{font};
    chars.lineBreakMode = LineBreakMode::CharWrap;
    TextLayout letters("aaaa bbbb", chars, Size{room, 0});
    EXPECT_EQ(letters.lineCount(), 2);
    EXPECT_LE(letters.size().width, room);
    EXPECT_GT(letters.size().width, words.size().width + 1); // the break fell inside "bbbb"

    // A word longer than the line breaks rather than overflowing.
    const Size longWord = TextLayout::measure("Supercalifragilistic", font, 60);
    EXPECT_LE(longWord.width, 60);
    EXPECT_GE(longWord.height, 2 * line);
}

TEST_F(TextLayoutTest, ChineseAndJapaneseWrapBetweenCharacters) {
    const Font font = Font::systemFont(20);
    const double glyph = TextLayout::measure("\u4e00", font).width; // 一
    // A glyph of almost no width would make the boxes below meaningless, so the test stops here.
    ASSERT_GT(glyph, 5);
    // Eight ideographs without a single space in room for three and a half.
    const std::string han = "\u4e00\u4e8c\u4e09\u56db\u4e94\u516d\u4e03\u516b";
    TextLayout chinese(han, TextStyle{font}, Size{glyph * 3.5, 0});
    // Three glyphs fit in a width of 3.5, so eight split as 3, 3 and 2. The widest line is
    // therefore three glyphs.
    EXPECT_EQ(chinese.lineCount(), 3);
    EXPECT_NEAR(chinese.size().width, 3 * glyph, 0.01);
    // Japanese punctuation never starts a line: "一二三。" in room for three pushes 三 down with it.
    TextLayout japanese("\u4e00\u4e8c\u4e09\u3002", TextStyle{font}, Size{glyph * 3.2, 0});
    // Three ideographs would fit in 3.2 glyphs, but the full stop would then open the second line.
    // The split is 2 and 2, so the widest line is two glyphs.
    EXPECT_EQ(japanese.lineCount(), 2);
    EXPECT_NEAR(japanese.size().width, 2 * glyph, 0.01);
}

TEST_F(TextLayoutTest, TruncationAndLineLimit) {
    const Font font = Font::systemFont(16);
    const std::string text = "the quick brown fox jumps over the lazy dog";
    TextStyle tail{font};
    tail.lineBreakMode = LineBreakMode::TruncateTail;
    tail.numberOfLines = 1;
    TextLayout one(text, tail, Size{100, 40});
    EXPECT_EQ(one.lineCount(), 1);
    EXPECT_TRUE(one.isTruncated());
    EXPECT_LE(one.size().width, 100);

    tail.numberOfLines = 0; // limited by the box's height instead: two lines fit in 40
    TextLayout boxed(text, tail, Size{100, 40});
    EXPECT_EQ(boxed.lineCount(), 2);
    EXPECT_TRUE(boxed.isTruncated());

    TextStyle wrap{font};
    wrap.numberOfLines = 2;
    TextLayout limited(text, wrap, Size{100, 0});
    EXPECT_EQ(limited.lineCount(), 2);
    EXPECT_TRUE(limited.isTruncated());
    // The same two-line style reports no truncation when all the text fits, so the flag tells of
    // dropped text and not of a limit being set.
    EXPECT_FALSE(TextLayout("short", wrap, Size{100, 0}).isTruncated());
}

TEST_F(TextLayoutTest, DrawsWithinTheBoxAtTheAlignment) {
    const Font font = Font::boldSystemFont(20);
    const double width = TextLayout::measure("Corvo", font).width;
    std::pair<int, int> ink[3];
    const TextAlignment alignments[3] = {TextAlignment::Left, TextAlignment::Center, TextAlignment::Right};
    for (int i = 0; i < 3; ++i) {
        Canvas canvas(200, 40);
        canvas.clear(Color::white());
        TextStyle style{font};
        style.alignment = alignments[i];
        TextLayout::drawInRect(canvas, "Corvo", Rect(0, 0, 200, 40), style);
        ink[i] = inkColumns(canvas);
        // A first column of -1 means that nothing was drawn, and the position checks after the
        // loop would make no sense.
        ASSERT_GE(ink[i].first, 0) << i;
        EXPECT_LE(ink[i].second - ink[i].first, width + 1) << i;
    }
    EXPECT_LT(ink[0].first, 4);
    // Centred text starts at half the free space: a width of 60 in a box of 200 would start at 70.
    // The slack of 4 allows for the blank margin beside the first letter.
    EXPECT_NEAR(ink[1].first, (200 - width) / 2, 4);
    EXPECT_GT(ink[2].second, 195);

    // Content scaling: the same text on a 2x canvas covers twice the pixels across.
    Canvas retina(400, 80, 2.0);
    // The canvas has 400 x 80 pixels at scale 2, which is 200 x 40 in drawing units, so the same
    // rectangle fits it.
    retina.clear(Color::white());
    TextLayout::drawInRect(retina, "Corvo", Rect(0, 0, 200, 40), TextStyle{font});
    const auto wide = inkColumns(retina);
    EXPECT_NEAR(wide.second - wide.first, 2 * (ink[0].second - ink[0].first), 3);

    // A tail-truncated line stays inside its box.
    Canvas narrow(200, 40);
    TextStyle tail{font};
    tail.lineBreakMode = LineBreakMode::TruncateTail;
    tail.numberOfLines = 1;
    TextLayout::drawInRect(narrow, "Corvo the parrot talks back", Rect(10, 0, 80, 40), tail);
    // This canvas was not cleared to white, so ink is told from background by its alpha. The box
    // runs from 10 to 90 across.
    const auto clipped = inkColumns(narrow);
    EXPECT_GE(clipped.first, 10);
    EXPECT_LE(clipped.second, 90);
}

TEST_F(TextLayoutTest, ShadowAndOutlinePaintTheirColours) {
    // The strict thresholds leave out the blended pixels at glyph edges, so the counts cover
    // nearly pure colour alone.
    auto isRed = [](const Color& c) { return c.a > 0.9 && c.r > 0.9 && c.g < 0.1 && c.b < 0.1; };
    auto isBlue = [](const Color& c) { return c.a > 0.9 && c.b > 0.9 && c.r < 0.1 && c.g < 0.1; };
    auto isWhite = [](const Color& c) { return c.a > 0.9 && c.r > 0.9 && c.g > 0.9 && c.b > 0.9; };
    TextStyle style{Font::boldSystemFont(30)};
    style.color = Color::white();

    Canvas plain(160, 50);
    TextLayout::drawInRect(plain, "OK", Rect(10, 5, 150, 45), style);
    EXPECT_GT(countPixels(plain, isWhite), 50);
    EXPECT_EQ(countPixels(plain, isRed), 0);

    style.shadow = pf::TextShadow{Color{1, 0, 0, 1}, Size{4, 4}};
    Canvas shadowed(160, 50);
    TextLayout::drawInRect(shadowed, "OK", Rect(10, 5, 150, 45), style);
    EXPECT_GT(countPixels(shadowed, isRed), 20);

    // The shadow is removed first so that the next picture shows the outline alone.
    style.shadow.reset();
    style.outline = pf::TextOutline{Color{0, 0, 1, 1}, 6};
    Canvas outlined(160, 50);
    TextLayout::drawInRect(outlined, "OK", Rect(10, 5, 150, 45), style);
    EXPECT_GT(countPixels(outlined, isBlue), 50);
    // The fill lies over the inner half of the stroke.
    EXPECT_GT(countPixels(outlined, isWhite), countPixels(plain, isWhite) / 3);

    // Mitred joins keep the corners of "K" sharp, so they reach further than round ones.
    style.outline->mitred = true;
    Canvas mitred(160, 50);
    TextLayout::drawInRect(mitred, "OK", Rect(10, 5, 150, 45), style);
    EXPECT_GT(countPixels(mitred, isBlue), countPixels(outlined, isBlue));
}

} // namespace
