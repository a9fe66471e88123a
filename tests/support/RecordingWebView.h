#pragma once
// A web view double for tests of screens that only need to see what is asked of a page and to play
// the page's side: it records loads, scripts and stops, and lets the test send navigations, load
// ends and messages as a page would. Install it with RecordingWebView::Install while a test runs.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/WebView.h"

namespace corvo::test {

class RecordingWebView : public pf::WebView {
protected:
    friend class pf::View;
    using pf::WebView::WebView;

public:
    // Every web view made while it lives is a RecordingWebView; made() lists them.
    class Install {
    public:
        Install() {
            pf::WebView::setFactory([this](const pf::Rect& frame) {
                auto view = pf::View::make<RecordingWebView>(frame);
                m_made.push_back(view);
                return view;
            });
        }
        ~Install() { pf::WebView::setFactory({}); }
        const std::vector<std::shared_ptr<RecordingWebView>>& made() const { return m_made; }
        std::shared_ptr<RecordingWebView> last() const { return m_made.empty() ? nullptr : m_made.back(); }

    private:
        std::vector<std::shared_ptr<RecordingWebView>> m_made;
    };

    std::vector<std::string> loads;   // URLs, or "html:<base URL>" for HTML strings
    std::vector<std::string> scripts; // in order
    std::vector<std::string> userScripts;
    std::string lastHtml;
    int stops = 0;
    // Answer of the next scripts (JSON text), else "null".
    std::optional<std::string> scriptResult;

    void loadHTMLStringBaseURL(const std::string& html, const std::string& baseUrl) override {
        lastHtml = html;
        loads.push_back("html:" + baseUrl);
        setRequestedUrl(baseUrl);
    }
    void loadRequest(const std::string& url) override {
        loads.push_back(url);
        setRequestedUrl(url);
    }
    void stopLoading() override { ++stops; }
    void reload() override {}
    void goBack() override {}
    void goForward() override {}
    void evaluateJavaScript(const std::string& script, ScriptCompletion completion) override {
        scripts.push_back(script);
        if (completion)
            completion(scriptResult.value_or("null"), std::nullopt);
    }
    void addUserScript(const std::string& source) override { userScripts.push_back(source); }
    void addScriptMessageHandler(const std::string&) override {}

    // The page's side. navigate() answers whether the screen let the navigation go ahead.
    bool navigate(const std::string& url, pf::WebNavigationType type) { return reportShouldStart(url, type); }
    void start() { reportStarted(); }
    void finish() { reportFinished(); }
    void fail(const pf::Error& error) { reportFailed(error); }
    void message(const std::string& name, const std::string& json) { reportMessage(name, json); }
};

} // namespace corvo::test
