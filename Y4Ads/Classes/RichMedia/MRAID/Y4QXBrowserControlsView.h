#pragma once
// The in-app browser's control bar: a 44 pt toolbar of back, forward, the loading indicator's place,
// reload, "open in the system browser" and close, spread by flexible spaces. Its items call the
// browser (not owned). Owned by the browser's view; main thread.
#include <memory>

#include "Platform/UI/Button.h"
#include "Platform/UI/View.h"

class Y4QXBrowser;

class Y4QXBrowserControlsView : public pf::View {
public:
    static constexpr double kHeight = 44;

    static std::shared_ptr<Y4QXBrowserControlsView> initWithVandrelBrowser(const std::shared_ptr<Y4QXBrowser>& browser);
    // The plain initialisers do not fit the class: they throw std::logic_error.
    [[noreturn]] static void init();
    [[noreturn]] static void initWithFrame(const pf::Rect& frame);

protected:
    friend class pf::View;
    explicit Y4QXBrowserControlsView(const pf::Rect& frame);

public:
    const std::shared_ptr<pf::Button>& backButton() const { return m_backButton; }
    const std::shared_ptr<pf::Button>& forwardButton() const { return m_forwardButton; }
    const std::shared_ptr<pf::View>& loadingIndicator() const { return m_loadingIndicator; }
    const std::shared_ptr<pf::Button>& refreshButton() const { return m_refreshButton; }
    const std::shared_ptr<pf::Button>& launchSafariButton() const { return m_launchSafariButton; }
    const std::shared_ptr<pf::Button>& stopButton() const { return m_stopButton; }
    const std::shared_ptr<pf::View>& controlsToolbar() const { return m_controlsToolbar; }

protected:
    void frameDidChange(const pf::Rect& oldFrame) override;

private:
    void layoutItems();

    std::weak_ptr<Y4QXBrowser> m_qxBrowser;
    std::shared_ptr<pf::Button> m_backButton;
    std::shared_ptr<pf::View> m_controlsToolbar;
    std::shared_ptr<pf::Button> m_forwardButton;
    std::shared_ptr<pf::View> m_loadingIndicator;
    std::shared_ptr<pf::Button> m_refreshButton;
    std::shared_ptr<pf::Button> m_launchSafariButton;
    std::shared_ptr<pf::Button> m_stopButton;
};
