// The desktop opener runs the desktop's `xdg-open` (here a stand-in first on PATH that notes its
// argument and then stays, as a browser in the foreground would) and does not wait for it.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Net/UrlOpener.h"
#include "Platform/UI/Application.h"
#include "support/SlowBuild.h"
#include "support/TestEnv.h"

namespace {

namespace urlOpenerTestFs = std::filesystem;

// Sets an environment variable for the test's life (unset when value is empty).
class UrlOpenerTestVariable {
public:
    UrlOpenerTestVariable(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value.empty())
            ::unsetenv(name);
        else
            ::setenv(name, value.c_str(), 1);
    }
    ~UrlOpenerTestVariable() {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

class UrlOpenerTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        bin = home() + "/bin";
        note = home() + "/opened";
        urlOpenerTestFs::create_directories(bin);
        const std::string opener = bin + "/xdg-open";
        std::ofstream(opener) << "#!/bin/sh\necho \"$$ $1\" >> '" << note << "'\nexec sleep 600\n";
        urlOpenerTestFs::permissions(opener, urlOpenerTestFs::perms::owner_all);
        path.emplace("PATH", bin + ":" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"));
    }
    void TearDown() override {
        // The stand-in stays until it is told to go, as a browser would.
        for (const std::string& line : lines())
            if (const long pid = std::atol(line.c_str()); pid > 0)
                ::kill(pid_t(pid), SIGTERM);
        path.reset();
        pf::Application::shared().setOpensLinksOnDesktop(false);
        TestEnv::TearDown();
    }
    // "pid url" for each run of the stand-in.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::ifstream in(note);
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
    bool ran() const { return !lines().empty(); }
    std::string bin, note;
    std::optional<UrlOpenerTestVariable> path;
};

TEST_F(UrlOpenerTest, AWebLinkStartsTheDesktopsOpenerWithoutWaitingForIt) {
    UrlOpenerTestVariable display("DISPLAY", ":97");
    // Were the program waited for, this would not return for ten minutes.
    EXPECT_TRUE(pf::UrlOpener::open("https://example.com/a?b=1&c=2"));
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return ran(); }, 10 * corvo::test::kSlowBuildFactor));
    const std::string line = lines().front();
    EXPECT_EQ(line.substr(line.find(' ') + 1), "https://example.com/a?b=1&c=2") << "one argument, no shell";
}

TEST_F(UrlOpenerTest, OtherSchemesAndSessionsWithoutADisplayStartNothing) {
    {
        UrlOpenerTestVariable display("DISPLAY", ":97");
        EXPECT_FALSE(pf::UrlOpener::open("file:///etc/passwd"));
        EXPECT_FALSE(pf::UrlOpener::open("-https://example.com"));
    }
    UrlOpenerTestVariable display("DISPLAY", "");
    UrlOpenerTestVariable wayland("WAYLAND_DISPLAY", "");
    EXPECT_FALSE(pf::UrlOpener::open("https://example.com/"));
    EXPECT_FALSE(ran());
}

// A headless run records the links it opens and starts no program, whatever DISPLAY says (a web
// view's private display server sets it).
TEST_F(UrlOpenerTest, AHeadlessApplicationRecordsLinksAndStartsNothing) {
    UrlOpenerTestVariable display("DISPLAY", ":97");
    auto& app = pf::Application::shared();
    ASSERT_FALSE(app.opensLinksOnDesktop());
    EXPECT_TRUE(app.openURL("https://example.com/headless"));
    EXPECT_EQ(app.openedURLs().back(), "https://example.com/headless");
    app.setOpensLinksOnDesktop(true);
    EXPECT_TRUE(app.openURL("https://example.com/window"));
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return ran(); }, 10 * corvo::test::kSlowBuildFactor));
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_NE(lines().front().find("https://example.com/window"), std::string::npos);
}

} // namespace
