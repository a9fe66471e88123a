/*
 * Checks the AVI writer by its bytes, its index, its playback and its failures. A video is made by
 * aviOpen, which gives a handle, then by adding frames and sound in the order they are to be
 * stored, and last by aviClose, which takes the handle over and gives the verdict on the whole
 * file. One test builds the expected bytes with Expect and compares them all; others read single
 * fields back with le32 and tagAt, or let a media probe open the result. The failure tests hold
 * the rule that an unfinished video leaves no file behind.
 */
#include "Classes/Engine/Video/AviWriter.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "Platform/Core/FileUtils.h"
#include "Platform/Graphics/Image.h"
#include "support/CaseName.h"
#include "support/MediaTestSupport.h"
#include "support/TestEnv.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds the expected file from the layout table, independently of the writer.
struct Expect {
    // Fields are appended in file order, so the size of this buffer is also the offset of the next
    // field.
    Bytes b;
    // Copies exactly four characters without the terminator, so t must hold at least four.
    void tag(const char* t) { b.insert(b.end(), t, t + 4); }
    void u32(std::uint32_t v) {
        // Lowest byte first: 100000 is 0x000186A0 and is stored as A0 86 01 00.
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void u16(std::uint16_t v) {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void raw(const Bytes& data) { b.insert(b.end(), data.begin(), data.end()); }
    void zeros(std::size_t n) { b.insert(b.end(), n, 0); }
    std::size_t at() const { return b.size(); }
    // Overwrites four bytes that are already there; field is an offset taken from at() just before
    // the placeholder was appended.
    void patch(std::size_t field, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[field + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
};

// All four bytes from at must lie inside b. The top byte is cast to unsigned before the shift
// because a value of 0x80 or more would not fit a signed int.
std::uint32_t le32(const Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::string tagAt(const Bytes& b, std::size_t at) {
    return std::string(b.begin() + at, b.begin() + at + 4);
}

// Seed 50 gives 50, 63, 76 and so on, modulo 256. As 13 is odd, 256 bytes pass before the run
// repeats, so shifted or swapped data shows up in a comparison.
Bytes pattern(std::size_t n, std::uint8_t seed) {
    Bytes data(n);
    for (std::size_t i = 0; i < n; ++i)
        data[i] = static_cast<std::uint8_t>(seed + i * 13);
    return data;
}

class AviWriterTest : public corvo::test::TestEnv {
protected:
    std::string path(const std::string& name) const { return pf::joinPath(home(), name); }
    // An unreadable file comes back empty, which the size check in the layout test then reports.
    Bytes read(const std::string& file) const { return pf::readFileBytes(file).value_or(Bytes{}); }
};

TEST_F(AviWriterTest, TwoFramesAndShortSoundMatchTheLayoutByteForByte) {
    // A 16 x 8 picture at 10 frames a second, mono 16-bit sound at 22050 Hz; a frame of 1001 bytes,
    // 10 bytes of sound, a frame of 6 bytes.
    const Bytes frame1 = pattern(1001, 1), sound = pattern(10, 50), frame2 = pattern(6, 99);
    const auto file = path("fixture.avi");
    auto avi = aviOpen(file, 16, 8, "MJPG", 10, AviAudio{1, 16, 22050});
    ASSERT_TRUE(avi);
    ASSERT_TRUE(aviAddVideoFrame(*avi, frame1.data(), frame1.size()));
    ASSERT_TRUE(aviAddAudio(*avi, sound.data(), sound.size()));
    ASSERT_TRUE(aviAddVideoFrame(*avi, frame2.data(), frame2.size()));
    ASSERT_TRUE(aviClose(std::move(avi)));

    const std::uint32_t frameBytes = 16 * 8 * 3;
    Expect e;
    e.tag("RIFF");
    // The total is known only at the end, so a zero holds its place until the patch.
    const auto riffSize = e.at();
    e.u32(0);
    e.tag("AVI ");
    e.tag("LIST");
    // The sum is 294. With the 12 bytes of the RIFF head and the 8 of this list's own head it
    // gives the 314 asserted before the filler.
    e.u32(4 + 8 + 56 + 8 + 116 + 8 + 94); // "hdrl", avih, the two stream lists
    e.tag("hdrl");
    e.tag("avih");
    e.u32(56);
    // Fourteen values of 4 bytes fill the 56. The fourth, 16, is the flag for a file with an
    // index, not the width, which comes ninth; the two 2s are the frame count and the stream
    // count.
    for (std::uint32_t v : {100000u, frameBytes, 0u, 16u, 2u, 0u, 2u, frameBytes, 16u, 8u, 0u, 0u, 0u, 0u})
        e.u32(v);
    e.tag("LIST");
    // 4 for the strl tag, 8 + 56 for strh and 8 + 40 for strf.
    e.u32(116);
    e.tag("strl");
    e.tag("strh");
    e.u32(56);
    e.tag("vids");
    e.tag("MJPG");
    e.u32(0);                                                         // flags
    e.u16(0);                                                         // priority
    e.u16(0);                                                         // language
    for (std::uint32_t v : {0u, 1u, 10u, 0u, 2u, frameBytes, 0u, 0u}) // initial, scale, rate, start, length ...
        e.u32(v);
    // The empty picture rectangle completes strh: 16 bytes up to the language, 32 of numbers and
    // these 8 make 56.
    e.zeros(8);
    e.tag("strf");
    e.u32(40);
    // The format structure opens with its own size, so 40 appears twice: first as the chunk
    // length, then as this field.
    e.u32(40);
    e.u32(16);
    e.u32(8);
    e.u16(1);
    e.u16(24);
    e.tag("MJPG");
    for (std::uint32_t v : {frameBytes, 0u, 0u, 0u, 0u})
        e.u32(v);
    e.tag("LIST");
    // 4 + (8 + 56) + (8 + 18): the sound format is 22 bytes shorter than the picture format, hence
    // 94 against 116.
    e.u32(94);
    e.tag("strl");
    e.tag("strh");
    e.u32(56);
    e.tag("auds");
    // The handler field, which holds a tag in the video stream, is the number 1 here.
    e.raw({1, 0, 0, 0});
    e.u32(0);
    e.u16(0);
    e.u16(0);
    // initial, scale, rate, start, length (6 sample blocks of 2 bytes: 10 bytes padded to 12),
    // buffer, quality, sample size
    for (std::uint32_t v : {0u, 1u, 22050u, 0u, 6u, 44100u, 0xFFFFFFFFu, 2u})
        e.u32(v);
    e.zeros(8);
    e.tag("strf");
    e.u32(18);
    // PCM, one channel, 22050 samples a second, 22050 × 2 = 44100 bytes a second, 2 bytes a block
    // and 16 bits a sample. The closing zero is the length of an absent extension and brings the
    // chunk from 16 to 18 bytes.
    e.u16(1);
    e.u16(1);
    e.u32(22050);
    e.u32(44100);
    e.u16(2);
    e.u16(16);
    e.u16(0);
    ASSERT_EQ(e.at(), 314u);
    e.tag("JUNK");
    // The filler's own head ends at 314 + 8 = 322, and its text runs up to 4096, so the movi list
    // starts at a fixed offset whatever the header's length.
    e.u32(4096 - 322);
    const std::string filler = "JUNK IN THE CHUNK! ";
    for (std::size_t i = 0; e.at() < 4096; ++i)
        e.b.push_back(static_cast<std::uint8_t>(filler[i % filler.size()]));
    e.tag("LIST");
    // Chunks are padded with zeros to a multiple of 4, and their size fields count the padding:
    // 1001 becomes 1004, 10 becomes 12 and 6 becomes 8. Each also has an 8-byte head.
    e.u32(4 + (8 + 1004) + (8 + 12) + (8 + 8));
    e.tag("movi");
    e.tag("00dc");
    e.u32(1004);
    e.raw(frame1);
    e.zeros(3);
    e.tag("01wb");
    e.u32(12);
    e.raw(sound);
    e.zeros(2);
    e.tag("00dc");
    e.u32(8);
    e.raw(frame2);
    e.zeros(2);
    e.tag("idx1");
    // Each chunk has a 16-byte entry: its tag, the flag 16 for a key frame, its offset and its
    // padded size.
    e.u32(3 * 16);
    e.tag("00dc");
    e.u32(16);
    // Offsets count from the movi tag, so the first chunk, right behind that tag, is at 4. The
    // next are at 4 + 1004 + 8 = 1016 and 1016 + 12 + 8 = 1036.
    e.u32(4);
    e.u32(1004);
    e.tag("01wb");
    e.u32(16);
    e.u32(4 + 1004 + 8);
    e.u32(12);
    e.tag("00dc");
    e.u32(16);
    e.u32(4 + 1004 + 8 + 12 + 8);
    e.u32(8);
    // The RIFF size leaves out its own tag and size field, hence the 8.
    e.patch(riffSize, static_cast<std::uint32_t>(e.at() - 8));

    const Bytes written = read(file);
    // Equal sizes must be settled first, as the loop indexes both buffers by the written length.
    ASSERT_EQ(written.size(), e.b.size());
    for (std::size_t i = 0; i < written.size(); ++i)
        ASSERT_EQ(written[i], e.b[i]) << "first difference at byte " << i;
}

TEST_F(AviWriterTest, IndexOffsetsCountFromTheMoviTag) {
    const auto file = path("offsets.avi");
    auto avi = aviOpen(file, 240, 360, "MJPG", 10, AviAudio{1, 16, 22050});
    ASSERT_TRUE(avi);
    // These lengths are multiples of 4, so no padding enters the offsets: 4, then 4 + 8 + 1000 =
    // 1012, then 1012 + 8 + 4412 = 5432.
    const Bytes a = pattern(1000, 3), sound = pattern(4412, 4), b = pattern(2000, 5);
    ASSERT_TRUE(aviAddVideoFrame(*avi, a.data(), a.size()));
    ASSERT_TRUE(aviAddAudio(*avi, sound.data(), sound.size()));
    ASSERT_TRUE(aviAddVideoFrame(*avi, b.data(), b.size()));
    ASSERT_TRUE(aviClose(std::move(avi)));

    const Bytes bytes = read(file);
    ASSERT_EQ(tagAt(bytes, 4096), "LIST");
    ASSERT_EQ(tagAt(bytes, 4104), "movi");
    // The list's size counts from its movi tag, so adding it to that tag's offset gives the chunk
    // after the list.
    const std::size_t idx1 = 4104 + le32(bytes, 4100);
    ASSERT_EQ(tagAt(bytes, idx1), "idx1");
    ASSERT_EQ(le32(bytes, idx1 + 4), 48u);
    const struct {
        const char* tag;
        std::uint32_t offset, size;
    } entries[] = {{"00dc", 4, 1000}, {"01wb", 1012, 4412}, {"00dc", 5432, 2000}};
    for (int i = 0; i < 3; ++i) {
        // Skips the index's 8-byte head, then 16 bytes for each earlier entry.
        const std::size_t at = idx1 + 8 + 16 * i;
        EXPECT_EQ(tagAt(bytes, at), entries[i].tag);
        EXPECT_EQ(le32(bytes, at + 4), 16u);
        EXPECT_EQ(le32(bytes, at + 8), entries[i].offset);
        EXPECT_EQ(le32(bytes, at + 12), entries[i].size);
        // Each offset lands on the chunk's own tag.
        EXPECT_EQ(tagAt(bytes, 4104 + entries[i].offset), entries[i].tag);
    }
    EXPECT_EQ(le32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(le32(bytes, 32), 100000u); // microseconds per frame at 10 frames a second
    EXPECT_EQ(le32(bytes, 48), 2u);      // total frames
}

TEST_F(AviWriterTest, WithoutSoundDeclaresOneStream) {
    const auto file = path("silent.avi");
    auto avi = aviOpen(file, 270, 360, "MJPG", 10, std::nullopt);
    ASSERT_TRUE(avi);
    const Bytes frame = pattern(500, 7);
    ASSERT_TRUE(aviAddVideoFrame(*avi, frame.data(), frame.size()));
    EXPECT_FALSE(aviAddAudio(*avi, frame.data(), 10)); // no sound stream to put it in
    // One refused chunk spoils the whole video: the close fails and the file is removed, although
    // the frame before it was accepted.
    EXPECT_FALSE(aviClose(std::move(avi)));
    EXPECT_FALSE(pf::fileExists(file));

    avi = aviOpen(file, 270, 360, "MJPG", 10, std::nullopt);
    ASSERT_TRUE(aviAddVideoFrame(*avi, frame.data(), frame.size()));
    ASSERT_TRUE(aviClose(std::move(avi)));
    const Bytes bytes = read(file);
    EXPECT_EQ(le32(bytes, 56), 1u); // streams
    // Without the sound stream the list holds 192 bytes, so the filler starts at 12 + 8 + 192 =
    // 212 and is longer, which keeps movi at 4104.
    EXPECT_EQ(le32(bytes, 16), 4u + 8 + 56 + 8 + 116);
    EXPECT_EQ(tagAt(bytes, 212), "JUNK");
    EXPECT_EQ(le32(bytes, 216), 4096u - 220);
    EXPECT_EQ(tagAt(bytes, 4104), "movi");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("auds"), std::string::npos);
}

TEST_F(AviWriterTest, PlaysAsMotionJpegWithPcmSound) {
    // Two seconds as the export writes them: a second of sound before every tenth frame.
    const auto file = path("played.avi");
    auto avi = aviOpen(file, 240, 360, "MJPG", 10, AviAudio{1, 16, 22050});
    ASSERT_TRUE(avi);
    const auto red = pf::Image::filled(240, 360, pf::Color{1, 0, 0, 1})->jpegData(0.4);
    const auto blue = pf::Image::filled(240, 360, pf::Color{0, 0, 1, 1})->jpegData(0.4);
    ASSERT_FALSE(red.empty());
    std::vector<std::int16_t> second(22050);
    for (std::size_t i = 0; i < second.size(); ++i)
        second[i] = static_cast<std::int16_t>(6000 * std::sin(2 * M_PI * 330.0 * i / 22050));
    for (int i = 0; i < 20; ++i) {
        if (i % 10 == 0) {
            // The writer takes a length in bytes, so the 22050 samples count as 44100.
            ASSERT_TRUE(aviAddAudio(*avi, reinterpret_cast<const std::uint8_t*>(second.data()), second.size() * 2));
        }
        // Only the first frame is red, so the colour decoded at the end also shows that the frames
        // kept their order.
        const auto& jpeg = i == 0 ? red : blue;
        ASSERT_TRUE(aviAddVideoFrame(*avi, jpeg.data(), jpeg.size()));
    }
    ASSERT_TRUE(aviClose(std::move(avi)));

    const auto media = corvo::test::probeMedia(file);
    ASSERT_TRUE(media.ok);
    EXPECT_EQ(media.formatName, "avi");
    const auto* video = media.stream("video");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->codecName, "mjpeg");
    EXPECT_EQ(video->codecTag, "MJPG");
    EXPECT_EQ(video->width, 240);
    EXPECT_EQ(video->height, 360);
    EXPECT_DOUBLE_EQ(video->frameRate, 10.0);
    EXPECT_EQ(video->packets, 20);
    EXPECT_NEAR(video->duration, 2.0, 1e-6);
    const auto* audio = media.stream("audio");
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->codecName, "pcm_s16le");
    EXPECT_EQ(audio->channels, 1);
    EXPECT_EQ(audio->sampleRate, 22050);
    // The stream header counts sample frames (not bytes): two seconds.
    EXPECT_EQ(audio->frames, 44100);

    const auto rgb = corvo::test::decodeFirstFrameRgb(file);
    ASSERT_EQ(rgb.size(), 240u * 360 * 3);
    // Row 180, column 120, three bytes a pixel. The limits below leave room for JPEG loss around
    // pure red.
    const std::size_t centre = (180 * 240 + 120) * 3;
    EXPECT_GT(rgb[centre], 230);
    EXPECT_LT(rgb[centre + 2], 30);
}

TEST_F(AviWriterTest, AFileThatCannotBeOpenedGivesNoHandle) {
    pf::Error error;
    EXPECT_FALSE(aviOpen(path("missing-folder/x.avi"), 240, 360, "MJPG", 10, std::nullopt, &error));
    EXPECT_EQ(error.domain, kAviErrorDomain);
    EXPECT_NE(error.message.find("cannot open " + path("missing-folder/x.avi")), std::string::npos) << error.message;
    EXPECT_NE(error.message.find("No such file or directory"), std::string::npos) << error.message;
    // A width of zero is refused before a file is created. The error argument is optional and left
    // out here.
    EXPECT_FALSE(aviOpen(path("bad.avi"), 0, 360, "MJPG", 10, std::nullopt));
    EXPECT_FALSE(pf::fileExists(path("bad.avi")));
}

// The video is a file of its own: a link (to a user's file, to nothing, to a device) or a second name of a
// user's file at its name is refused, not written through, and left as it is. (A full disk is met through
// a file size limit.)
TEST_F(AviWriterTest, AVideoIsNeverWrittenThroughALinkOrASecondName) {
    namespace fs = std::filesystem;
    const std::string mine = path("mine.txt");
    ASSERT_TRUE(pf::writeFileAtomically(mine, std::string("the user's")));
    fs::create_symlink(mine, path("link.avi"));
    // Following this link would create none.txt, which the last check rules out.
    fs::create_symlink(path("none.txt"), path("dangling.avi"));
    // A hard link is itself a regular file, so the file type does not give it away; only its link
    // count does.
    fs::create_hard_link(mine, path("second.avi"));
    fs::create_symlink("/dev/full", path("device.avi"));
    for (const char* name : {"link.avi", "dangling.avi", "second.avi", "device.avi"}) {
        pf::Error error;
        EXPECT_FALSE(aviOpen(path(name), 240, 360, "MJPG", 10, AviAudio{1, 16, 22050}, &error)) << name;
        EXPECT_EQ(error.message, "cannot open " + path(name) + ": it is not a regular file of its own") << name;
        // symlink_status looks at the link itself; a plain exists would follow the dangling one
        // and report it missing.
        EXPECT_TRUE(fs::exists(fs::symlink_status(path(name)))) << name;
    }
    EXPECT_EQ(pf::readFileText(mine), "the user's");
    EXPECT_FALSE(fs::exists(fs::symlink_status(path("none.txt"))));
}

// A disk that fills up in the provisional header, amid the chunks, or in the index.
class AviWriterFullDiskTest : public AviWriterTest, public ::testing::WithParamInterface<std::uint64_t> {};

// Chunks end at 4108 + 94280 = 98388. So 1000 bytes run out within the header, 50000 amid the
// chunks and 98500 within the index, while 98715 lacks just the last byte.
TEST_P(AviWriterFullDiskTest, NoFileIsReportedDone) {
    const auto file = path("clip.avi");
    const Bytes frame = pattern(5000, 11), sound = pattern(4410, 12);
    pf::Error error;
    bool ok = false;
    {
        // The limit holds for this block only, so the checks after it run without one.
        corvo::test::ScopedFileSizeLimit limit(GetParam());
        auto avi = aviOpen(file, 240, 360, "MJPG", 10, AviAudio{1, 16, 22050}, &error);
        // If the open already fails, the handle is null, the loop and the close are skipped, and
        // the error comes from the open.
        ok = avi != nullptr;
        for (int i = 0; avi && i < 10; ++i) {
            // The results are not looked at here: only the close decides, as in the export.
            aviAddAudio(*avi, sound.data(), sound.size());
            aviAddVideoFrame(*avi, frame.data(), frame.size());
        }
        if (avi)
            ok = aviClose(std::move(avi), &error);
    }
    EXPECT_FALSE(ok);
    // The add calls were given no error to fill, so the close has to pass on the system's reason
    // for a failure among the chunks.
    EXPECT_NE(error.message.find("File too large"), std::string::npos) << error.message;
    EXPECT_FALSE(pf::fileExists(file));
}

// The whole file is 4108 + 10 × (5008 + 4420) + 8 + 20 × 16 = 98716 bytes.
INSTANTIATE_TEST_SUITE_P(AviWriter, AviWriterFullDiskTest, ::testing::Values(1000u, 50000u, 98500u, 98715u),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return corvo::test::caseName("limit", p, "bytes");
                         });

TEST_F(AviWriterTest, AHandleNeverClosedLeavesNoFile) {
    const auto file = path("dropped.avi");
    {
        auto avi = aviOpen(file, 240, 360, "MJPG", 10, std::nullopt);
        ASSERT_TRUE(avi);
        const Bytes frame = pattern(100, 1);
        ASSERT_TRUE(aviAddVideoFrame(*avi, frame.data(), frame.size()));
    }
    // The handle went out of scope without a close, and its destruction must remove the file even
    // though no write failed.
    EXPECT_FALSE(pf::fileExists(file));
}

} // namespace
