/*
 * Posts to Twitter through the system composer, holding no state between calls. The text-only
 * method forwards to the one with an image, which fills a composer and passes it to
 * y4PresentSocialComposer for presenting and reporting.
 */
#include "Classes/Sharing/Online/Y4TwitterSharingController.h"

#include "Classes/Sharing/Online/Y4Ios6SharingController.h"

bool Y4TwitterSharingController::isAvailable() const {
    return pf::SocialComposeViewController::isAvailableForServiceType(pf::SocialService::Twitter);
}

void Y4TwitterSharingController::postStatusWithUrlViewControllerCompletionHandler(
    const std::string& status, const std::optional<std::string>& url,
    const std::shared_ptr<pf::ViewController>& controller, Completion completion) {
    postStatusWithImageAndUrlViewControllerCompletionHandler(status, nullptr, url, controller, std::move(completion));
}

void Y4TwitterSharingController::postStatusWithImageAndUrlViewControllerCompletionHandler(
    const std::string& status, const std::shared_ptr<pf::Image>& image, const std::optional<std::string>& url,
    const std::shared_ptr<pf::ViewController>& controller, Completion completion) {
    // Made anew for each post, so there are no earlier images or links to clear, unlike in
    // Y4Ios6SharingController.
    auto composer = pf::SocialComposeViewController::composeViewControllerForServiceType(pf::SocialService::Twitter);
    if (composer) {
        composer->setInitialText(status + " ");
        if (image)
            composer->addImage(image);
        if (url)
            composer->addURL(*url);
    }
    // A null composer is passed on too: the presenting function then reports false, so the
    // completion still runs.
    postWithComposerOnViewControllerCompletionHandler(composer, controller, std::move(completion));
}

void Y4TwitterSharingController::postWithComposerOnViewControllerCompletionHandler(
    const std::shared_ptr<pf::SocialComposeViewController>& composer,
    const std::shared_ptr<pf::ViewController>& controller, Completion completion) {
    // True makes the presenter dismiss the composer, without asking dismissesItself() first.
    y4PresentSocialComposer(composer, controller, true, std::move(completion));
}
