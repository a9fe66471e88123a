#pragma once
// Wraps the system's social composer for one service (1 Facebook, 2 Twitter, 3 Sina Weibo): whether
// the service can be used, a composer filled with a text (a blank appended), an image and a link,
// presented over a screen, and whether the user posted. A composer made to answer isAvailable is
// kept for the next post, which uses it once. Owned by its flow; main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Graphics/Image.h"
#include "Platform/Services/SocialComposer.h"

namespace pf {
class ViewController;
}

// Presents a composer over a screen with the idle timer running while it is up, and reports on the
// main queue whether the user posted. `dismissAfter`: whether the presenter takes the composer away
// (without animation) when it is done; the Facebook composer goes by itself. Without a composer or
// a screen to show it on, the user cannot have posted: the completion hears NO on a later turn.
void y4PresentSocialComposer(const std::shared_ptr<pf::SocialComposeViewController>& composer,
                             const std::shared_ptr<pf::ViewController>& presenter, bool dismissAfter,
                             std::function<void(bool posted)> completion);

class Y4Ios6SharingController {
public:
    using Completion = std::function<void(bool posted)>;

    explicit Y4Ios6SharingController(unsigned serviceType) : m_serviceType(serviceType) {}

    bool isAvailable();
    // A new composer when the service is available, else null; throws std::invalid_argument
    // "Unknown service type %lu" for a type other than 1 to 3.
    std::shared_ptr<pf::SocialComposeViewController> createComposeViewController() const;
    void postStatusWithUrlViewControllerCompletionHandler(const std::string& status,
                                                          const std::optional<std::string>& url,
                                                          const std::shared_ptr<pf::ViewController>& controller,
                                                          Completion completion);
    void postStatusWithImageAndUrlViewControllerCompletionHandler(const std::string& status,
                                                                  const std::shared_ptr<pf::Image>& image,
                                                                  const std::optional<std::string>& url,
                                                                  const std::shared_ptr<pf::ViewController>& controller,
                                                                  Completion completion);
    void postWithComposerOnViewControllerWithCompletionHandler(
        const std::shared_ptr<pf::SocialComposeViewController>& composer,
        const std::shared_ptr<pf::ViewController>& controller, Completion completion);

    const std::shared_ptr<pf::SocialComposeViewController>& composeController() const { return m_composeController; }
    void setComposeController(std::shared_ptr<pf::SocialComposeViewController> v) {
        m_composeController = std::move(v);
    }
    unsigned serviceType() const { return m_serviceType; }
    void setServiceType(unsigned v) { m_serviceType = v; }

private:
    void post(const std::string& status, const std::shared_ptr<pf::Image>& image, const std::optional<std::string>& url,
              const std::shared_ptr<pf::ViewController>& controller, Completion completion);

    std::shared_ptr<pf::SocialComposeViewController> m_composeController;
    unsigned m_serviceType;
};
