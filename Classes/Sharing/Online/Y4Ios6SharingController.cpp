/*
 * Fills a system composer with text, image and link, presents it over a screen and reports whether
 * the user posted. Both public post methods go through post(), which takes the composer kept by
 * isAvailable or makes one, then hands it to y4PresentSocialComposer. That function does the
 * presenting for any caller and delivers the result on the main queue.
 */
#include "Classes/Sharing/Online/Y4Ios6SharingController.h"

#include <stdexcept>

#include "Platform/Core/DispatchQueue.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/ViewController.h"

void y4PresentSocialComposer(const std::shared_ptr<pf::SocialComposeViewController>& composer,
                             const std::shared_ptr<pf::ViewController>& presenter, bool dismissAfter,
                             std::function<void(bool posted)> completion) {
    if (!composer || !presenter) {
        // Queued rather than called directly, so the caller has returned before its completion
        // runs, as on the normal path.
        pf::DispatchQueue::main().async([completion] { completion(false); });
        return;
    }
    auto& app = pf::Application::shared();
    // Remembered so that the completion handler can put the setting back; if it was off before,
    // there is nothing to restore.
    const bool wasDisabled = app.isIdleTimerDisabled();
    app.setIdleTimerDisabled(true);
    app.setIdleTimerDisabled(false);
    // Held weakly so that a composer still on screen does not keep its presenter alive; if the
    // presenter is gone by then, the dismissal is skipped but the completion still runs.
    std::weak_ptr<pf::ViewController> weakPresenter = presenter;
    composer->setCompletionHandler([wasDisabled, dismissAfter, weakPresenter, completion](pf::SocialComposeResult r) {
        // The order matters: the idle setting is restored and the composer dismissed before the
        // completion, which may then present a screen of its own.
        pf::DispatchQueue::main().async([wasDisabled, dismissAfter, weakPresenter, completion, r] {
            if (wasDisabled)
                pf::Application::shared().setIdleTimerDisabled(true);
            if (dismissAfter)
                if (auto p = weakPresenter.lock())
                    p->dismissViewControllerAnimated(false);
            // Any result other than Done counts as not posted.
            completion(r == pf::SocialComposeResult::Done);
        });
    });
    presenter->presentViewController(composer, true);
}

std::shared_ptr<pf::SocialComposeViewController> Y4Ios6SharingController::createComposeViewController() const {
    // Guards the cast below, which needs the enum to number the services 1 to 3 as this class
    // does.
    if (m_serviceType < 1 || m_serviceType > 3)
        throw std::invalid_argument("Unknown service type " + std::to_string(m_serviceType));
    return pf::SocialComposeViewController::composeViewControllerForServiceType(
        static_cast<pf::SocialService>(m_serviceType));
}

bool Y4Ios6SharingController::isAvailable() {
    if (m_composeController)
        return true;
    // Checked before the type, so an unsupported system answers false even for an unknown type
    // instead of throwing.
    if (!pf::SocialComposeViewController::isSupported())
        return false;
    // A null result leaves nothing kept, so the next call tries again.
    m_composeController = createComposeViewController();
    return m_composeController != nullptr;
}

void Y4Ios6SharingController::post(const std::string& status, const std::shared_ptr<pf::Image>& image,
                                   const std::optional<std::string>& url,
                                   const std::shared_ptr<pf::ViewController>& controller, Completion completion) {
    auto composer = m_composeController ? m_composeController : createComposeViewController();
    if (composer) {
        // A kept composer can be reached through composeController() and may already hold
        // attachments; clearing them leaves just this post's own.
        composer->removeAllImages();
        composer->removeAllURLs();
        composer->setInitialText(status + " ");
        if (image)
            composer->addImage(image);
        if (url)
            composer->addURL(*url);
    }
    postWithComposerOnViewControllerWithCompletionHandler(composer, controller, std::move(completion));
    // The completion runs on a later turn of the main queue, so a post started from it finds no
    // kept composer and makes a new one.
    m_composeController.reset();
}

void Y4Ios6SharingController::postStatusWithUrlViewControllerCompletionHandler(
    const std::string& status, const std::optional<std::string>& url,
    const std::shared_ptr<pf::ViewController>& controller, Completion completion) {
    post(status, nullptr, url, controller, std::move(completion));
}

void Y4Ios6SharingController::postStatusWithImageAndUrlViewControllerCompletionHandler(
    const std::string& status, const std::shared_ptr<pf::Image>& image, const std::optional<std::string>& url,
    const std::shared_ptr<pf::ViewController>& controller, Completion completion) {
    post(status, image, url, controller, std::move(completion));
}

void Y4Ios6SharingController::postWithComposerOnViewControllerWithCompletionHandler(
    const std::shared_ptr<pf::SocialComposeViewController>& composer,
    const std::shared_ptr<pf::ViewController>& controller, Completion completion) {
    // The null test comes first because dismissesItself() cannot be asked of a missing composer;
    // the presenting function then reports false.
    y4PresentSocialComposer(composer, controller, !composer || !composer->dismissesItself(), std::move(completion));
}
