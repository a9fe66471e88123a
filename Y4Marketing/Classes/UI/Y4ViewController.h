#pragma once
// The base screen of the game screen, the first-start screen, the sharing and info screens and
// the first-launch microphone screen: it answers orientation questions with the app-wide policy of
// the installed shell host, and presents and dismisses screens with completion blocks.
// Shared object; main thread only.
#include <functional>
#include <memory>

#include "Platform/UI/ViewController.h"

class Y4ViewController : public pf::ViewController {
protected:
    friend class pf::ViewController;
    Y4ViewController() = default;

public:
    // Presents the screen modally over the receiver; the completion runs once it is shown.
    void presentCompatibleViewControllerAnimatedCompletion(const std::shared_ptr<pf::ViewController>& controller,
                                                           bool animated, std::function<void()> completion = {});
    // Dismisses the screen the receiver presented; the completion runs once it is gone.
    void dismissCompatibleViewControllerAnimatedCompletion(bool animated, std::function<void()> completion = {});

    bool shouldAutorotateToInterfaceOrientation(int orientation) const override;
    unsigned supportedInterfaceOrientations() const override;
};
