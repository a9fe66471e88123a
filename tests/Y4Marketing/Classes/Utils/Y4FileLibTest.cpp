/*
 * Exercises file dates, folder sizes, byte reads and writes, directory creation and URL downloads
 * against real files and a local HTTP server. The file tests work under the `home()` folder
 * supplied by the `TestEnv` base, whose `clock()` also drives the dates. Failures are checked in
 * three forms: an empty optional, `false`, or a non-zero `pf::Error` code, and `error` is cleared
 * between steps so that an old code cannot pass for a new one.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include <httplib.h>

#include "Platform/Graphics/Image.h"
#include "Y4Marketing/Classes/Utils/Y4FileLib.h"
#include "Y4Marketing/Classes/Utils/Zip/TreeSnapshot.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;
using corvo::test::readWholeFile;
using corvo::test::writeWholeFile;

class Y4FileLibTest : public corvo::test::TestEnv {};

TEST_F(Y4FileLibTest, ModificationDates) {
    const std::string file = home() + "/f.txt";
    writeWholeFile(file, "x");
    ASSERT_TRUE(Y4FileLib::setOldFileDate(file));
    const auto date = Y4FileLib::getFileModificationDate(file);
    ASSERT_TRUE(date.has_value());
    EXPECT_DOUBLE_EQ(date->timeIntervalSince1970(), 1009152000.0); // 24 December 2001, 00:00:00 UTC

    // The half second checks that fractions survive the trip to the file system and back, within a
    // microsecond.
    ASSERT_TRUE(Y4FileLib::setFileModificationDateDate(file, pf::Date::fromUnix(1500000000.5)));
    EXPECT_NEAR(Y4FileLib::getFileModificationDate(file)->timeIntervalSince1970(), 1500000000.5, 1e-6);

    // Touching must use the test clock, so the result is compared with `pf::Date::now()` after the
    // clock has moved.
    clock().advance(1000);
    ASSERT_TRUE(Y4FileLib::touchFile(file));
    EXPECT_NEAR(Y4FileLib::getFileModificationDate(file)->secondsSinceReference, pf::Date::now().secondsSinceReference,
                1e-3);

    EXPECT_FALSE(Y4FileLib::getFileModificationDate(home() + "/missing").has_value());
    EXPECT_FALSE(Y4FileLib::setOldFileDate(home() + "/missing"));
}

TEST_F(Y4FileLibTest, FolderSizeCountsEveryEntryAtAnyDepth) {
    EXPECT_EQ(Y4FileLib::folderSize(home() + "/missing"), 0u);
    const std::string root = home() + "/tree";
    fs::create_directories(root);
    EXPECT_EQ(Y4FileLib::folderSize(root), 0u);
    fs::create_directories(root + "/a/b");
    writeWholeFile(root + "/one", std::string(1000, '1'));
    writeWholeFile(root + "/a/b/two", std::string(2345, '2'));
    // The expected sum is taken from `lstat` because the size of a directory entry depends on the
    // file system. The two subfolders count along with the 1000 and 2345 bytes of the files, while
    // the root itself is left out.
    std::uint64_t expected = 0;
    for (const char *p : {"/one", "/a", "/a/b", "/a/b/two"}) {
        struct stat st {};
        ::lstat((root + p).c_str(), &st);
        expected += static_cast<std::uint64_t>(st.st_size);
    }
    EXPECT_EQ(Y4FileLib::folderSize(root), expected);
}

TEST_F(Y4FileLibTest, ReadWriteAndExistence) {
    pf::Error error;
    // A missing path is told apart from an unreadable file: it has its own domain text and code
    // 88, whereas the next case only has to give a non-zero code.
    EXPECT_FALSE(Y4FileLib::readAllBytesWithError(std::nullopt, &error).has_value());
    EXPECT_EQ(error.domain, "Error filePath = nil");
    EXPECT_EQ(error.code, 88);

    error = {};
    EXPECT_FALSE(Y4FileLib::readAllBytesWithError(home() + "/missing", &error).has_value());
    EXPECT_NE(error.code, 0);

    const std::string file = home() + "/data.bin";
    error = {};
    Y4FileLib::writeAllDataWithError(file, {1, 2, 3}, &error);
    EXPECT_EQ(error.code, 0);
    EXPECT_TRUE(Y4FileLib::fileExistsAtPath(file));
    EXPECT_EQ(Y4FileLib::readAllBytesWithError(file, &error), (std::vector<std::uint8_t>{1, 2, 3}));

    error = {};
    // The parent of this path is a regular file, so the write cannot succeed and must report it
    // through `error`.
    Y4FileLib::writeAllDataWithError(file + "/below-a-file", {1}, &error);
    EXPECT_NE(error.code, 0);
}

TEST_F(Y4FileLibTest, CreateDirectory) {
    const std::string file = home() + "/plain";
    writeWholeFile(file, "keep");
    // A plain file in the way gives `false` and keeps its content, while a directory that already
    // exists, as in the last check, counts as success.
    EXPECT_FALSE(Y4FileLib::createDirectory(file));
    EXPECT_EQ(readWholeFile(file), "keep");

    EXPECT_TRUE(Y4FileLib::createDirectory(home() + "/x/y/z"));
    EXPECT_TRUE(fs::is_directory(home() + "/x/y/z"));
    EXPECT_TRUE(Y4FileLib::createDirectory(home() + "/x/y"));
}

TEST_F(Y4FileLibTest, LoadsImagesAndFilesFromURLs) {
    const auto png = pf::Image::filled(4, 3, pf::Color{1, 0, 0, 1})->pngData();
    httplib::Server server;
    server.Get("/img.png", [&](const httplib::Request &, httplib::Response &res) {
        res.set_content(std::string(png.begin(), png.end()), "image/png");
    });
    server.Get("/missing", [](const httplib::Request &, httplib::Response &res) { res.status = 404; });
    // Binding comes before the thread starts, so the port is known when `base` is built.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread t([&] { server.listen_after_bind(); });
    const std::string base = "http://127.0.0.1:" + std::to_string(port);

    const auto image = Y4FileLib::getUIImageFromURL(base + "/img.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 4);
    EXPECT_EQ(image->pixelHeight(), 3);
    EXPECT_FALSE(Y4FileLib::getUIImageFromURL(std::nullopt));
    EXPECT_FALSE(Y4FileLib::getUIImageFromURL(base + "/missing"));

    const std::string file = home() + "/saved.png";
    EXPECT_TRUE(Y4FileLib::saveFileFromURLFilePath(base + "/img.png", file));
    EXPECT_EQ(readWholeFile(file), std::string(png.begin(), png.end()));
    EXPECT_FALSE(Y4FileLib::saveFileFromURLFilePath(base + "/missing", home() + "/nothing"));
    // A 404 must not leave an empty or partial file at the target.
    EXPECT_FALSE(fs::exists(home() + "/nothing"));
    EXPECT_FALSE(Y4FileLib::saveFileFromURLFilePath(std::nullopt, file));
    // Only http and https are loaded: no local file is read through a URL.
    EXPECT_FALSE(Y4FileLib::saveFileFromURLFilePath("file://" + file, home() + "/copy"));

    // `listen_after_bind` blocks its thread until `stop`, so the join has to come second. It also
    // keeps `png`, captured by reference in the handler, alive for as long as the handler can run.
    server.stop();
    t.join();
}
