/*
 * Starts the desktop run with the display variables cleared and expects status 1 and an error that
 * names the headless command, with the app delegate not launched.
 */
#include "app/DesktopRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "Platform/UI/Application.h"
#include "support/TestEnv.h"

namespace corvo {
namespace {

class Launches : public pf::ApplicationDelegate {
public:
    bool didFinishLaunching(pf::Application&, const nlohmann::json&) override {
        launched = true;
        return true;
    }
    bool launched = false;
};

// Takes the display away for the test (the test runner may provide one).
class DesktopRunTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        pf::Application::resetForTests();
        for (auto& [name, value] : m_saved) {
            // Copied into a string before unsetenv, because getenv's pointer refers to the
            // environment itself. A variable that was not set keeps an empty optional.
            if (const char* v = std::getenv(name))
                value = v;
            unsetenv(name);
        }
    }
    void TearDown() override {
        for (auto& [name, value] : m_saved)
            if (value)
                setenv(name, value->c_str(), 1);
        pf::Application::resetForTests();
        TestEnv::TearDown();
    }

private:
    // SDL_VIDEODRIVER is included because it can select an SDL driver, such as dummy, that needs
    // no display.
    std::pair<const char*, std::optional<std::string>> m_saved[3] = {
        {"DISPLAY", {}}, {"WAYLAND_DISPLAY", {}}, {"SDL_VIDEODRIVER", {}}};
};

TEST_F(DesktopRunTest, WithoutADisplayItSaysSoAndPointsToHeadless) {
    auto app = std::make_shared<Launches>();
    std::string error;
    EXPECT_EQ(runDesktop({}, {}, app, &error), 1);
    EXPECT_NE(error.find("cannot open a window"), std::string::npos) << error;
    EXPECT_NE(error.find("corvo --headless"), std::string::npos) << error;
    EXPECT_FALSE(app->launched);
}

} // namespace
} // namespace corvo
