/*
 * Gives a test its own grid, window and recording delegate, and clears the library's shared state
 * before and after. The fixture does not start the library: a derived test does so itself, after
 * adjusting the grid, the device or the delegate as needed. The delegate is both a probe and an
 * input, since its counters show which callbacks arrived while its parent and showGridOnStart
 * fields steer what the library does.
 */
#pragma once
// Fixture of the promotion library's facade and core: the event queue's environment (offline by
// default), a fresh shared grid, and an app delegate whose parent screen sits in a visible window.
#include <memory>

#include "Platform/Services/PushNotifications.h"
#include "Platform/Services/StoreReview.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridPush.h"
#include "Y4Marketing/Classes/Core/Y4Velhaven.h"
#include "Y4Marketing/Classes/Core/Y4VelhavenDelegate.h"
#include "Y4Marketing/Classes/Core/Y4VelhavenInternal.h"
#include "Y4Marketing/Classes/Promo/News/Y4EventReporting.h"
#include "Y4Marketing/Classes/Promo/News/Y4NativePromoManager.h"
#include "Y4Marketing/Classes/Promo/News/Y4News.h"

#include "../Events/EventQueueTestEnv.h"

namespace corvo::test {

// Answers yes to both questions about optional callbacks, so that those callbacks are made and can
// be counted.
struct RecordingAppDelegate : Y4VelhavenDelegate {
    // The screen offered for showing the grid or news. Null means the app has none to offer, and
    // the request is still counted.
    std::shared_ptr<pf::ViewController> parent;
    bool showGridOnStart = false;
    int gridAsks = 0, newsAsks = 0, gridGone = 0, newsGone = 0, loaded = 0, buttonLoaded = 0;

    bool respondsToTarvoltShouldShowGridAfterInitialized() const override { return true; }
    bool TarvoltShouldShowGridAfterInitialized() override { return showGridOnStart; }
    bool respondsToTarvoltAppsGridDidLoadAndUpToDate() const override { return true; }
    void TarvoltAppsGridDidLoadAndUpToDate() override { ++loaded; }
    std::shared_ptr<pf::ViewController> TarvoltGridReadyToDisplay() override {
        ++gridAsks;
        return parent;
    }
    std::shared_ptr<pf::ViewController> TarvoltNewsReadyToDisplay() override {
        ++newsAsks;
        return parent;
    }
    void TarvoltNewsDidDisappear() override { ++newsGone; }
    void TarvoltGridDidDisappear() override { ++gridGone; }
    void TarvoltAppsGridButtonDidLoad() override { ++buttonLoaded; }
};

class VelhavenTestEnv : public EventQueueTestEnv {
protected:
    // The order matters: the base environment comes first, then the network goes off and old
    // shared state is cleared, and only then is the new grid installed. The window is made visible
    // with its root screen before the delegate can hand that screen out.
    void SetUp() override {
        EventQueueTestEnv::SetUp();
        setOnline(false);
        resetAll();
        m_grid = std::make_shared<Y4AppsGrid>();
        Y4AppsGrid::setSharedAppsGrid(m_grid);
        m_window = pf::View::make<pf::Window>();
        m_parent = pf::ViewController::make<pf::ViewController>();
        m_window->setRootViewController(m_parent);
        m_window->makeKeyAndVisible();
        m_delegate = std::make_shared<RecordingAppDelegate>();
        m_delegate->parent = m_parent;
    }
    void TearDown() override {
        resetAll();
        // The screens a test opened go before the environment waits for their work (a page loading).
        m_delegate.reset();
        m_parent.reset();
        m_window.reset();
        // Drops the shared reference to the grid. The fixture's own m_grid keeps the object alive
        // until the fixture is destroyed, so a test can hold on to it throughout.
        Y4AppsGrid::setSharedAppsGrid(nullptr);
        EventQueueTestEnv::TearDown();
    }
    // Clears the singletons and platform records that the library writes to. The shared grid is
    // not among them, which is why SetUp and TearDown replace it themselves. A new singleton that
    // keeps state between tests belongs in this list.
    static void resetAll() {
        Y4Velhaven::resetForTests();
        Y4NativePromoManager::resetForTests();
        Y4News::resetSharedForTests();
        Y4EventReporting::resetForTests();
        Y4AppsGridPush::resetForTests();
        pf::AlertView::resetForTests();
        pf::StoreReview::resetForTests();
        pf::PushNotifications::resetForTests();
        pf::Application::resetForTests();
    }
    // Fetches the core anew on each call, so a test does not keep one from before a reset.
    static std::shared_ptr<Y4VelhavenInternal> core() { return Y4VelhavenInternal::sharedNetwork(); }

    std::shared_ptr<Y4AppsGrid> m_grid;
    std::shared_ptr<pf::Window> m_window;
    std::shared_ptr<pf::ViewController> m_parent;
    std::shared_ptr<RecordingAppDelegate> m_delegate;
};

} // namespace corvo::test
