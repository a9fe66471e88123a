#pragma once
// Fixture for the shell's screens: the UI test environment plus a bundle holding the shell's
// images, a fresh key window on the tablet profile, and helpers to render the screen and tap it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Platform/Audio/AudioSession.h"
#include "Platform/Backends/HeadlessBackend.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/UI/Keyboard.h"
#include "Platform/UI/UiTestEnv.h"
#include "Platform/UI/Window.h"
#include "Y4Marketing/Classes/Core/Y4Velhaven.h"
#include "Y4Marketing/Classes/UI/ShellArtwork.h"
#include "Y4Marketing/Classes/UI/Y4KeyOverlayView.h"

namespace corvo::test {

// Drawn at build time (tests/CMakeLists.txt); tests only read it.
inline const std::string& shellBundle() {
    static const std::string dir = CORVO_TEST_SHELL_BUNDLE;
    return dir;
}

class ShellTestEnv : public UiTestEnv {
protected:
    void SetUp() override {
        UiTestEnv::SetUp();
        m_previousBundle = pf::Sandbox::bundlePath();
        pf::Sandbox::setBundlePath(shellBundle());
        pf::LocalizedStrings::clearCache();
        Y4KeyOverlayView::resetForTests();
        Y4Velhaven::setStatusBarZeroSizeOniOS7(false);
        pf::AudioSession::shared().resetForTests();
        pf::Keyboard::shared().resetForTests();
        window = pf::View::make<pf::Window>();
        window->setBackgroundColor(pf::Color::rgb(120, 170, 90));
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        window.reset();
        UiTestEnv::TearDown(); // the application lets its windows go
        Y4KeyOverlayView::resetForTests();
        pf::Keyboard::shared().resetForTests();
        pf::Sandbox::setBundlePath(m_previousBundle);
        pf::LocalizedStrings::clearCache();
    }

    // A view filling the window below the overlays (an overlay must not be the window's first view).
    std::shared_ptr<pf::View> addRootView() {
        auto root = pf::View::make<pf::View>(window->bounds());
        root->setBackgroundColor(pf::Color::rgb(120, 170, 90));
        window->insertSubviewAtIndex(root, 0);
        return root;
    }
    // A press at a point of a view (down and up at once), in screen points.
    void tapView(pf::HeadlessBackend& backend, const pf::View& view, pf::Point inView) {
        const pf::Point p = view.convertPointToView(inView, nullptr);
        backend.touchDown(p);
        backend.touchUp(p);
    }

    std::shared_ptr<pf::Window> window;

private:
    std::string m_previousBundle;
};

} // namespace corvo::test
