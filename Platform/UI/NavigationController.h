#pragma once
// A stack of screens shown one at a time under a navigation bar (kBarHeight points, the top
// screen's title and a back button once there is a screen to go back to). Pushing slides the
// new screen in from the right over kTransitionDuration when animated, popping slides it out;
// the screens hear of appearing and disappearing while the container's view is in a window.
// The container owns the screens on its stack; main thread only.
#include <memory>
#include <vector>

#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ViewController.h"

namespace pf {

class NavigationController;

// Told when a screen has been shown (its appearance finished); every operation is optional. Not owned.
class NavigationControllerDelegate {
public:
    virtual ~NavigationControllerDelegate() = default;
    virtual void navigationControllerDidShowViewControllerAnimated(NavigationController& /*nav*/,
                                                                   const std::shared_ptr<ViewController>& /*shown*/,
                                                                   bool /*animated*/) {}
};

// The bar's look: the default light grey, black, or black letting half the content through.
enum class BarStyle { Default, Black, BlackTranslucent };

class NavigationController : public ViewController {
public:
    static constexpr double kBarHeight = 44;

protected:
    friend class ViewController;
    NavigationController() = default;
    explicit NavigationController(std::shared_ptr<ViewController> root);

public:
    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return m_stack; }
    std::shared_ptr<ViewController> topViewController() const;
    std::shared_ptr<ViewController> visibleViewController() const;

    void pushViewController(const std::shared_ptr<ViewController>& controller, bool animated);
    std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToRootViewControllerAnimated(bool animated);
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated);

    bool isNavigationBarHidden() const { return m_barHidden; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    std::shared_ptr<View> navigationBar();
    BarStyle barStyle() const { return m_barStyle; }
    void setBarStyle(BarStyle style);

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // The frame the top screen's view takes.
    Rect contentFrame();

    void setDelegate(std::weak_ptr<NavigationControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<NavigationControllerDelegate> delegate() const { return m_delegate.lock(); }

private:
    void transition(const std::shared_ptr<ViewController>& from, const std::shared_ptr<ViewController>& to,
                    bool animated, bool forward);
    void updateBar();
    bool inWindow() const;
    void didShow(const std::shared_ptr<ViewController>& shown, bool animated);

    std::vector<std::shared_ptr<ViewController>> m_stack;
    bool m_barHidden = false;
    std::shared_ptr<View> m_bar;
    BarStyle m_barStyle = BarStyle::Default;
    std::shared_ptr<Label> m_barTitle;
    std::shared_ptr<Button> m_backButton;
    std::weak_ptr<NavigationControllerDelegate> m_delegate;
};

} // namespace pf
