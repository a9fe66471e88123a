#pragma once
// The picture guide to the notification switch: a card showing Settings > Notification Center >
// the app, and the settings switches, with an OK button; any touch asks the delegate to close it.
// It covers the real screen with a clear background. Nothing in the app's start path shows it.
// Owned by its superview; main thread only.
#include <memory>
#include <vector>

#include "Platform/Core/Subscription.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ResizableImageView.h"
#include "Platform/UI/View.h"

class Y4Label;

class Y4PushPopupDelegate {
public:
    virtual ~Y4PushPopupDelegate() = default;
    virtual void closePushRegFixItPopup() {}
    virtual bool answersClosePushRegFixItPopup() const { return true; }
};

class Y4PushPopup : public pf::View {
public:
    static std::shared_ptr<Y4PushPopup> init();

    // The button's action too; without a delegate that answers, the popup stays.
    void closePopup();
    void touchesBegan(const pf::TouchSet& touches, const pf::Event* event) override;
    static std::shared_ptr<pf::Image> maskImageWithMask(const std::shared_ptr<pf::Image>& image,
                                                        const std::shared_ptr<pf::Image>& mask);

    Y4PushPopupDelegate* delegate() const { return m_delegate; }
    void setDelegate(Y4PushPopupDelegate* d) { m_delegate = d; }
    const std::shared_ptr<pf::ResizableImageView>& card() const { return m_card; }
    const std::shared_ptr<pf::Button>& button() const { return m_button; }
    const std::vector<std::shared_ptr<Y4Label>>& labels() const { return m_labels; }
    const std::vector<std::shared_ptr<pf::View>>& pictures() const { return m_pictures; }

private:
    void layout();

    Y4PushPopupDelegate* m_delegate = nullptr; // not owned; the owner clears it before it goes
    std::shared_ptr<pf::ResizableImageView> m_card;
    std::shared_ptr<pf::Button> m_button;
    pf::Subscription m_buttonAction;
    std::vector<std::shared_ptr<Y4Label>> m_labels;
    std::vector<std::shared_ptr<pf::View>> m_pictures; // top to bottom

protected:
    friend class pf::View;
    Y4PushPopup();
};
