#pragma once
// The older tweet composer: a new composer for every post, filled with the text (a blank
// appended), an image and the link, presented over a screen and taken away without animation when
// the user is done; the completion hears whether the user posted. Keeps nothing between posts.
// Owned by its flow; main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Graphics/Image.h"
#include "Platform/Services/SocialComposer.h"

namespace pf {
class ViewController;
}

class Y4TwitterSharingController {
public:
    using Completion = std::function<void(bool posted)>;

    // A tweet can be sent: the composer exists and an account is set up.
    bool isAvailable() const;
    void postStatusWithUrlViewControllerCompletionHandler(const std::string& status,
                                                          const std::optional<std::string>& url,
                                                          const std::shared_ptr<pf::ViewController>& controller,
                                                          Completion completion);
    void postStatusWithImageAndUrlViewControllerCompletionHandler(const std::string& status,
                                                                  const std::shared_ptr<pf::Image>& image,
                                                                  const std::optional<std::string>& url,
                                                                  const std::shared_ptr<pf::ViewController>& controller,
                                                                  Completion completion);
    void
    postWithComposerOnViewControllerCompletionHandler(const std::shared_ptr<pf::SocialComposeViewController>& composer,
                                                      const std::shared_ptr<pf::ViewController>& controller,
                                                      Completion completion);
};
