// The probe container that docs/web.md shows: every line of its page says what the page got by the
// time its document is parsed, so web_snapshot's picture at the load's end shows them all, as a
// container and as a local file.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Platform/Core/RunLoop.h"
#include "Platform/UI/WebView.h"
#include "UiTestEnv.h"
#include "support/SlowBuild.h"

namespace {

class WebViewProbeContainerTest : public corvo::test::UiTestEnv, public pf::WebViewDelegate {
protected:
    void webViewDidReceiveScriptMessage(pf::WebView&, const std::string&, const std::string& json) override {
        lines = json;
    }
    void webViewDidFailLoadWithError(pf::WebView&, const pf::Error& error) override { lines = error.message; }

    // The page's lines as its document is parsed: no answer that comes later is in them.
    std::string linesWhenParsed(bool asContainer) {
        auto web = pf::WebView::make({{0, 0}, {640, 480}});
        web->setDelegate(this);
        web->addScriptMessageHandler("probe");
        web->addUserScript("document.addEventListener('DOMContentLoaded', () => "
                           "window.webkit.messageHandlers.probe.postMessage(Array.from("
                           "document.querySelectorAll('#out li')).map(l => l.textContent).join('|')));");
        const std::string folder = corvo::test::sourcePath("scripts/probe-container");
        if (asContainer) {
            web->setContentFolder(folder);
            web->loadRequest(web->contentUrl("index.html"));
        } else {
            web->loadRequest("file://" + folder + "/index.html");
        }
        pf::RunLoop::main().runUntil([&] { return lines.has_value(); }, 60 * corvo::test::kSlowBuildFactor);
        web->setDelegate(nullptr);
        return lines.value_or("timeout");
    }

    std::optional<std::string> lines;
};

TEST_F(WebViewProbeContainerTest, EveryLineHasItsAnswerOnceThePageIsParsed) {
    for (const bool asContainer : {true, false}) {
        SCOPED_TRACE(asContainer ? "as a container" : "as a local file");
        lines.reset();
        const std::string got = linesWhenParsed(asContainer);
        for (const char* line : {"its own news.txt: ", "../../README.md: ", "/etc/passwd: ", "/etc/hostname: "}) {
            const auto at = got.find(line);
            ASSERT_NE(at, std::string::npos) << got;
            const char next = got[at + std::string(line).size()];
            EXPECT_TRUE(next != '|' && next != '"') << line << " has no answer in " << got;
        }
        EXPECT_EQ(got.find("/etc/passwd: READ"), std::string::npos) << got;
        EXPECT_EQ(got.find("its own news.txt: READ") != std::string::npos, asContainer) << got;
    }
}

} // namespace
