#pragma once
// The rate dialog's box: a square with a close button and three screens that replace each other in
// place: the rating screen (question, five stars, "OK" once a star is chosen), the store screen for
// five stars and the comment screen for fewer. It lifts itself above the keyboard and keeps centred
// on the screen; its look comes from the controller's appearance where set. The key-window overlay
// holds it; it tells its controller (not owned) the outcome. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "Classes/Shell/Y4RateThisAppStarsView.h"
#include "Platform/Core/Subscription.h"
#include "Platform/UI/TextView.h"
#include "Y4Marketing/Classes/UI/Y4KeyOverlayView.h"

namespace pf {
class ImageView;
struct Notification;
} // namespace pf
class Y4RateThisApp;
class Y4RateThisAppViewControllerDelegate;

// The comment field: a text view with nothing of its own.
class Y4RateThisAppCommentTextField : public pf::TextView {
protected:
    friend class pf::View;
    Y4RateThisAppCommentTextField() = default;
    using pf::TextView::TextView;

public:
};

class Y4RateThisAppView : public pf::View,
                          public Y4KeyOverlayViewSubview,
                          public pf::TextViewDelegate,
                          public Y4RateThisAppStarsViewDelegate {
public:
    // The box for the controller, built and showing its rating screen.
    static std::shared_ptr<Y4RateThisAppView> make(Y4RateThisApp& controller);

    // The box's side: 600 on the iPad, 300 elsewhere.
    static double side();
    // A reporting hook that records nothing.
    virtual void rateEventWithArgs(const std::string&, const std::map<std::string, std::string>&) {}
    static std::shared_ptr<pf::Image> universalImageNamed(const std::string& fileName);

    void parentFrameChanged() override;
    void parentFrameTouchBegan() override;

    std::shared_ptr<pf::Button> buttonWithTextAndImageName(const std::string& text, const std::string& imageName);
    void showRateAppView();
    void showRateAppInStoreView();
    void showRateComment();
    void starsSelectionChanged(int index) override;
    void userRatedApp() { userRatedAppWithStars(m_lastStarRating); }
    void userRatedAppWithStars(std::int32_t stars);
    void userRateAppInStore();
    void textViewDidChange(pf::TextView& textView) override;
    void touchesBegan(const pf::TouchSet& touches, const pf::Event* event) override;
    static bool isLandscape();
    static bool isiPhoneLandscape();
    void userSendComment();
    void keyboardWillShow(const pf::Notification& notice);
    void keyboardWillHide(const pf::Notification& notice);
    void closeView(bool rateInStore);
    void userClickedCloseButton();

    // Told the outcome; the controller unless set otherwise.
    const std::weak_ptr<Y4RateThisAppViewControllerDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<Y4RateThisAppViewControllerDelegate> d) { m_delegate = std::move(d); }
    // The view that holds everything: the box itself unless set otherwise (not owned).
    pf::View* parentView() { return m_parentView ? m_parentView : this; }
    void setParentView(pf::View* v) { m_parentView = v; }
    const std::shared_ptr<pf::ImageView>& backView() const { return m_backView; }
    void setBackView(std::shared_ptr<pf::ImageView> v) { m_backView = std::move(v); }
    const std::shared_ptr<pf::Button>& btnClose() const { return m_btnClose; }
    void setBtnClose(std::shared_ptr<pf::Button> v) { m_btnClose = std::move(v); }
    const std::shared_ptr<pf::View>& viewRateApp() const { return m_viewRateApp; }
    void setViewRateApp(std::shared_ptr<pf::View> v) { m_viewRateApp = std::move(v); }
    const std::shared_ptr<pf::View>& viewRateAppInStore() const { return m_viewRateAppInStore; }
    void setViewRateAppInStore(std::shared_ptr<pf::View> v) { m_viewRateAppInStore = std::move(v); }
    const std::shared_ptr<pf::View>& viewRateComment() const { return m_viewRateComment; }
    void setViewRateComment(std::shared_ptr<pf::View> v) { m_viewRateComment = std::move(v); }
    const std::shared_ptr<pf::Button>& viewRateAppButton() const { return m_viewRateAppButton; }
    void setViewRateAppButton(std::shared_ptr<pf::Button> v) { m_viewRateAppButton = std::move(v); }
    const std::shared_ptr<Y4RateThisAppStarsView>& starsView() const { return m_starsView; }
    const std::shared_ptr<Y4RateThisAppCommentTextField>& viewRateCommentText() const { return m_viewRateCommentText; }
    void setViewRateCommentText(std::shared_ptr<Y4RateThisAppCommentTextField> v) {
        m_viewRateCommentText = std::move(v);
    }
    const std::shared_ptr<pf::Button>& viewRateCommentButton() const { return m_viewRateCommentButton; }
    void setViewRateCommentButton(std::shared_ptr<pf::Button> v) { m_viewRateCommentButton = std::move(v); }
    std::int32_t lastStarRating() const { return m_lastStarRating; }
    void setLastStarRating(std::int32_t v) { m_lastStarRating = v; }
    std::int32_t keyboardHeight() const { return m_keyboardHeight; }
    void setKeyboardHeight(std::int32_t v) { m_keyboardHeight = v; }

private:
    void setup();
    // Hides the other screens; shows this one, or makes it (answering YES: build it now).
    bool switchToScreen(std::shared_ptr<pf::View>& screen);
    // A built screen goes in under the close button.
    void addScreen(const std::shared_ptr<pf::View>& screen);
    // The button's touch-up runs the action while the box lives.
    void onTap(pf::Button& button, void (Y4RateThisAppView::*action)());
    void animateToKeyboard();
    std::shared_ptr<Y4RateThisAppView> self();

    // The controller: the delegate, and the look of each screen as it is built.
    std::weak_ptr<Y4RateThisApp> m_controller;
    std::weak_ptr<Y4RateThisAppViewControllerDelegate> m_delegate;
    pf::View* m_parentView = nullptr;
    std::shared_ptr<pf::ImageView> m_backView;
    std::shared_ptr<pf::Button> m_btnClose;
    std::shared_ptr<pf::View> m_viewRateApp, m_viewRateAppInStore, m_viewRateComment;
    std::shared_ptr<pf::Button> m_viewRateAppButton;
    std::shared_ptr<Y4RateThisAppStarsView> m_starsView;
    std::shared_ptr<Y4RateThisAppCommentTextField> m_viewRateCommentText;
    std::shared_ptr<pf::Button> m_viewRateCommentButton;
    std::int32_t m_lastStarRating = 0;
    std::int32_t m_keyboardHeight = 0;
    pf::Subscriptions m_keyboardObservers;
    pf::Subscriptions m_actions;

protected:
    friend class pf::View;
    explicit Y4RateThisAppView(const pf::Rect& frame) : pf::View(frame) {}
};
