/*
 * Puts the info screen over a controller and takes it down again, and shows the child-mode bubble
 * and the hint for switching the mode off. The screen travels inside a navigation controller with
 * a hidden bar, because its Settings row pushes onto that controller. The presenting controller
 * doubles as the screen's delegate, so the request to close comes back to it.
 */
#include "Classes/Shell/Y4AboutUtils.h"

#include <cmath>

#include "Classes/Shell/Y4AboutViewController.h"
#include "Classes/Shell/Y4AppsGridUtils.h"
#include "Classes/Shell/Y4ChildModeBubble.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ViewController.h"
#include "Y4Marketing/Classes/Events/Y4CatAnalitics.h"
#include "Y4Marketing/Classes/UI/Y4UINavigationController.h"

// The setters must run before presenting: the screen reads the background when its view loads and
// the item id once it has appeared.
void Y4AboutUtils::showAboutViewOnControllerWithBackgroundWithItemid(
    const std::shared_ptr<pf::ViewController>& controller, const std::shared_ptr<pf::Image>& background,
    const std::optional<std::string>& itemId) {
    if (!controller)
        return;
    auto about = pf::ViewController::make<Y4AboutViewController>();
    about->setMainBackgroundImage(background);
    about->setItemIdToOpen(itemId);
    // Gives null when the controller does not implement the delegate; the screen then opens but
    // has nobody to ask for closing.
    about->setDelegate(std::dynamic_pointer_cast<Y4AboutViewControllerDelegate>(controller));
    auto navigation = pf::ViewController::make<Y4UINavigationController>(about);
    navigation->setNavigationBarHidden(true);
    navigation->setModalTransitionStyle(pf::ModalTransitionStyle::CrossDissolve);
    controller->presentViewController(navigation, !itemId, [] {
        Y4CatAnalitics::logY4EventWithEidAndGidAndIsOnDemand("screen-enter", "screen-info", true);
    });
}

void Y4AboutUtils::closeAboutViewControllerWithCompletition(const std::shared_ptr<pf::ViewController>& controller,
                                                            std::function<void()> completion) {
    if (!controller)
        return;
    if (auto presented = controller->presentedViewController(); presented && pf::Device::isPad())
        presented->setModalTransitionStyle(pf::ModalTransitionStyle::CrossDissolve);
    controller->dismissViewControllerAnimated(true, std::move(completion));
}

std::shared_ptr<pf::Button> Y4AboutUtils::showAboutChildModeBubbleOnControllerAndAboutButtonFrame(
    const std::shared_ptr<pf::ViewController>& controller, const std::shared_ptr<Y4ChildModeBubbleDelegate>& owner,
    const pf::Rect& aboutButtonFrame) {
    auto root = controller->view();
    auto button = pf::Button::custom(root->frame());
    // Held weakly, so the tap handler does not keep the owner alive.
    std::weak_ptr<Y4ChildModeBubbleDelegate> weakOwner = owner;
    button->addTarget(button.get(), pf::ControlEvent::TouchDown, [weakOwner] {
        if (auto o = weakOwner.lock())
            o->closeAboutBubble();
    });
    root->addSubview(button);
    auto bubble = Y4ChildModeBubble::initWithDelegate(owner);
    const pf::Size size = bubble->frame().size;
    // Centres the bubble vertically on the info button: with a button at y 20 and height 50, a
    // bubble 80 high gets y 20 + (50 - 80) / 2 = 5.
    bubble->setFrame(pf::Rect(0, std::trunc(aboutButtonFrame.y() + (aboutButtonFrame.height() - size.height) / 2),
                              std::trunc(size.width), std::trunc(size.height)));
    button->addSubview(bubble);
    button->bringSubviewToFront(bubble);
    return button;
}

void Y4AboutUtils::showInfoInstructionAlertOnView(const std::shared_ptr<pf::View>& view) {
    Y4AppsGridUtils::showAppGridTapAlertViewOnView(
        pf::localizedString("To switch Child Mode to OFF, press the button \u2139 in the app."), view);
}
