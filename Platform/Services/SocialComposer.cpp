/*
 * Shows the prepared text, links and images of a social post and, instead of sending it, writes it
 * to a JSON file. Content is set before the composer appears and is frozen while it is visible.
 * The Post and Cancel buttons, or a scripted result, lead to post() or cancel(); both end in
 * finish(), which reports one result through the handler.
 */
#include "Platform/Services/SocialComposer.h"

#include <ctime>

#include <nlohmann/json.hpp>

#include "Platform/Core/Base64.h"
#include "Platform/Core/Date.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Font.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"

namespace pf {

namespace {
// Results waiting to be played, first in, first out; each appearance of an unfinished composer
// takes one.
std::deque<SocialComposeResult> g_socialScript;

} // namespace

bool SocialComposeViewController::isSupported() {
    return fileExists(SocialAccounts::filePath());
}

bool SocialComposeViewController::isAvailableForServiceType(SocialService service) {
    return isSupported() && SocialAccounts::hasAccounts(service);
}

// Null means the accounts file is absent or holds no account of this service, so callers must
// check before presenting.
std::shared_ptr<SocialComposeViewController>
SocialComposeViewController::composeViewControllerForServiceType(SocialService service) {
    if (!isAvailableForServiceType(service))
        return nullptr;
    return ViewController::make<SocialComposeViewController>(service);
}

std::string SocialComposeViewController::postsPath(SocialService service) {
    return joinPath(joinPath(Sandbox::home(), "Posts"), SocialAccounts::serviceKey(service));
}

bool SocialComposeViewController::setInitialText(const std::string& text) {
    if (isVisible())
        return false; // the user owns the text once the composer shows
    m_text = text;
    return true;
}

bool SocialComposeViewController::addImage(const std::shared_ptr<Image>& image) {
    if (!image || isVisible())
        return false;
    m_images.push_back(image);
    return true;
}

bool SocialComposeViewController::removeAllImages() {
    if (isVisible())
        return false;
    m_images.clear();
    return true;
}

bool SocialComposeViewController::addURL(const std::string& url) {
    if (url.empty() || isVisible())
        return false;
    m_urls.push_back(url);
    return true;
}

bool SocialComposeViewController::removeAllURLs() {
    if (isVisible())
        return false;
    m_urls.clear();
    return true;
}

// A finished composer writes nothing more, so a second tap cannot leave a second file. Images go
// in as base64 text of their PNG data, because JSON holds no raw bytes.
void SocialComposeViewController::post() {
    if (m_finished)
        return;
    nlohmann::json doc = {{"service", SocialAccounts::serviceKey(m_service)}, {"text", m_text}, {"urls", m_urls}};
    doc["images"] = nlohmann::json::array();
    for (const auto& image : m_images) {
        const auto png = image->pngData();
        doc["images"].push_back(base64Encode(png));
    }
    const std::string folder = postsPath(m_service);
    const auto t = static_cast<long long>(Date::now().timeIntervalSince1970());
    std::string path;
    // The name has whole seconds, so posts within one second need a counter:
    // "post-1700000000.json", then "post-1700000000-2.json". The first free name is taken.
    for (int n = 1;; ++n) {
        path = joinPath(folder, "post-" + std::to_string(t) + (n > 1 ? "-" + std::to_string(n) : "") + ".json");
        if (!fileExists(path))
            break;
    }
    // The device's composer reports no errors; a post it cannot keep is one it did not make.
    if (!createDirectories(folder) || !writeFileAtomically(path, doc.dump(2))) {
        Log::warning("social composer: cannot write " + path);
        finish(SocialComposeResult::Cancelled);
        return;
    }
    // Set before finish(), so the path is already there when the handler runs.
    m_writtenPath = path;
    finish(SocialComposeResult::Done);
}

void SocialComposeViewController::cancel() {
    finish(SocialComposeResult::Cancelled);
}

// The flag goes up before anything is reported, which makes later calls do nothing. The handler is
// queued on the run loop, and only after the dismissal when the composer dismisses itself.
void SocialComposeViewController::finish(SocialComposeResult result) {
    if (m_finished)
        return;
    m_finished = true;
    // This strong reference keeps the composer alive until the handler has run, even if the
    // dismissal drops the presenter's.
    auto self = std::static_pointer_cast<SocialComposeViewController>(shared_from_this());
    auto report = [self, result] {
        // Moving the handler out lets its captures go when this call ends, also when they include
        // the composer itself.
        if (auto handler = std::move(self->m_handler))
            handler(result);
    };
    if (dismissesItself() && presentingViewController())
        dismissViewControllerAnimated(true, [report] { RunLoop::main().post(report); });
    else
        RunLoop::main().post(report);
}

void SocialComposeViewController::loadView() {
    ViewController::loadView();
    auto root = view();
    root->setBackgroundColor(Color::rgb(246, 246, 246));
    const double w = root->bounds().width();
    auto title = View::make<Label>(Rect{0, 20, w, 40});
    const std::string name = SocialAccounts::serviceKey(m_service);
    title->setText(m_service == SocialService::Twitter    ? "Tweet"
                   : m_service == SocialService::Facebook ? "Facebook"
                                                          : "Sina Weibo");
    title->setFont(Font::boldSystemFont(22));
    title->setTextAlignment(TextAlignment::Center);
    root->addSubview(title);
    auto text = View::make<Label>(Rect{20, 70, w - 40, 160});
    std::string shown = m_text;
    for (const auto& url : m_urls)
        shown += "\n" + url;
    text->setText(shown);
    text->setNumberOfLines(0);
    text->setFont(Font::systemFont(18));
    root->addSubview(text);
    // Images stack downwards 130 apart: two of them move y from 240 to 500, which puts the buttons
    // at 510.
    double y = 240;
    for (const auto& image : m_images) {
        auto iv = View::make<ImageView>(Rect{20, y, 160, 120});
        iv->setImage(image);
        root->addSubview(iv);
        y += 130;
    }
    const struct {
        const char* text;
        double x;
        void (SocialComposeViewController::*action)();
    } buttons[] = {{"Cancel", 20, &SocialComposeViewController::cancel},
                   {"Post", w - 160, &SocialComposeViewController::post}};
    // Post starts at w - 160 and is 140 wide, which leaves the margin of 20 that Cancel has on the
    // left.
    for (const auto& b : buttons) {
        auto button = View::make<Button>(Rect{b.x, y + 10, 140, 50});
        button->setTitle(b.text);
        button->setTitleColor(Color::rgb(20, 110, 230));
        button->titleLabel()->setFont(Font::boldSystemFont(20));
        // Copied because the handler outlives the table, which is gone when loadView() returns.
        auto action = b.action;
        m_buttonActions += button->addAction(ControlEvent::TouchUpInside, [this, action] { (this->*action)(); });
        root->addSubview(button);
    }
}

// With a script waiting, its next result is played as if the user had tapped; with none, the
// composer stays up until a button is tapped.
void SocialComposeViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    if (g_socialScript.empty() || m_finished)
        return;
    const auto next = g_socialScript.front();
    g_socialScript.pop_front();
    if (next == SocialComposeResult::Done)
        post();
    else
        cancel();
}

void SocialComposeViewController::scriptResult(SocialComposeResult result) {
    g_socialScript.push_back(result);
}

void SocialComposeViewController::resetForTests() {
    g_socialScript.clear();
}

} // namespace pf
