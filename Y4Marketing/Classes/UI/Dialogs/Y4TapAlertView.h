#pragma once
// A plain message box that closes on any tap: an optional background image, the message in bold
// (up to three lines, shrinking to fit), and a transparent button over everything. It lives while
// it is in its superview. Main thread only.
#include <any>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Graphics/Image.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/View.h"

class Y4TapAlertView;

class Y4TapAlertViewDelegate {
public:
    virtual ~Y4TapAlertViewDelegate() = default;
    virtual void tapAlertViewDidClose(Y4TapAlertView& /*alert*/) {}
};

class Y4TapAlertView : public pf::View {
public:
    // initWithFrame:withMessage:withBackImage:withTextColor:withTextOffset:
    static std::shared_ptr<Y4TapAlertView> initWithFrameWithMessageWithBackImageWithTextColorWithTextOffset(
        const pf::Rect& frame, const std::string& message, const std::shared_ptr<pf::Image>& backImage,
        std::optional<pf::Color> textColor, pf::Point textOffset);

protected:
    friend class pf::View;
    explicit Y4TapAlertView(const pf::Rect& frame) : pf::View(frame) {}

public:
    ~Y4TapAlertView() override;

    // Centres the view in a rectangle of the frame's size at the origin, to whole points.
    static void centerViewForFrame(pf::View& view, const pf::Rect& frame);
    // Removes the alert from its superview and tells the delegate.
    void closeMe();

    std::shared_ptr<Y4TapAlertViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<Y4TapAlertViewDelegate> d) { m_delegate = std::move(d); }
    const std::any& tagObject() const { return m_tagObject; }
    void setTagObject(std::any o) { m_tagObject = std::move(o); }

    std::shared_ptr<pf::Label> messageLabel() const { return m_label; }
    std::shared_ptr<pf::Button> closeButton() const { return m_button; }

private:
    std::weak_ptr<Y4TapAlertViewDelegate> m_delegate;
    std::any m_tagObject;
    std::shared_ptr<pf::Label> m_label;
    std::shared_ptr<pf::Button> m_button;
};
