#pragma once
// The flows that post through the system's social composers: a text with a link (Twitter,
// Facebook, Sina Weibo) or a text with an image (the same three). The composer signs in and posts;
// the flow fills it and ends the publish with a finish when the user posted and a cancel
// otherwise (the composer reports no errors). No publishing page. Shared objects owned by the
// sharing screen; main thread.
#include <memory>
#include <type_traits>

#include "Classes/Sharing/Flows/Y4AbstractImageSharingFlow.h"
#include "Classes/Sharing/Flows/Y4AbstractTextSharingFlow.h"
#include "Classes/Sharing/Online/Y4Ios6SharingController.h"
#include "Classes/Sharing/Online/Y4TwitterSharingController.h"
#include "Y4Marketing/Classes/UI/Y4ViewController.h"
#include "Y4Marketing/Classes/Utils/task/Y4TaskFeedback.h"

template <class Base, class Controller> class Y4ComposerSharingFlow : public Base {
public:
    explicit Y4ComposerSharingFlow(std::shared_ptr<Controller> controller) : m_controller(std::move(controller)) {}

    bool isAvailable() const override { return m_controller->isAvailable(); }
    bool shouldShowPublishingView() const override { return false; }
    void publishWithFeedbackAndViewController(const std::shared_ptr<Y4TaskFeedback>& feedback,
                                              const std::shared_ptr<Y4ViewController>& controller) override {
        feedback->onStart();
        auto done = [feedback](bool posted) {
            if (posted)
                feedback->onFinish({});
            else
                feedback->onCancel();
        };
        if constexpr (std::is_base_of_v<Y4AbstractImageSharingFlow, Base>) {
            // An unreadable file gives a composer without an image.
            m_controller->postStatusWithImageAndUrlViewControllerCompletionHandler(
                this->message(), pf::Image::fromFile(this->shareFile()), std::nullopt, controller, done);
        } else {
            m_controller->postStatusWithUrlViewControllerCompletionHandler(this->message(), this->shareLink(),
                                                                           controller, done);
        }
    }

protected:
    std::shared_ptr<Controller> m_controller;
};

// Each names its controller as the flows' own field does.
#define Y4_COMPOSER_FLOW(Name, Base, Controller, service, accessor)                                                    \
    class Name : public Y4ComposerSharingFlow<Base, Controller> {                                                      \
    public:                                                                                                            \
        Name() : Y4ComposerSharingFlow(std::make_shared<Controller>(service)) {}                                       \
        Y4_SHARING_FLOW_CLASS(Name, Y4ComposerSharingFlow<Base, Controller>)                                           \
        const std::shared_ptr<Controller>& accessor() const { return m_controller; }                                   \
    }

Y4_COMPOSER_FLOW(Y4TwitterIos6TextSharingFlow, Y4AbstractTextSharingFlow, Y4Ios6SharingController, 2,
                 twitterSharingController);
Y4_COMPOSER_FLOW(Y4TwitterIos6ImageSharingFlow, Y4AbstractImageSharingFlow, Y4Ios6SharingController, 2,
                 twitterSharingController);
Y4_COMPOSER_FLOW(Y4FacebookIos6TextSharingFlow, Y4AbstractTextSharingFlow, Y4Ios6SharingController, 1,
                 facebookSharingController);
Y4_COMPOSER_FLOW(Y4FacebookIos6ImageSharingFlow, Y4AbstractImageSharingFlow, Y4Ios6SharingController, 1,
                 facebookSharingController);
Y4_COMPOSER_FLOW(Y4SinaWeiboTextSharingFlow, Y4AbstractTextSharingFlow, Y4Ios6SharingController, 3,
                 sinaWeiboSharingController);
Y4_COMPOSER_FLOW(Y4SinaWeiboImageSharingFlow, Y4AbstractImageSharingFlow, Y4Ios6SharingController, 3,
                 sinaWeiboSharingController);

#undef Y4_COMPOSER_FLOW

class Y4TwitterIos5TextSharingFlow
    : public Y4ComposerSharingFlow<Y4AbstractTextSharingFlow, Y4TwitterSharingController> {
public:
    Y4TwitterIos5TextSharingFlow() : Y4ComposerSharingFlow(std::make_shared<Y4TwitterSharingController>()) {}
    Y4_SHARING_FLOW_CLASS(Y4TwitterIos5TextSharingFlow,
                          Y4ComposerSharingFlow<Y4AbstractTextSharingFlow, Y4TwitterSharingController>)
    const std::shared_ptr<Y4TwitterSharingController>& twitterSharingController() const { return m_controller; }
};

class Y4TwitterIos5ImageSharingFlow
    : public Y4ComposerSharingFlow<Y4AbstractImageSharingFlow, Y4TwitterSharingController> {
public:
    Y4TwitterIos5ImageSharingFlow() : Y4ComposerSharingFlow(std::make_shared<Y4TwitterSharingController>()) {}
    Y4_SHARING_FLOW_CLASS(Y4TwitterIos5ImageSharingFlow,
                          Y4ComposerSharingFlow<Y4AbstractImageSharingFlow, Y4TwitterSharingController>)
    const std::shared_ptr<Y4TwitterSharingController>& twitterSharingController() const { return m_controller; }
};
