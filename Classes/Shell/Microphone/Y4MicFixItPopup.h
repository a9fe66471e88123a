#pragma once
// The picture guide to the microphone switch: a card showing Settings > Privacy > Microphone >
// the app's switch ON, with an OK button; any touch closes it. It covers the real screen with a
// clear background. Its overlay owns it; main thread only.
#include <memory>
#include <vector>

#include "Platform/Core/Subscription.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ResizableImageView.h"
#include "Platform/UI/View.h"

class Y4Label;

class Y4MicFixItPopupDelegate {
public:
    virtual ~Y4MicFixItPopupDelegate() = default;
    virtual void closeMicFixView() {}
    virtual bool answersCloseMicFixView() const { return true; }
};

class Y4MicFixItPopup : public pf::View {
public:
    // init: the guide with its layout.
    static std::shared_ptr<Y4MicFixItPopup> init();
    ~Y4MicFixItPopup() override;

    void closePopup();
    void touchesBegan(const pf::TouchSet& touches, const pf::Event* event) override;
    // The image clipped by the mask (dark shows), the mask stretched to the image, interpolated.
    static std::shared_ptr<pf::Image> maskImageWithMask(const std::shared_ptr<pf::Image>& image,
                                                        const std::shared_ptr<pf::Image>& mask);

    Y4MicFixItPopupDelegate* delegate() const { return m_delegate; }
    void setDelegate(Y4MicFixItPopupDelegate* d) { m_delegate = d; }

    std::shared_ptr<pf::ResizableImageView> panel() const { return m_panel; }
    std::shared_ptr<pf::Button> button() const { return m_button; }
    const std::vector<std::shared_ptr<Y4Label>>& labels() const { return m_labels; }

protected:
    Y4MicFixItPopup();
    friend class pf::View;

private:
    void layout();

    Y4MicFixItPopupDelegate* m_delegate = nullptr; // not owned; the owner clears it before it goes
    std::shared_ptr<pf::ResizableImageView> m_panel;
    std::shared_ptr<pf::Button> m_button;
    std::vector<std::shared_ptr<Y4Label>> m_labels;
    pf::Subscription m_buttonAction;
};
