#pragma once
// A window run's links for one test: the application hands http, https and mailto links to the URL
// opener, whose handler records them here instead of starting a program. Restores the default
// handler and the headless behaviour when it goes.
#include <string>
#include <vector>

#include "Platform/Net/UrlOpener.h"
#include "Platform/UI/Application.h"

namespace corvo::test {

class DesktopLinks {
public:
    DesktopLinks() {
        pf::Application::shared().setOpensLinksOnDesktop(true);
        pf::UrlOpener::setHandler([this](const std::string& url) {
            m_opened.push_back(url);
            return true;
        });
    }
    ~DesktopLinks() {
        pf::UrlOpener::setHandler({});
        pf::Application::shared().setOpensLinksOnDesktop(false);
    }
    DesktopLinks(const DesktopLinks&) = delete;
    DesktopLinks& operator=(const DesktopLinks&) = delete;

    // What reached the desktop, in order.
    const std::vector<std::string>& opened() const { return m_opened; }
    void clear() { m_opened.clear(); }

private:
    std::vector<std::string> m_opened;
};

} // namespace corvo::test
