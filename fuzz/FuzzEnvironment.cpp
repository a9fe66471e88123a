#include "FuzzEnvironment.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "Platform/Core/Log.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/UI/WebView.h"

namespace corvo::fuzz {

namespace {

std::string& fuzzEnvironmentHome() {
    static std::string home;
    return home;
}

} // namespace

void setUpProcess() {
    std::error_code ec;
    std::string dir = (std::filesystem::temp_directory_path(ec) / "corvo-fuzz-XXXXXX").string();
    if (ec || !mkdtemp(dir.data()))
        std::abort();
    fuzzEnvironmentHome() = dir;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(fuzzEnvironmentHome(), ignored);
    });
    pf::Sandbox::setHome(dir);
    pf::Sandbox::setBundlePath(dir);
    pf::RunLoop::resetMainForTests();
    pf::Log::setSink([](pf::LogLevel, const std::string&) {});
    // The engine's own User-Agent is read by starting the engine (a display, a page): seconds that the
    // first input would be charged with, against a target's time-out, and nothing the input steers.
    pf::WebView::setDefaultUserAgentStandIn(std::string("Mozilla/5.0 (X11; Linux x86_64) CorvoFuzz/1.0"));
}

} // namespace corvo::fuzz
