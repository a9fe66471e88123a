#pragma once
// The system's social composer: a screen that shows a prepared post (text, images, links) for one
// service with Cancel and Post. The service must hold an account on the device (SocialAccounts);
// posting is done by the device, which here records the post as a JSON file in the sandbox's
// "Posts/<service>" folder, written whole or not at all. The Facebook composer takes itself off
// the screen when it is done; the others leave that to whoever presented them. Tests script the
// user's answer, given as soon as the composer has appeared. The completion runs on the main run
// loop. Shared object; main thread only.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Core/Subscription.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Services/SocialAccounts.h"
#include "Platform/UI/ViewController.h"

namespace pf {

enum class SocialComposeResult { Cancelled = 0, Done = 1 };

class SocialComposeViewController : public ViewController {
public:
    // Whether the device has the system composers at all: it has them once its accounts file is set up.
    static bool isSupported();
    static bool isAvailableForServiceType(SocialService service);
    // A composer for the service, or null when the service is not available.
    static std::shared_ptr<SocialComposeViewController> composeViewControllerForServiceType(SocialService service);
    static std::string postsPath(SocialService service);

    SocialService serviceType() const { return m_service; }
    bool setInitialText(const std::string& text);
    const std::string& initialText() const { return m_text; }
    bool addImage(const std::shared_ptr<Image>& image);
    bool removeAllImages();
    const std::vector<std::shared_ptr<Image>>& images() const { return m_images; }
    bool addURL(const std::string& url);
    bool removeAllURLs();
    const std::vector<std::string>& urls() const { return m_urls; }
    void setCompletionHandler(std::function<void(SocialComposeResult)> handler) { m_handler = std::move(handler); }
    // Whether the composer takes itself off the screen when done (the Facebook one does).
    bool dismissesItself() const { return m_service == SocialService::Facebook; }

    // The user's buttons.
    void post();
    void cancel();
    // The file the post was recorded in.
    const std::string& writtenPath() const { return m_writtenPath; }

    void loadView() override;
    void viewDidAppear(bool animated) override;

    // Tests: the answers of the next composers to appear, in order.
    static void scriptResult(SocialComposeResult result);
    static void resetForTests();

protected:
    friend class ViewController;
    explicit SocialComposeViewController(SocialService service) : m_service(service) {}

private:
    void finish(SocialComposeResult result);

    SocialService m_service;
    std::string m_text;
    std::vector<std::shared_ptr<Image>> m_images;
    std::vector<std::string> m_urls;
    std::function<void(SocialComposeResult)> m_handler;
    std::string m_writtenPath;
    bool m_finished = false;
    Subscriptions m_buttonActions;
};

} // namespace pf
