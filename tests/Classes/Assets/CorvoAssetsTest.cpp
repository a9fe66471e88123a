// The generated bundle (tools/corvo_assets): the frame archives hold every folder the parrot scene
// plays with the frames it indexes, prop folders carry their coordinates, every named sound decodes
// as mono audio, and the button images and the spoken sample are there.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <archive.h>
#include <archive_entry.h>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "Classes/Utils/LZMASDK/Util/7z/7zDatabase.h"
#include "Classes/Utils/LZMASDK/Util/7z/7zExtract.h"
#include "Platform/Audio/AudioFile.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Image.h"

namespace fs = std::filesystem;

namespace {

// Computed once at program start, before any test runs, so it cannot depend on set-up done in a
// fixture. The tests append "/" and a relative name to it.
const std::string kBundle = pf::Sandbox::buildBundlePath();

// What one readArchive call found. The containers can be partly filled when reading stops on an
// error, so the tests assert opened before they trust the rest.
struct Archive {
    bool opened = false;
    std::string error;
    std::set<std::string> folders;                         // folder entries
    // A folder gets a key here only once a file entry in it is seen. A folder that exists but
    // holds nothing appears in folders alone.
    std::map<std::string, std::vector<std::string>> files; // folder -> file names in archive order
    // Only .csv files and the first file of each folder in archive order are kept. Looking up
    // another name with at() throws, which fails the test.
    std::map<std::string, std::vector<std::uint8_t>> data; // "folder/name" -> bytes (csv and first frames)
};

// Reads the whole archive (7z decodes solid blocks anyway) and keeps the small files and first frames.
Archive readArchive(const std::string& path) {
    Archive out;
    archive* a = archive_read_new();
    archive_read_support_format_7zip(a);
    if (archive_read_open_filename(a, path.c_str(), 1 << 16) != ARCHIVE_OK) {
        // The library may have no message to give, and building a std::string from a null pointer
        // is undefined, so a fixed text takes its place.
        out.error = archive_error_string(a) ? archive_error_string(a) : "cannot open";
        archive_read_free(a);
        return out;
    }
    archive_entry* entry = nullptr;
    int rc = ARCHIVE_OK;
    // The loop ends on any code but ARCHIVE_OK, be it the end of the archive or an error. The code
    // stays in rc so that the two can be told apart afterwards.
    while ((rc = archive_read_next_header(a, &entry)) == ARCHIVE_OK) {
        std::string name = archive_entry_pathname(entry);
        if (archive_entry_filetype(entry) == AE_IFDIR) {
            // Directory entries may be named with a trailing slash. It is dropped so that the name
            // equals the folder key taken from file paths.
            if (!name.empty() && name.back() == '/')
                name.pop_back();
            out.folders.insert(name);
            archive_read_data_skip(a);
            continue;
        }
        // Splits at the first slash: "corvoTalk/0000.jpg" gives "corvoTalk" and "0000.jpg".
        // Without a slash, npos + 1 wraps to 0, so folder and file both become the whole name;
        // such a stray file then shows up as a folder without a folder entry.
        const auto slash = name.find('/');
        const std::string folder = name.substr(0, slash), file = name.substr(slash + 1);
        auto& list = out.files[folder];
        // Must be decided before the push_back below: an empty list is what marks the folder's
        // first file.
        const bool keep = file.ends_with(".csv") || list.empty();
        list.push_back(file);
        if (!keep) {
            archive_read_data_skip(a);
            continue;
        }
        // A file of zero bytes skips the read and is stored as an empty vector, so its key still
        // exists.
        std::vector<std::uint8_t> bytes(std::size_t(archive_entry_size(entry)));
        // The size is compared as a signed value because the library answers negative codes on
        // failure; those differ from the size just as a short count does.
        if (!bytes.empty() && archive_read_data(a, bytes.data(), bytes.size()) != la_ssize_t(bytes.size())) {
            out.error = "short read of " + name;
            break;
        }
        out.data[name] = std::move(bytes);
    }
    // After a short read rc is still ARCHIVE_OK, but error is already set, so the more precise
    // message is kept. Any other stop before the end of the archive gets its text here.
    if (rc != ARCHIVE_EOF && out.error.empty())
        out.error = archive_error_string(a) ? archive_error_string(a) : "read error";
    archive_read_free(a);
    // True only when the loop reached the end of the archive with no error recorded.
    out.opened = out.error.empty();
    return out;
}

// One of the two asset variants. Most archive tests loop over both and put name in the trace, so a
// failure tells which one it belongs to.
struct Device {
    const char* name;
    const char* archive;
    const char* coords;
    int width, height; // frame pixels
    // Factor from the points of the coordinates file to the pixels of the prop frames.
    int pixelsPerPoint;
};
const Device kTablet{"tablet", "AnimationsCorvoIpad.7z", "coordsIpad.csv", 768, 1024, 1};
const Device kPhone{"phone", "AnimationsCorvo.7z", "coords.csv", 640, 1136, 2};

// Reads each archive at most once per run of the program, since decoding is slow and every folder
// case asks for both. A failed read is cached too, so later tests report the same error. The
// returned reference stays valid because inserting into a std::map does not move its elements.
const Archive& archiveOf(const Device& d) {
    static std::map<std::string, Archive> s_cache;
    auto it = s_cache.find(d.archive);
    if (it == s_cache.end())
        it = s_cache.emplace(d.archive, readArchive(kBundle + "/" + d.archive)).first;
    return it->second;
}

// Starts with one empty line, so there is always a front() even for empty input. A final newline
// adds an empty last line: "a\nb\n" gives "a", "b" and "". A carriage return is kept as part of
// its line.
std::vector<std::string> splitLines(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::string> lines(1);
    for (std::uint8_t c : bytes) {
        if (c == '\n')
            lines.emplace_back();
        else
            lines.back() += char(c);
    }
    return lines;
}

// x, y, w, h as the coordinates reader takes them; false for anything else.
bool parseRect(const std::string& line, double (&v)[4]) {
    // On false, v may already hold the fields read before the bad one, so callers must not use it
    // then.
    std::stringstream in(line);
    std::string field;
    int n = 0;
    while (std::getline(in, field, ',')) {
        // Checked before the write below, since a fifth field would land past the end of v.
        if (n == 4)
            return false;
        try {
            std::size_t used = 0;
            // stod stops at the first character that is not part of a number, so "12px" gives 12
            // with used at 2 while the field has 4 characters, and the line is refused. An empty
            // or non-numeric field throws and ends in the catch.
            v[n++] = std::stod(field, &used);
            if (used != field.size())
                return false;
        } catch (...) {
            return false;
        }
    }
    return n == 4;
}

// An empty error means the file was decoded; the numbers mean something only then.
struct Audio {
    std::string error;
    int channels = 0, sampleRate = 0;
    // Counted per channel, so dividing by sampleRate gives seconds.
    long long samples = 0;
};

// Through the platform's reader at the file's own rate and channels, so this program need not load
// the media libraries at every start.
Audio decode(const std::string& path) {
    Audio out;
    std::vector<std::int16_t> samples;
    // The call fills in the rate and the channel count of out along with the samples.
    if (pf::decodeAudioFile(path, 0, 0, samples, out.sampleRate, out.channels) != pf::kAudioNoError) {
        out.error = "cannot decode " + path;
        return out;
    }
    // The decoded values of all channels share one vector: 44100 values in two channels are 22050
    // samples. A channel count of zero gives zero samples instead of a division by zero.
    out.samples = out.channels > 0 ? static_cast<long long>(samples.size()) / out.channels : 0;
    return out;
}

} // namespace

class CorvoAssetsTest : public ::testing::Test {};

TEST_F(CorvoAssetsTest, ArchivesOpenWithOneFolderPerAnimation) {
    for (const Device* d : {&kTablet, &kPhone}) {
        SCOPED_TRACE(d->name);
        const Archive& a = archiveOf(*d);
        ASSERT_TRUE(a.opened) << kBundle << "/" << d->archive << ": " << a.error;
        for (const auto& [folder, files] : a.files)
            EXPECT_TRUE(a.folders.count(folder)) << folder << " has no folder entry";
        // The guitar loops' seed folder exists and holds nothing.
        EXPECT_TRUE(a.folders.count("empty"));
        // Together with the folder entry above, this proves the folder is there and that no file
        // entry lies in it.
        EXPECT_EQ(a.files.count("empty"), 0u);
    }
}

// A first start unpacks the frames' blocks side by side, within the decoders' window budget: the
// blocks are small enough for one on each of eight cores at once, and many enough to keep them busy.
TEST_F(CorvoAssetsTest, FrameArchivesUnpackOneBlockOnEachOfEightCoresAtOnce) {
    for (const Device* d : {&kTablet, &kPhone}) {
        SCOPED_TRACE(d->name);
        const int fd = ::open((kBundle + "/" + d->archive).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        SevenZipDatabase db;
        // The result is held in a variable so that the descriptor is closed before a failing
        // assertion can leave the test. The block list is read after the close, so it has to come
        // from db itself.
        const bool opened = db.open(fd);
        ::close(fd);
        ASSERT_TRUE(opened);
        std::vector<std::uint64_t> lengths;
        for (const SevenZipBlock& block : db.blocks())
            lengths.push_back(block.unpackSize);
        // With fewer than eight blocks, eight workers could not each have one.
        EXPECT_GE(lengths.size(), 8u);
        // Asks for the worker count on eight cores given the unpacked block sizes. An answer below
        // 8 means the blocks no longer allow full parallel unpacking.
        EXPECT_EQ(do7z_decoder_threads(8, lengths), 8u);
    }
}

TEST_F(CorvoAssetsTest, FramesHaveTheDeviceSizeAndPropsAreTransparent) {
    for (const Device* d : {&kTablet, &kPhone}) {
        SCOPED_TRACE(d->name);
        const Archive& a = archiveOf(*d);
        ASSERT_TRUE(a.opened) << a.error;
        // The bytes are there only if 0000.jpg is the first file of its folder in archive order,
        // because readArchive keeps no other frame. Otherwise at() throws and the test fails.
        const auto talk = pf::Image::fromData(a.data.at("corvoTalk/0000.jpg"));
        ASSERT_TRUE(talk);
        EXPECT_EQ(talk->pixelWidth(), d->width);
        EXPECT_EQ(talk->pixelHeight(), d->height);
        EXPECT_TRUE(talk->isOpaque());

        // A prop frame is as large as its rectangle in points times the screen scale.
        const std::string first = a.files.at("tomato_right").front();
        // Uses the first name in the archive's own order, whatever it is, since that entry's bytes
        // are sure to have been kept. It has to be a frame, so the coordinates file may not come
        // first in this folder.
        const auto prop = pf::Image::fromData(a.data.at("tomato_right/" + first));
        ASSERT_TRUE(prop);
        EXPECT_FALSE(prop->isOpaque());
        double rect[4];
        // The first line of the coordinates belongs to the first frame, so the two are compared.
        ASSERT_TRUE(parseRect(splitLines(a.data.at(std::string("tomato_right/") + d->coords)).front(), rect));
        // The point size is cut to a whole number before scaling. A width of 100 must give 100
        // pixels on the tablet and 200 on the phone.
        EXPECT_EQ(prop->pixelWidth(), int(rect[2]) * d->pixelsPerPoint);
        EXPECT_EQ(prop->pixelHeight(), int(rect[3]) * d->pixelsPerPoint);
        EXPECT_EQ(prop->pixelColor(0, 0).a, 0.0) << "the prop's corner is see-through";
    }
}

TEST_F(CorvoAssetsTest, LoopingSoundsReachPastTheirLoopRegions) {
    // The player loops "blender" over samples 12943 to 82548 and "corvo_sprays" over 24256 to 37486.
    const std::pair<const char*, long long> loops[] = {{"blender", 82548}, {"corvo_sprays", 37486}};
    for (const auto& [name, loopEnd] : loops) {
        const Audio audio = decode(kBundle + "/SoundsM4A/" + name + ".m4a");
        ASSERT_TRUE(audio.error.empty()) << audio.error;
        // 2205 samples are a tenth of a second at 22050 Hz, the rate the sound tests below require
        // of both files. So "blender" needs more than 84753 samples and "corvo_sprays" more than
        // 39691.
        EXPECT_GT(audio.samples, loopEnd + 2205) << name << " must play on after its loop region";
    }
}

TEST_F(CorvoAssetsTest, ButtonImagesHaveTheirSizes) {
    // Each picture comes in three files: the tablet one and the "@2x" one have 120 pixels a side,
    // the plain one 60. Sizes are compared in pixels, so an "@2x" file counts in full.
    const std::pair<const char*, int> images[] = {{"pipeIpad.png", 120},       {"pipe.png", 60},
                                                  {"pipe@2x.png", 120},        {"brokenCupIpad.png", 120},
                                                  {"brokenCup.png", 60},       {"brokenCup@2x.png", 120},
                                                  {"tomatoIpad.png", 120},     {"tomato.png", 60},
                                                  {"tomato@2x.png", 120},      {"blenderIpad.png", 120},
                                                  {"blender.png", 60},         {"blender@2x.png", 120},
                                                  {"guitar_ipad.png", 120},    {"guitar.png", 60},
                                                  {"guitar@2x.png", 120},      {"store_ad_button_ipad.png", 120},
                                                  {"store_ad_button.png", 60}, {"store_ad_button@2x.png", 120}};
    for (const auto& [name, px] : images) {
        SCOPED_TRACE(name);
        const auto image = pf::Image::fromFile(kBundle + "/" + name, 1.0);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), px);
        EXPECT_EQ(image->pixelHeight(), px);
    }
}

TEST_F(CorvoAssetsTest, GameScreenControlsAndStartScreenImagesExist) {
    // The number is the width in pixels; the height of these images is not checked.
    const std::pair<const char*, int> controls[] = {{"RecButton0-120.png", 120}, {"RecButton1-120.png", 120},
                                                    {"RecButton2-120.png", 120}, {"RecButton1.png", 60},
                                                    {"RecButton1@2x.png", 120},  {"Info2Ipad.png", 40},
                                                    {"Info2.png", 30},           {"facebookT25Ipad.png", 40},
                                                    {"twitterT25.png", 30},      {"movieBlackIpad.png", 120},
                                                    {"movieBlack.png", 60},      {"vg_badge_ipad.png", 30},
                                                    {"vg_badge.png", 20},        {"buybtn_background_ipad.png", 120}};
    for (const auto& [name, px] : controls) {
        SCOPED_TRACE(name);
        const auto image = pf::Image::fromFile(kBundle + "/" + name, 1.0);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), px);
    }
    // The progress figures stand between the top and the text panel (y 140 to 700 on a tablet).
    const auto empty = pf::Image::fromFile(kBundle + "/extractfigure1_corvo.png", 1.0);
    const auto filled = pf::Image::fromFile(kBundle + "/extractfigure2_corvo.png", 1.0);
    // Both must have loaded before either is dereferenced below.
    ASSERT_TRUE(empty && filled);
    EXPECT_EQ(empty->pixelWidth(), filled->pixelWidth());
    EXPECT_EQ(empty->pixelHeight(), filled->pixelHeight());
    // 560 is the room between the two edges named above: 700 - 140.
    EXPECT_LE(filled->pixelHeight(), 560);
    const auto background = pf::Image::fromFile(kBundle + "/extractbackground_corvo.jpg", 1.0);
    ASSERT_TRUE(background);
    EXPECT_EQ(background->pixelWidth(), 768);
}

// The cross-promotion SDK reads its texts in its own bundles: the English tables are there and read
// whole, so the in-app banner shows a word where its key is not one.
TEST_F(CorvoAssetsTest, TheSdkBundlesCarryTheirEnglishTables) {
    // Bundle, key and expected text. The entries cover a text that differs from its key, a key
    // with a line break in it, a text equal to its key, and one whose %d must come through
    // unchanged.
    const std::tuple<const char*, const char*, const char*> entries[] = {
        {"PlumoGWResources.bundle", "WatchEarn", "Earn"},
        {"PlumoGWResources.bundle", "Watch full video\nto get your reward!", "Watch full video\nto get your reward!"},
        {"PlumoVideoUnitResources.bundle", "Redirecting to App Store...", "Redirecting to App Store..."},
        {"PlumoVideoUnitResources.bundle", "QLVRENCoinsComeBack", "Come back! Get %d coins!"}};
    for (const auto& [bundle, key, text] : entries) {
        SCOPED_TRACE(key);
        const auto file = pf::readFileText(kBundle + "/" + bundle + "/en.lproj/Localizable.strings");
        ASSERT_TRUE(file) << bundle;
        const auto table = pf::LocalizedStrings::parse(*file);
        ASSERT_TRUE(table) << bundle;
        // Stops here for a missing key, so that the at() below cannot throw and the failure names
        // the key through the trace.
        ASSERT_TRUE(table->count(key));
        EXPECT_EQ(table->at(key), text);
    }
}

TEST_F(CorvoAssetsTest, LaunchImagesFillTheirScreens) {
    const std::tuple<const char*, int, int> launch[] = {{"Default-Portrait~ipad.png", 768, 1024},
                                                        {"Default.png", 320, 480},
                                                        {"Default@2x.png", 640, 960},
                                                        {"Default-568h@2x.png", 640, 1136}};
    for (const auto& [name, w, h] : launch) {
        SCOPED_TRACE(name);
        const auto image = pf::Image::fromFile(kBundle + "/" + name, 1.0);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), w);
        EXPECT_EQ(image->pixelHeight(), h);
        EXPECT_TRUE(image->isOpaque());
    }
}

TEST_F(CorvoAssetsTest, SpokenSampleIsMonoSpeechOfAFewSeconds) {
    const Audio audio = decode(kBundle + "/Samples/hello.wav");
    ASSERT_TRUE(audio.error.empty()) << audio.error;
    EXPECT_EQ(audio.channels, 1);
    EXPECT_EQ(audio.sampleRate, 22050);
    // More than 44100 samples at 22050 Hz, so longer than two seconds.
    EXPECT_GT(audio.samples, 22050 * 2);
}

// ---- Every folder the scene plays, with the frames it indexes ----------------------------------------

struct FolderCase {
    const char* folder;
    int minFrames;    // one past the highest frame index the scene uses
    bool prop;        // PNG frames with the device's coordinates file
    int coordsMargin; // coordinate lines needed past the frames (the views repeat their last frame)
};

// GoogleTest prints the parameter of a failing case through this operator; without it the message
// would show raw bytes.
std::ostream& operator<<(std::ostream& os, const FolderCase& c) {
    return os << c.folder;
}

// A case with JPEG frames, for which a coordinates file in the folder counts as an error.
FolderCase frames(const char* folder, int minFrames) {
    return {folder, minFrames, false, 0};
}
// A case with PNG frames, which must come with the device's coordinates file.
FolderCase props(const char* folder, int minFrames, int coordsMargin = 0) {
    return {folder, minFrames, true, coordsMargin};
}

class CorvoAssetsFolderTest : public ::testing::TestWithParam<FolderCase> {};

// Runs once per folder and checks it in both archives: enough frames, in order, of the right type,
// and for props a usable coordinates file.
TEST_P(CorvoAssetsFolderTest, HoldsTheFramesTheSceneUses) {
    const FolderCase& c = GetParam();
    for (const Device* d : {&kTablet, &kPhone}) {
        SCOPED_TRACE(d->name);
        const Archive& a = archiveOf(*d);
        ASSERT_TRUE(a.opened) << a.error;
        ASSERT_TRUE(a.folders.count(c.folder)) << "no folder " << c.folder;
        std::vector<std::string> frames;
        std::string coords;
        // The folder entry was checked above, but a folder without any file has no key in files,
        // so at() throws and fails the case.
        for (const std::string& f : a.files.at(c.folder)) {
            if (f.ends_with(".csv"))
                coords = f;
            else
                frames.push_back(f);
        }
        // Extra frames are allowed. A minimum of 16 means that the indexes 0 to 15 exist.
        EXPECT_GE(int(frames.size()), c.minFrames);
        // The engine sorts paths case-insensitively: archive order must already be frame order.
        for (std::size_t i = 1; i < frames.size(); ++i)
            EXPECT_LT(frames[i - 1], frames[i]);
        for (const std::string& f : frames)
            EXPECT_TRUE(f.ends_with(c.prop ? ".png" : ".jpg")) << f;
        if (!c.prop) {
            EXPECT_TRUE(coords.empty());
            continue;
        }
        // Compares the exact name, so an archive that carries the other device's coordinates file
        // fails, as does one with none.
        ASSERT_EQ(coords, d->coords);
        const std::vector<std::string> lines = splitLines(a.data.at(std::string(c.folder) + "/" + coords));
        // Measured against the frames really present, not against minFrames. "breaking_stuff" with
        // 5 frames and a margin of 10 needs at least 15 lines.
        EXPECT_GE(lines.size(), frames.size() + std::size_t(c.coordsMargin));
        for (const std::string& line : lines) {
            double r[4];
            // Applies to the last line too. A file that ends in a newline yields an empty last
            // line, which does not parse, so the coordinates must end without one.
            ASSERT_TRUE(parseRect(line, r)) << "line \"" << line << "\"";
            // Width and height must be above zero; x and y may have any value.
            EXPECT_GT(r[2], 0);
            EXPECT_GT(r[3], 0);
        }
    }
}

// The lambda at the end makes the folder name the test's name. GoogleTest takes only letters,
// digits and underscores there and needs each name to be unique, so a folder may be listed only
// once.
INSTANTIATE_TEST_SUITE_P(
    CorvoAssets, CorvoAssetsFolderTest,
    ::testing::Values(frames("corvoBlink", 1), frames("corvoTalk", 16), frames("corvoListen", 2),
                      frames("corvoNails", 1), frames("corvoPokeEnd", 12), frames("corvoPokeHead", 1),
                      frames("corvoPokeRightFoot", 1), frames("corvoPokeLeftFoot", 1), frames("corvoPokeBody", 7),
                      frames("corvoSwipeHeart", 23), frames("corvoSprays", 26), frames("corvoBlender", 9),
                      frames("corvoPicksPot", 17), frames("corvoPicksPlate", 17), frames("corvoPicksSpoon", 17),
                      frames("corvoPicksApple", 17), frames("corvoPicksBanana", 17), frames("corvoPicksCleaver", 17),
                      frames("corvoPicksPan", 17), frames("corvoPicksRadish", 17), frames("corvoPicksTeapot", 17),
                      frames("corvoPicksTomato", 17), frames("corvoPicksCloth", 15), frames("corvoGiggles", 10),
                      frames("corvoTomatoMiss", 17), frames("corvoTomatoMissExtra", 24), frames("corvoTomatoHit", 54),
                      frames("corvoTomatoFool", 11), frames("qozEnters", 4), frames("qozTalks", 16),
                      frames("qozLeaves", 7), frames("corvoPlaysGuitarStart", 1), frames("corvoPlaysGuitarLowLoop", 5),
                      frames("corvoPlaysGuitarHighLoop", 6), frames("corvoPlaysGuitarLowEnd", 1),
                      frames("corvoPlaysGuitarHighEnd", 1), props("tomato_right", 4), props("tomato_left", 4),
                      props("tomato_middle", 4), props("blender", 4), props("wall_right", 4), props("table_left", 4),
                      props("sink", 4), props("breaking_stuff", 5, 10)),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.folder); });

// ---- Every sound the scene names decodes as mono audio ------------------------------------------------

class CorvoAssetsSoundTest : public ::testing::TestWithParam<const char*> {};

// Each parameter is a file name without its extension, looked up in SoundsM4A.
TEST_P(CorvoAssetsSoundTest, DecodesAsMonoAudio) {
    const Audio audio = decode(kBundle + "/SoundsM4A/" + GetParam() + ".m4a");
    ASSERT_TRUE(audio.error.empty()) << audio.error;
    EXPECT_EQ(audio.channels, 1);
    // The loop test above counts its margin in samples at this rate, so a change here changes what
    // that margin means in time.
    EXPECT_EQ(audio.sampleRate, 22050);
    EXPECT_GT(audio.samples, 0);
}

// The sound's name becomes the test's name as it stands, so an entry must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(CorvoAssets, CorvoAssetsSoundTest,
                         ::testing::Values("corvo_laughter", "horn", "corvo_poke_end", "corvo_poke_end2",
                                           "corvo_poke_body", "swipe01", "swipe02", "swipe03", "corvo_sprays",
                                           "corvo_blender", "corvo_blender_off", "blender", "corvo_cloth",
                                           "corvo_giggling3", "tomato_hit", "nja_nja_nja_nja_njaaa_final", "qoz_leaves",
                                           "QozNoNo", "guitar01", "guitar02", "guitar03", "guitar04", "guitar05",
                                           "guitar06", "guitar07", "guitar08", "guitar09", "guitar10", "guitar11",
                                           "guitar12", "spoon", "glass_breake", "break_plate", "apple", "bananaPeel",
                                           "cleaver", "pan", "raddish", "teapot", "tomato_splat01", "tomato_splat02",
                                           "tomato_splat03", "tomato_splat04", "corvoFoot", "corvoFoot3", "corvoFoot4",
                                           "corvoFoot5", "pop4"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// ---- Every picture the screens ask the bundle for by a name of their own ------------------------------

struct PictureCase {
    const char* name; // as the screen asks for it
    bool exact;       // read by its file name alone, not through the image lookup's "@2x" twin
};

// Lets a failing case print the picture's name.
std::ostream& operator<<(std::ostream& os, const PictureCase& c) {
    return os << c.name;
}

class CorvoAssetsPictureTest : public ::testing::TestWithParam<PictureCase> {};

// The lookup takes "name.png" or its "@2x" twin; either must hold something to see.
TEST_P(CorvoAssetsPictureTest, IsInTheBundleAndShowsSomething) {
    const PictureCase& c = GetParam();
    const std::string plain = kBundle + "/" + c.name;
    std::string path = plain;
    if (!c.exact && !fs::exists(path)) {
        const fs::path p(plain);
        path = (p.parent_path() / (p.stem().string() + "@2x" + p.extension().string())).string();
    }
    ASSERT_TRUE(fs::exists(path)) << c.name << " is not in " << kBundle;
    const auto image = pf::Image::fromFile(path, 1.0);
    ASSERT_TRUE(image) << path;
    // Looks at every second pixel in both directions and stops at the first one that is more than
    // half opaque. A picture whose only visible pixels lie on odd rows or columns would therefore
    // count as blank.
    bool visible = false;
    for (int y = 0; y < image->pixelHeight() && !visible; y += 2)
        for (int x = 0; x < image->pixelWidth() && !visible; x += 2)
            visible = image->pixelColor(x, y).a > 0.5;
    EXPECT_TRUE(visible) << path << " is blank";
}

// A case that accepts the "@2x" twin when the plain file is missing. Pictures that must exist
// under exactly their own name are written out as PictureCase with true.
PictureCase named(const char* name) {
    return {name, false};
}

// Some pictures are listed both plain and as "@2x". These are exact cases, since otherwise the
// twin could stand in for a missing plain file.
INSTANTIATE_TEST_SUITE_P(
    CorvoAssets, CorvoAssetsPictureTest,
    ::testing::Values(
        // The info screen with settings.
        named("facebook50.png"), named("twitter50.png"), named("mail50.png"), named("facebook40.png"),
        named("twitter40.png"), named("mail40.png"), named("about_footer_ipad.png"), named("about_info_footer.png"),
        named("about_info_background_ipad.png"), named("about_info_background.png"),
        named("about_settings_background_ipad.png"), named("about_settings_background.png"),
        // The video list and its rows.
        named("mediaHeaderIpad.png"), named("mediaHeader.png"), named("mediaCloseIpad.png"), named("mediaClose.png"),
        named("movie-backgroundIpad.png"), named("movie-background.png"), named("mediaOkButtonIpad.png"),
        named("mediaOkButton.png"), named("mini-thumbIpad.png"), named("mini-thumb.png"),
        named("thumbs-up-buttonIpad.png"), named("thumbs-up-button.png"), named("thumbs-down-buttonIpad.png"),
        named("thumbs-down-button.png"), named("report-buttonIpad.png"), named("report-button.png"),
        // The banner's ad tag, the child-mode instructions, the character progress figure.
        named("Y4Ads.bundle/ad_label.png"), named("Y4Ads.bundle/ad_label_bottom.png"),
        named("childmode_instructions_BKkin_ipad.png"), named("childmode_instructions_BKkin.png"),
        PictureCase{"extractfigure2_qoz2.png", true}, PictureCase{"extractfigure2_qoz2@2x.png", true},
        // The launch images behind the first start's permission popup.
        PictureCase{"Default-Portrait~ipad.png", true}, PictureCase{"Default.png", true},
        PictureCase{"Default@2x.png", true}, PictureCase{"Default-568h@2x.png", true}),
    [](const ::testing::TestParamInfo<PictureCase>& info) {
        std::string name = info.param.name;
        // Cuts at the last dot, so a dot in the directory part survives and turns into an
        // underscore. A name without any dot would make erase throw.
        name.erase(name.rfind('.'));
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });
