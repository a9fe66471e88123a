/*
 * Checks the image class from encoding and decoding to named lookup, resizing, cropping and
 * tinting. Sources are computed pictures, either four flat quadrants with different alpha or
 * opaque noise, which are encoded in memory and then decoded whole, cut short or with altered
 * bytes. Tests that need files write them below the test's home folder, because the file name sets
 * the scale and the path appears in the warnings. The fixture collects warnings through a log
 * sink, so a test can check both that a bad file gives null or a clear picture and how often it
 * was reported. Deferred loading is held against the eager decode of the same file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <thread>
#include <vector>

#include <png.h>
#include <zlib.h>

#include "GraphicsTestUtil.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Image.h"
#include "support/LogCapture.h"
#include "support/TestEnv.h"

using corvo::test::colorNear;
using corvo::test::makeImage;
using pf::Color;
using pf::Image;

namespace {

using ImageRgba = std::array<int, 4>;

// Red, green, blue and grey quadrants with falling alpha: every channel and alpha level differs.
std::shared_ptr<Image> quadrants(int w = 8, int h = 6) {
    // The bottom right quadrant has a colour but alpha 0. Premultiplied storage turns it into
    // plain zero, so it reads back as clear and its grey is lost.
    return makeImage(w, h, [w, h](int x, int y) -> ImageRgba {
        if (x < w / 2 && y < h / 2)
            return {255, 0, 0, 255};
        if (y < h / 2)
            return {0, 255, 0, 200};
        if (x < w / 2)
            return {0, 0, 255, 128};
        return {90, 90, 90, 0};
    });
}

// Hashes the coordinates into a colour, with unsigned arithmetic that may wrap. The same size
// gives the same picture on every call, which lets tests build it twice and compare, and alpha is
// 255 throughout.
std::shared_ptr<Image> noise(int w, int h) {
    return makeImage(w, h, [](int x, int y) -> ImageRgba {
        const unsigned v = unsigned(x * 73856093u ^ y * 19349663u) * 2654435761u;
        return {int(v >> 24), int((v >> 16) & 255), int((v >> 8) & 255), 255};
    });
}

// The log sink and the bundle path are shared by the whole process, so both are put back after
// each test.
class ImageTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        m_savedBundle = pf::Sandbox::bundlePath();
        // The sink holds a pointer to this fixture, so it has to be taken out in TearDown before
        // the fixture is destroyed. Messages of other levels are ignored.
        pf::Log::setSink([this](pf::LogLevel level, const std::string& message) {
            if (level == pf::LogLevel::Warning)
                m_warnings.push_back(message);
        });
    }
    void TearDown() override {
        pf::Log::setSink({});
        pf::Sandbox::setBundlePath(m_savedBundle);
        TestEnv::TearDown();
    }
    // Makes the parent folders first, so a name may hold a path such as "Bundle/art/nested.jpg". A
    // failed write marks the test as failed but still returns the path.
    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = pf::joinPath(home(), name);
        pf::createDirectories(pf::deletingLastPathComponent(path));
        EXPECT_TRUE(pf::writeFileAtomically(path, bytes));
        return path;
    }

    std::vector<std::string> m_warnings;
    std::string m_savedBundle;
};

TEST_F(ImageTest, PngRoundTripKeepsEveryPixelAndAlpha) {
    const auto source = quadrants();
    ASSERT_TRUE(source);
    EXPECT_FALSE(source->isOpaque());
    const auto png = source->pngData();
    ASSERT_FALSE(png.empty());
    const auto decoded = Image::fromData(png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixelWidth(), 8);
    EXPECT_EQ(decoded->pixelHeight(), 6);
    EXPECT_FALSE(decoded->isOpaque());
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_TRUE(colorNear(decoded->pixelColor(x, y), source->pixelColor(x, y), 1.0 / 255)) << x << "," << y;
    // The opaque pixel must match exactly, as premultiplying by 255 loses nothing. The
    // half-covered one may differ by one step from rounding.
    EXPECT_TRUE(colorNear(decoded->pixelColor(0, 0), {1, 0, 0, 1}, 0));
    EXPECT_TRUE(colorNear(decoded->pixelColor(0, 5), {0, 0, 1, 128 / 255.0}, 1.0 / 255));
    EXPECT_TRUE(colorNear(decoded->pixelColor(7, 5), Color::clear(), 0));
}

TEST_F(ImageTest, OpaquePngAndJpegDecodeAsOpaque) {
    const auto source = noise(64, 48);
    ASSERT_TRUE(source->isOpaque());
    const auto png = Image::fromData(source->pngData());
    ASSERT_TRUE(png);
    EXPECT_TRUE(png->isOpaque());
    // With full alpha there is no rounding, so the raw bytes must agree and not just the colours.
    EXPECT_EQ(std::vector<std::uint8_t>(png->pixels(), png->pixels() + png->byteCost()),
              std::vector<std::uint8_t>(source->pixels(), source->pixels() + source->byteCost()));

    // JPEG is lossy, so the picture has one flat colour, which survives compression to within a
    // few steps.
    const auto flat = Image::filled(32, 16, Color::rgb(200, 100, 50));
    const auto jpeg = Image::fromData(flat->jpegData(0.9));
    ASSERT_TRUE(jpeg);
    EXPECT_TRUE(jpeg->isOpaque());
    EXPECT_EQ(jpeg->pixelWidth(), 32);
    EXPECT_EQ(jpeg->pixelHeight(), 16);
    EXPECT_TRUE(colorNear(jpeg->pixelColor(5, 5), Color::rgb(200, 100, 50), 4.0 / 255));
}

// Frame-sized pixels go into buffers set up apart (huge pages, made present at once): every size
// band decodes to exactly the bytes encoded, to the last row.
TEST_F(ImageTest, LargeDecodesKeepEveryPixel) {
    // At four bytes a pixel these take 360,000, 2,097,152, 2,240,000 and 3,145,728 bytes. The
    // second is exactly 2 MiB, so the sizes fall below, on and above that mark.
    for (const auto& [w, h] : {std::pair{300, 300}, std::pair{1024, 512}, std::pair{800, 700}, std::pair{768, 1024}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const auto source = noise(w, h);
        const auto decoded = Image::fromData(source->pngData());
        ASSERT_TRUE(decoded);
        // The sizes must agree before the comparison below, which reads as many bytes from the
        // decoded image as the source has.
        ASSERT_EQ(decoded->byteCost(), source->byteCost());
        EXPECT_TRUE(std::equal(source->pixels(), source->pixels() + source->byteCost(), decoded->pixels()));
        const auto jpeg = Image::fromData(Image::filled(w, h, Color::rgb(10, 200, 30))->jpegData(0.9));
        ASSERT_TRUE(jpeg);
        // The last pixel is the one checked, so a decode that stops before the last row is
        // noticed.
        EXPECT_TRUE(colorNear(jpeg->pixelColor(w - 1, h - 1), Color::rgb(10, 200, 30), 4.0 / 255));
    }
}

TEST_F(ImageTest, JpegQualityTradesSizeForFidelity) {
    const auto source = noise(64, 64);
    const auto low = source->jpegData(0.1), high = source->jpegData(1.0);
    ASSERT_FALSE(low.empty());
    EXPECT_LT(low.size(), high.size());
    EXPECT_TRUE(Image::fromData(low));
    EXPECT_FALSE(source->jpegData(-3).empty()); // clamped, not rejected
}

// PNG files in the colour types and depths our own encoder never writes, made with libpng.
struct PngVariant {
    const char* name;
    int colorType, bitDepth, interlace;
};

// A 5x3 picture: column 0 black, 1 white, 2 transparent (or grey where the type has no alpha),
// columns 3 and 4 red (grey types: light grey).
std::vector<std::uint8_t> writeVariant(const PngVariant& v) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error handler given, libpng reports an error by jumping back to this point. The
    // structures are freed and the empty result then fails to decode in the calling test.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    // Sends the encoded bytes to the vector instead of a file. The pointer to it comes back
    // through png_get_io_ptr, so out has to live until writing ends.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep d, png_size_t n) {
            auto* o = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
            o->insert(o->end(), d, d + n);
        },
        nullptr);
    png_set_IHDR(png, info, 5, 3, v.bitDepth, v.colorType, v.interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The palette type has the colour bit set, so it does not count as grey.
    const bool gray = !(v.colorType & PNG_COLOR_MASK_COLOR);
    if (v.colorType == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[4] = {{0, 0, 0}, {255, 255, 255}, {9, 9, 9}, {255, 0, 0}};
        // Only the first three entries get an alpha value. Entry 3, the red one, has none and is
        // therefore opaque, while entry 2 is fully transparent.
        png_byte alpha[3] = {255, 255, 0};
        png_set_PLTE(png, info, palette, 4);
        png_set_tRNS(png, info, alpha, 3, nullptr);
    }
    png_write_info(png, info);
    // The largest sample at this depth: 1 for 1 bit, 255 for 8 bits and 65535 for 16 bits.
    const int maxValue = (1 << v.bitDepth) - 1;
    std::vector<std::uint16_t> samples;
    for (int x = 0; x < 5; ++x) {
        std::uint16_t c[4] = {0, 0, 0, std::uint16_t(maxValue)};
        if (v.colorType == PNG_COLOR_TYPE_PALETTE) {
            // Palette samples are indexes, so columns 0 to 4 become 0, 1, 2, 3 and 3.
            c[0] = std::uint16_t(std::min(x, 3));
        } else if (x == 1) {
            c[0] = c[1] = c[2] = std::uint16_t(maxValue);
        } else if (x == 2) {
            // At 1 bit, half of the maximum rounds down to 0, so the grey column comes out black.
            // The decoding test checks this column's alpha alone, and only for types that have
            // one.
            c[0] = c[1] = c[2] = std::uint16_t(maxValue / 2);
            c[3] = 0;
        } else if (x >= 3) {
            c[0] = std::uint16_t(maxValue);
            c[1] = c[2] = gray ? std::uint16_t(maxValue) : 0;
        }
        // Grey and palette types store this one value for the colour. In the grey types columns 3
        // and 4 hold the maximum here, so the decoding test expects them to be white.
        samples.push_back(c[0]);
        if (!gray && v.colorType != PNG_COLOR_TYPE_PALETTE)
            samples.insert(samples.end(), {c[1], c[2]});
        if (v.colorType & PNG_COLOR_MASK_ALPHA)
            samples.push_back(c[3]);
    }
    // Pack one row at the bit depth (big-endian for 16 bits, most significant bits first below 8).
    std::vector<std::uint8_t> row((samples.size() * v.bitDepth + 7) / 8);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (v.bitDepth == 16) {
            row[2 * i] = std::uint8_t(samples[i] >> 8);
            row[2 * i + 1] = std::uint8_t(samples[i]);
        } else {
            // The 2-bit palette row 0, 1, 2, 3, 3 takes 10 bits, hence two bytes. The first four
            // samples pack into 0x1B and the fifth into the top of the next byte, 0xC0. At 8 bits
            // the shift is 0 and each sample fills one byte.
            const std::size_t bit = i * v.bitDepth;
            row[bit / 8] |= std::uint8_t(samples[i] << (8 - v.bitDepth - bit % 8));
        }
    }
    // Interlaced output takes seven passes, other output one, and libpng wants all the rows again
    // in each pass. The three rows are alike, so one buffer serves them all.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < 3; ++y)
            png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST_F(ImageTest, DecodesEveryPngColourTypeAndDepth) {
    const PngVariant variants[] = {
        {"palette + tRNS", PNG_COLOR_TYPE_PALETTE, 8, PNG_INTERLACE_NONE},
        {"palette 2-bit", PNG_COLOR_TYPE_PALETTE, 2, PNG_INTERLACE_NONE},
        {"gray 1-bit", PNG_COLOR_TYPE_GRAY, 1, PNG_INTERLACE_NONE},
        {"gray 8-bit", PNG_COLOR_TYPE_GRAY, 8, PNG_INTERLACE_NONE},
        {"gray + alpha 16-bit", PNG_COLOR_TYPE_GRAY_ALPHA, 16, PNG_INTERLACE_NONE},
        {"rgb 16-bit", PNG_COLOR_TYPE_RGB, 16, PNG_INTERLACE_NONE},
        {"rgba interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_INTERLACE_ADAM7},
    };
    for (const auto& v : variants) {
        const auto image = Image::fromData(writeVariant(v));
        // Stops at the first variant that fails to decode, since the checks below read through the
        // pointer.
        ASSERT_TRUE(image) << v.name;
        ASSERT_EQ(image->pixelWidth(), 5) << v.name;
        ASSERT_EQ(image->pixelHeight(), 3) << v.name;
        const bool gray = !(v.colorType & PNG_COLOR_MASK_COLOR);
        // The palette variants are written with a transparency table, so they count as having
        // alpha although their type lacks the alpha bit.
        const bool alpha = v.colorType == PNG_COLOR_TYPE_PALETTE || (v.colorType & PNG_COLOR_MASK_ALPHA);
        EXPECT_EQ(image->isOpaque(), !alpha) << v.name;
        for (int y = 0; y < 3; ++y) {
            EXPECT_TRUE(colorNear(image->pixelColor(0, y), Color::black(), 1.0 / 255)) << v.name;
            EXPECT_TRUE(colorNear(image->pixelColor(1, y), Color::white(), 1.0 / 255)) << v.name;
            if (alpha) {
                // Whatever colour lies under full transparency does not matter, so alpha alone is
                // compared.
                EXPECT_EQ(image->pixelColor(2, y).a, 0) << v.name;
            }
            EXPECT_TRUE(colorNear(image->pixelColor(4, y), gray ? Color::white() : Color{1, 0, 0, 1}, 1.0 / 255))
                << v.name;
        }
    }
}

// Builds hostile inputs from valid files.
std::vector<std::uint8_t> forgeJpegSize(std::vector<std::uint8_t> jpeg, int width, int height) {
    // The search starts after the two-byte start marker, and the bound keeps the last write, at i
    // + 8, inside the data. Only the first FF C0 pair is changed; without one the bytes come back
    // as they were.
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) { // SOF0: length(2) precision(1) height(2) width(2)
            // Sizes are stored high byte first, so 65000 is written as FD E8.
            jpeg[i + 5] = std::uint8_t(height >> 8);
            jpeg[i + 6] = std::uint8_t(height);
            jpeg[i + 7] = std::uint8_t(width >> 8);
            jpeg[i + 8] = std::uint8_t(width);
            break;
        }
    return jpeg;
}

TEST_F(ImageTest, DamagedOrForeignDataAnswersNull) {
    const auto png = quadrants(40, 40)->pngData();
    const auto jpeg = noise(64, 64)->jpegData(0.8);
    std::vector<std::uint8_t> garbage(300);
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = std::uint8_t(i * 37 + 11);
    std::vector<std::uint8_t> pngBadCrc = png;
    // Byte 20 is the first byte of the height: 8 bytes of signature, then 4 of length, 4 of type
    // and 4 of width come before it.
    pngBadCrc[20] ^= 0x40; // inside IHDR: the chunk CRC no longer matches
    std::vector<std::uint8_t> jpegGarbageBody = jpeg;
    for (std::size_t i = jpeg.size() / 2; i < jpeg.size(); ++i)
        jpegGarbageBody[i] = std::uint8_t(i * 131);

    // The cuts follow the layout of a PNG: the first 8 bytes are the signature, and the last 12
    // are the whole end chunk with its length, type and checksum. A picture that lacks just that
    // chunk is refused too.
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
        {"empty", {}},
        {"garbage", garbage},
        {"png signature only", std::vector<std::uint8_t>(png.begin(), png.begin() + 8)},
        {"png cut in half", std::vector<std::uint8_t>(png.begin(), png.begin() + png.size() / 2)},
        {"png without its end", std::vector<std::uint8_t>(png.begin(), png.end() - 12)},
        {"png with broken header", pngBadCrc},
        {"jpeg marker only", {0xFF, 0xD8, 0xFF}},
        {"jpeg cut in half", std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 2)},
        {"jpeg claiming 65000 x 65000", forgeJpegSize(jpeg, 65000, 65000)},
        {"jpeg with zero width", forgeJpegSize(jpeg, 0, 64)},
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_FALSE(Image::fromData(bytes)) << name;
    // Damaged data in the middle of the entropy-coded body decodes to something or nothing, but safely.
    (void)Image::fromData(jpegGarbageBody);
}

// A PNG whose header, checksum included, claims the given size over a tiny body.
std::vector<std::uint8_t> forgePngSize(std::vector<std::uint8_t> png, std::uint32_t width, std::uint32_t height) {
    // Width lies at bytes 16 to 19 and height at 20 to 23, high byte first.
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = std::uint8_t(width >> (24 - 8 * i));
        png[20 + i] = std::uint8_t(height >> (24 - 8 * i));
    }
    // The checksum covers the 4-byte type and the 13 data bytes, from byte 12 up to 28, and is
    // stored right after them at 29. If it were left stale, the header would be refused as damaged
    // and not for its size.
    const std::uint32_t crc = std::uint32_t(crc32(crc32(0, nullptr, 0), png.data() + 12, 4 + 13));
    for (int i = 0; i < 4; ++i)
        png[29 + i] = std::uint8_t(crc >> (24 - 8 * i));
    return png;
}

// A picture too large to show is refused, as any bad picture is, and the log says why.
TEST_F(ImageTest, APictureTooLargeToShowIsRefusedWithALogLine) {
    const auto png = quadrants(40, 40)->pngData();
    // The first case would need 3.6 billion bytes of pixels. The second does not fit a signed
    // 32-bit number, yet must be logged as a positive one. The third has one long side and a
    // modest other one.
    const std::vector<std::pair<std::vector<std::uint8_t>, std::string>> cases = {
        {forgePngSize(png, 30000, 30000), "30000 x 30000 pixels"},
        {forgePngSize(png, 1u << 31, 1u << 31), "2147483648 x 2147483648 pixels"},
        {forgeJpegSize(noise(64, 64)->jpegData(0.8), 60000, 2000), "60000 x 2000 pixels"},
    };
    int n = 0;
    for (const auto& [bytes, words] : cases) {
        // A fresh capture for each load keeps a line from an earlier one from satisfying the
        // check.
        corvo::test::LogCapture fromData;
        EXPECT_FALSE(Image::fromData(bytes)) << words;
        EXPECT_TRUE(fromData.contains("not shown: a picture of " + words)) << words;
        // The counter gives each case its own file. The JPEG case is stored under a .png name as
        // well, so it has to be recognised by its contents.
        const std::string path = pf::joinPath(home(), "huge" + std::to_string(n++) + ".png");
        ASSERT_TRUE(pf::writeFileAtomically(path, bytes));
        for (const bool deferred : {false, true}) {
            corvo::test::LogCapture fromFile;
            EXPECT_FALSE(deferred ? Image::fromFileDeferred(path) : Image::fromFile(path)) << words;
            EXPECT_TRUE(fromFile.contains(words)) << words << (deferred ? " deferred" : "");
            // A warning for a path is given once. The keys are cleared so that the deferred load
            // of the same file can log its line again.
            pf::Log::resetOnceKeys();
        }
    }
}

TEST_F(ImageTest, RandomlyCorruptedFilesNeverCrash) {
    const std::vector<std::uint8_t> sources[] = {quadrants(24, 16)->pngData(), noise(24, 16)->pngData(),
                                                 noise(40, 24)->jpegData(0.7)};
    // The fixed seed makes each run damage the same bytes, so a failure can be repeated.
    std::uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    int decoded = 0;
    for (const auto& source : sources)
        for (int round = 0; round < 300; ++round) {
            std::vector<std::uint8_t> bytes = source;
            // Makes one to eight writes, all beyond the first 8 bytes. The PNG signature thus
            // stays whole and the data gets past the format check into the decoder.
            const int flips = 1 + int(next() % 8);
            for (int i = 0; i < flips; ++i)
                bytes[8 + next() % (bytes.size() - 8)] = std::uint8_t(next());
            // About one round in four also cuts the file short, with at least 8 bytes left.
            if (next() % 4 == 0)
                bytes.resize(8 + next() % (bytes.size() - 8));
            if (const auto image = Image::fromData(bytes)) {
                ++decoded;
                // Whatever size a damaged header claims, the buffer must match it at four bytes a
                // pixel.
                EXPECT_EQ(image->byteCost(), std::size_t(image->pixelWidth()) * image->pixelHeight() * 4);
            }
        }
    EXPECT_GT(decoded, 0); // damage inside JPEG entropy data still yields a picture
}

TEST_F(ImageTest, UnreadableFilesAnswerNullAndWarnOncePerPath) {
    const auto jpeg = noise(32, 32)->jpegData(0.8);
    const std::string truncated = write("cut.jpg", std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + 200));
    const std::string missing = pf::joinPath(home(), "missing.png");
    // Both files fail three times, yet two warnings are expected in total, one for each path and
    // in the order of first use.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(Image::fromFile(truncated));
        EXPECT_FALSE(Image::fromFile(missing));
    }
    // An assertion, because the lines below index the list.
    ASSERT_EQ(m_warnings.size(), 2u);
    EXPECT_NE(m_warnings[0].find("cut.jpg"), std::string::npos);
    EXPECT_NE(m_warnings[1].find("missing.png"), std::string::npos);
}

// A PNG with one more chunk right after its header chunk.
std::vector<std::uint8_t> withChunkAfterHeader(std::vector<std::uint8_t> png, const char* type,
                                               const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> chunk;
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.push_back(std::uint8_t(data.size() >> shift));
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    // The checksum covers type and data but not the length, so it starts 4 bytes into the chunk.
    const std::uint32_t crc = png_uint_32(crc32(crc32(0, nullptr, 0), chunk.data() + 4, uInt(4 + data.size())));
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.push_back(std::uint8_t(crc >> shift));
    // The header chunk ends at byte 33: 8 bytes of signature, then 4 of length, 4 of type, 13 of
    // data and 4 of checksum.
    png.insert(png.begin() + 33, chunk.begin(), chunk.end());
    return png;
}

// A deferred image must be the eager decode's twin in everything but timing: size, scale, opacity
// (which a PNG's transparency chunk alone can change) and every byte of its pixels.
struct DeferredCase {
    const char* name;
    const char* file;
    std::vector<std::uint8_t> bytes;
};

// Adds a test parameter to the image fixture, so each case runs with its own set-up and an empty
// warning list.
class ImageDeferredTest : public ImageTest, public ::testing::WithParamInterface<DeferredCase> {};

TEST_P(ImageDeferredTest, DecodesOnFirstUseExactlyAsTheEagerDecode) {
    const std::string path = write(GetParam().file, GetParam().bytes);
    // The eager decode of the same file is the reference, so neither the expected size nor the
    // scale has to be listed with the case.
    const auto eager = Image::fromFile(path);
    const auto deferred = Image::fromFileDeferred(path);
    ASSERT_TRUE(eager);
    ASSERT_TRUE(deferred);
    EXPECT_EQ(deferred->pixelWidth(), eager->pixelWidth());
    EXPECT_EQ(deferred->pixelHeight(), eager->pixelHeight());
    EXPECT_EQ(deferred->scale(), eager->scale());
    EXPECT_EQ(deferred->isOpaque(), eager->isOpaque());
    EXPECT_TRUE(std::equal(eager->pixels(), eager->pixels() + eager->byteCost(), deferred->pixels()));
    // A scale given by the caller wins over the one from the file name.
    EXPECT_EQ(Image::fromFileDeferred(path, 3.0)->scale(), 3.0);
    EXPECT_TRUE(m_warnings.empty());
}

// Runs while the tests are being registered, before a fixture exists. It therefore keeps encoded
// bytes, and the test itself writes the file.
std::vector<DeferredCase> deferredCases() {
    std::vector<DeferredCase> cases = {
        {"RgbaPng", "rgba.png", quadrants(40, 30)->pngData()},
        {"OpaquePng", "opaque@2x.png", noise(64, 48)->pngData()},
        {"Jpeg", "frame.jpg", noise(768, 1024)->jpegData(0.8)},
    };
    // The palette variant has to stay first, as variants[0] is used again below. There 6000 bytes
    // of filler go in after its header and push its transparency table far back; the lower-case
    // first letter of the filler's type tells a decoder that it may skip the chunk.
    const PngVariant variants[] = {
        {"PaletteWithTransparency", PNG_COLOR_TYPE_PALETTE, 8, PNG_INTERLACE_NONE},
        {"Gray1Bit", PNG_COLOR_TYPE_GRAY, 1, PNG_INTERLACE_NONE},
        {"GrayAlpha16Bit", PNG_COLOR_TYPE_GRAY_ALPHA, 16, PNG_INTERLACE_NONE},
        {"Rgb16Bit", PNG_COLOR_TYPE_RGB, 16, PNG_INTERLACE_NONE},
        {"RgbaInterlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_INTERLACE_ADAM7},
    };
    for (const auto& v : variants)
        cases.push_back({v.name, "variant.png", writeVariant(v)});
    // The transparency chunk lies beyond the first bytes read for the header.
    cases.push_back({"TransparencyPastALargeChunk", "late.png",
                     withChunkAfterHeader(writeVariant(variants[0]), "abCd", std::vector<std::uint8_t>(6000, 'x'))});
    return cases;
}

// Names each test after its case. Such names must be unique and made of letters, digits or
// underscores, which is why the cases are called "Gray1Bit" and not "gray 1-bit".
INSTANTIATE_TEST_SUITE_P(Files, ImageDeferredTest, ::testing::ValuesIn(deferredCases()),
                         [](const ::testing::TestParamInfo<DeferredCase>& info) { return info.param.name; });

// What the header cannot vouch for answers null at once, as the eager decode does; a body that
// fails later leaves a clear picture of the header's size and one warning for its file.
TEST_F(ImageTest, DeferredDecodingRefusesDamagedHeadersAndClearsADamagedBody) {
    const auto png = quadrants(40, 40)->pngData();
    const auto jpeg = noise(64, 64)->jpegData(0.8);
    std::vector<std::uint8_t> pngBadCrc = png;
    pngBadCrc[20] ^= 0x40;
    // Each of these fails before a size can be read or accepted. The last one stops after 20
    // bytes, ahead of the frame header that holds the size.
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> refused = {
        {"empty.png", {}},
        {"signature.png", std::vector<std::uint8_t>(png.begin(), png.begin() + 8)},
        {"badcrc.png", pngBadCrc},
        {"marker.jpg", {0xFF, 0xD8, 0xFF}},
        {"huge.jpg", forgeJpegSize(jpeg, 65000, 65000)},
        {"zero.jpg", forgeJpegSize(jpeg, 0, 64)},
        {"headerless.jpg", std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + 20)},
    };
    for (const auto& [name, bytes] : refused)
        EXPECT_FALSE(Image::fromFileDeferred(write(name, bytes))) << name;
    EXPECT_FALSE(Image::fromFileDeferred(pf::joinPath(home(), "missing.png")));
    // The refused files have warned as well, so the list is emptied and the counts below start
    // from nothing.
    m_warnings.clear();

    // Both headers stay whole and only the tail is missing. The PNG loses more than its 12-byte
    // end chunk, so its pixel data is cut as well.
    for (const auto& [name, bytes] :
         {std::pair{"cut.png", std::vector<std::uint8_t>(png.begin(), png.end() - 40)},
          std::pair{"cut.jpg", std::vector<std::uint8_t>(jpeg.begin(), jpeg.end() - 200)}}) {
        SCOPED_TRACE(name);
        const auto image = Image::fromFileDeferred(write(name, bytes));
        ASSERT_TRUE(image);
        // One side is a std::string so that the text is compared and not the two pointers.
        EXPECT_EQ(image->pixelWidth(), name == std::string("cut.png") ? 40 : 64);
        // This comes before the pixels are asked for, and it must be false for the JPEG too, a
        // format without alpha. An answer taken from the header alone would be wrong for a body
        // that fails.
        EXPECT_FALSE(image->isOpaque());
        EXPECT_TRUE(std::all_of(image->pixels(), image->pixels() + image->byteCost(), [](auto b) { return b == 0; }));
        (void)Image::fromFileDeferred(write(name, bytes))->pixels();
    }
    // A file replaced by a picture of another size before the first use is not read past its header.
    const std::string replaced = write("replaced.png", noise(120, 90)->pngData());
    // The size, 120 x 90, is taken from the header now, and the pixels are left for later.
    const auto stale = Image::fromFileDeferred(replaced);
    ASSERT_TRUE(stale);
    write("replaced.png", noise(640, 480)->pngData());
    // The first use finds 640 x 480 in the file. That does not match the size already promised, so
    // the picture is clear and a warning is logged.
    EXPECT_EQ(stale->pixelColor(5, 5), Color::clear());
    // Each cut file was opened and used twice above but warned once, and the replaced file adds
    // the third warning.
    ASSERT_EQ(m_warnings.size(), 3u);
    EXPECT_NE(m_warnings[0].find("cut.png"), std::string::npos);
    EXPECT_NE(m_warnings[1].find("cut.jpg"), std::string::npos);
    EXPECT_NE(m_warnings[2].find("replaced.png"), std::string::npos);
}

// A frame handed to the drawing thread may be asked for by two threads first: one decode, one buffer.
TEST_F(ImageTest, DeferredImageDecodesOnceWhenThreadsAskTogether) {
    const auto source = noise(300, 200);
    const auto image = Image::fromFileDeferred(write("shared.png", source->pngData()));
    ASSERT_TRUE(image);
    // Each thread writes its own slot, so the vector needs no lock. It is read after all the
    // threads have joined.
    std::vector<const std::uint8_t*> seen(4);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = image->pixels(); });
    for (auto& t : threads)
        t.join();
    // Equal addresses show that the threads were given one shared buffer; a second decode into
    // another buffer would give a different pointer.
    for (const auto* p : seen)
        EXPECT_EQ(p, seen[0]);
    EXPECT_TRUE(std::equal(source->pixels(), source->pixels() + source->byteCost(), seen[0]));
}

TEST_F(ImageTest, FileNameDecidesTheScaleUnlessGiven) {
    const auto png = quadrants(20, 10)->pngData();
    const std::string doubled = write("button@2x.png", png);
    const std::string plain = write("button.png", png);

    const auto retina = Image::fromFile(doubled);
    ASSERT_TRUE(retina);
    EXPECT_EQ(retina->scale(), 2.0);
    // The size in points is the pixels divided by the scale, so 20 x 10 at scale 2 is 10 x 5.
    EXPECT_EQ(retina->size(), (pf::Size{10, 5}));
    EXPECT_EQ(Image::fromFile(plain)->scale(), 1.0);
    // An explicit scale overrides the "@2x" in the name, even when it is 1.
    EXPECT_EQ(Image::fromFile(doubled, 1.0)->scale(), 1.0);
    EXPECT_EQ(Image::fromFile(plain, 2.0)->size(), (pf::Size{10, 5}));
}

// A JPEG for a smaller picture is decoded at the least of its reduced sizes that still covers it, as
// the same picture in fewer pixels (its size in points kept); what no reduction covers, and a PNG,
// decode whole.
TEST_F(ImageTest, AReducedDecodeCoversTheSizeAskedAndKeepsThePointSize) {
    const std::string jpeg = write("frame.jpg", quadrants(640, 1136)->jpegData(0.9));
    const std::string doubled = write("frame@2x.jpg", quadrants(640, 1136)->jpegData(0.9));
    const std::string png = write("frame.png", quadrants(640, 1136)->pngData());
    struct Case {
        std::string path;
        // The size in pixels that the result has to cover. For 160 x 142 a quarter gives 160 x
        // 284, while an eighth gives 80 x 142 and is too narrow. For 321 x 568 half is one pixel
        // short across, so the whole picture is decoded, as it is for an empty size.
        pf::Size pixels;
        int width, height;
        // The file's own scale times the reduction, which keeps the size in points: half of a
        // plain file gives 0.5, and half of an "@2x" file gives 1.
        double scale;
    } cases[] = {{jpeg, {320, 568}, 320, 568, 0.5}, {jpeg, {160, 142}, 160, 284, 0.25},
                 {jpeg, {80, 100}, 80, 142, 0.125}, {jpeg, {321, 568}, 640, 1136, 1.0},
                 {jpeg, {}, 640, 1136, 1.0},        {doubled, {320, 568}, 320, 568, 1.0},
                 {png, {320, 568}, 640, 1136, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " for " + std::to_string(int(c.pixels.width)) + "x" +
                     std::to_string(int(c.pixels.height)));
        const auto image = Image::fromFileReducedFor(c.path, c.pixels);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), c.width);
        EXPECT_EQ(image->pixelHeight(), c.height);
        EXPECT_EQ(image->scale(), c.scale);
        EXPECT_EQ(image->size(), c.path == doubled ? (pf::Size{320, 568}) : (pf::Size{640, 1136}));
    }
    // The same picture: the top left quadrant's colour where it was.
    const auto whole = Image::fromFile(jpeg), half = Image::fromFileReducedFor(jpeg, {320, 568});
    // Position (100, 100) in the whole picture is (50, 50) at half size, and both lie well inside
    // the top left quadrant. The slack allows for JPEG loss.
    const Color a = whole->pixelColor(100, 100), b = half->pixelColor(50, 50);
    EXPECT_NEAR(a.r, b.r, 0.05);
    EXPECT_NEAR(a.g, b.g, 0.05);
    EXPECT_NEAR(a.b, b.b, 0.05);
}

TEST_F(ImageTest, NamedLookupPrefersTheScreensDensity) {
    const std::string bundle = pf::joinPath(home(), "Bundle");
    // The two pictures differ in pixel size, so the width alone tells which file the lookup chose.
    const auto one = Image::filled(10, 10, Color::rgb(255, 0, 0))->pngData();
    const auto two = Image::filled(20, 20, Color::rgb(0, 0, 255))->pngData();
    write("Bundle/both.png", one);
    write("Bundle/both@2x.png", two);
    write("Bundle/onlyplain.png", one);
    write("Bundle/onlydouble@2x.png", two);
    write("Bundle/art/nested.jpg", Image::filled(4, 4, Color::white())->jpegData(0.9));
    pf::Sandbox::setBundlePath(bundle);

    struct Case {
        pf::DeviceProfile profile;
        const char* name;
        int pixels;
        double scale;
    };
    // The tablet takes the plain file and the retina phone the "@2x" one, and each falls back to
    // the other when its own is missing. A name without an extension finds the file too, and a
    // name that already has "@2x" is taken as written.
    const Case cases[] = {
        {pf::DeviceProfile::Tablet, "both.png", 10, 1},       {pf::DeviceProfile::Tablet, "both", 10, 1},
        {pf::DeviceProfile::Tablet, "onlydouble.png", 20, 2}, {pf::DeviceProfile::Tablet, "both@2x.png", 20, 2},
        {pf::DeviceProfile::Tablet, "art/nested.jpg", 4, 1},  {pf::DeviceProfile::RetinaPhone, "both.png", 20, 2},
        {pf::DeviceProfile::RetinaPhone, "both", 20, 2},      {pf::DeviceProfile::RetinaPhone, "onlyplain.png", 10, 1},
    };
    for (const auto& c : cases) {
        // The profile is set before each lookup because the choice of file depends on it.
        pf::Device::setProfile(c.profile);
        const auto image = Image::named(c.name);
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(image->pixelWidth(), c.pixels) << c.name;
        EXPECT_EQ(image->scale(), c.scale) << c.name;
        EXPECT_EQ(image->size().width, c.pixels / c.scale) << c.name;
    }
    // Asked for twice on purpose: the count at the end expects one warning for the name.
    EXPECT_FALSE(Image::named("nothing.png"));
    EXPECT_FALSE(Image::named("nothing.png"));
    // The path leads back to a file that exists, but it steps out of the bundle on the way and is
    // refused for that.
    EXPECT_FALSE(Image::named("../Bundle/both.png"));
    EXPECT_EQ(std::count_if(m_warnings.begin(), m_warnings.end(),
                            [](const std::string& w) { return w.find("nothing.png") != std::string::npos; }),
              1);
}

TEST_F(ImageTest, PixelColorIsStraightAlpha) {
    std::vector<std::uint8_t> px(8);
    // Stored premultiplied, green 128 at alpha 128 becomes 64. Reading divides it out again to
    // 0.5, against 128 / 255 or about 0.502, hence the small tolerance below.
    corvo::test::putPixel(px, 0, 255, 128, 0, 128);
    corvo::test::putPixel(px, 1, 10, 20, 30, 0);
    const auto image = Image::fromPixels(2, 1, px);
    ASSERT_TRUE(image);
    EXPECT_TRUE(colorNear(image->pixelColor(0, 0), {1, 128 / 255.0, 0, 128 / 255.0}, 2.0 / 255));
    EXPECT_EQ(image->pixelColor(1, 0), Color::clear());
    // Positions outside the picture answer clear instead of reading beyond the buffer.
    EXPECT_EQ(image->pixelColor(2, 0), Color::clear());
    EXPECT_EQ(image->pixelColor(-1, 0), Color::clear());
    // Four pixels need 16 bytes and there are 8. A width of 0 is refused as well.
    EXPECT_FALSE(Image::fromPixels(2, 2, px)); // too few bytes
    EXPECT_FALSE(Image::fromPixels(0, 1, {}));
}

TEST_F(ImageTest, ResizeScalesWithTheChosenFilterAndKeepsEdges) {
    const auto halves = makeImage(4, 4, [](int x, int) -> ImageRgba {
        return x < 2 ? ImageRgba{255, 0, 0, 255} : ImageRgba{0, 0, 255, 255};
    });
    // Without interpolation each result pixel is taken straight from the source, so the colours
    // must match exactly.
    const auto small = halves->resized({2, 2}, pf::InterpolationQuality::None);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->pixelWidth(), 2);
    EXPECT_TRUE(colorNear(small->pixelColor(0, 1), {1, 0, 0, 1}, 0));
    EXPECT_TRUE(colorNear(small->pixelColor(1, 1), {0, 0, 1, 1}, 0));

    // The size is in points and the last argument is the scale, so 8 x 8 at 2 makes 16 x 16
    // pixels.
    const auto big = halves->resized({8, 8}, pf::InterpolationQuality::High, 2.0);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->pixelWidth(), 16);
    EXPECT_EQ(big->scale(), 2.0);
    EXPECT_EQ(big->size(), (pf::Size{8, 8}));
    // The borders stay opaque and true to the source; the middle blends.
    EXPECT_TRUE(colorNear(big->pixelColor(0, 0), {1, 0, 0, 1}, 1.0 / 255));
    EXPECT_TRUE(colorNear(big->pixelColor(15, 15), {0, 0, 1, 1}, 1.0 / 255));
    // Red meets blue in the middle of the 16 columns, so column 8 lies right beside the border and
    // must hold some of both.
    const Color mid = big->pixelColor(8, 8);
    EXPECT_GT(mid.r, 0.05);
    EXPECT_GT(mid.b, 0.05);
    EXPECT_FALSE(halves->resized({0, 5}, pf::InterpolationQuality::Low));
}

TEST_F(ImageTest, CropClampsToTheImage) {
    const auto source = quadrants(8, 6);
    const auto part = source->cropped(pf::Rect(2, 1, 4, 4));
    ASSERT_TRUE(part);
    EXPECT_EQ(part->pixelWidth(), 4);
    EXPECT_EQ(part->pixelHeight(), 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(part->pixelColor(x, y), source->pixelColor(x + 2, y + 1));
    // The rectangle starts at (6, 4) in an 8 x 6 picture, so 2 x 2 pixels are left of the 10 x 10
    // asked for. One that lies wholly outside gives null.
    const auto edge = source->cropped(pf::Rect(6, 4, 10, 10));
    ASSERT_TRUE(edge);
    EXPECT_EQ(edge->pixelWidth(), 2);
    EXPECT_EQ(edge->pixelHeight(), 2);
    EXPECT_FALSE(source->cropped(pf::Rect(20, 20, 5, 5)));
}

TEST_F(ImageTest, TintFillsCoverageAndKeepsAlpha) {
    const auto source = quadrants(8, 6);
    const auto tinted = source->tinted(Color::rgb(255, 255, 0));
    ASSERT_TRUE(tinted);
    // One pixel from each quadrant is checked: the colour becomes yellow everywhere while the
    // alpha stays at 255, 200 and 128, and the empty quadrant stays clear.
    EXPECT_TRUE(colorNear(tinted->pixelColor(0, 0), {1, 1, 0, 1}, 1.0 / 255));
    EXPECT_TRUE(colorNear(tinted->pixelColor(6, 0), {1, 1, 0, 200 / 255.0}, 2.0 / 255));
    EXPECT_TRUE(colorNear(tinted->pixelColor(0, 5), {1, 1, 0, 128 / 255.0}, 2.0 / 255));
    EXPECT_EQ(tinted->pixelColor(7, 5), Color::clear());
}

TEST_F(ImageTest, FilledAndWrittenImagesReadBack) {
    const auto filled = Image::filled(3, 2, Color{0, 1, 0, 0.5}, 2.0);
    ASSERT_TRUE(filled);
    EXPECT_FALSE(filled->isOpaque());
    // The first two arguments are pixels, so 3 x 2 at scale 2 is 1.5 x 1 points.
    EXPECT_EQ(filled->size(), (pf::Size{1.5, 1}));
    EXPECT_TRUE(colorNear(filled->pixelColor(2, 1), {0, 1, 0, 0.5}, 2.0 / 255));

    const std::string png = pf::joinPath(home(), "out.png"), jpg = pf::joinPath(home(), "out.jpg");
    ASSERT_TRUE(filled->writePng(png));
    // JPEG holds no alpha, so an opaque picture is written here, while the PNG must bring back the
    // half-covered green.
    ASSERT_TRUE(Image::filled(3, 2, Color::white())->writeJpeg(jpg, 0.7));
    const auto readPng = Image::fromFile(png);
    ASSERT_TRUE(readPng);
    EXPECT_TRUE(colorNear(readPng->pixelColor(1, 1), {0, 1, 0, 0.5}, 2.0 / 255));
    const auto readJpg = Image::fromFile(jpg);
    ASSERT_TRUE(readJpg);
    EXPECT_TRUE(colorNear(readJpg->pixelColor(1, 1), Color::white(), 3.0 / 255));
}

} // namespace
