#pragma once
// The message editor of the sharing screen: the destination's logo, a caption, the message box
// (with a placeholder while it is empty) and an OK button; OK writes the text into the flow. The
// video screen uses the title-and-message variant, which adds a title field and, for YouTube, its
// limits (title 100 and message 5000 UTF-8 bytes, no "<" or ">"). Shared views of the screen's
// tree; main thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Sharing/Views/Y4SharingCommonView.h"
#include "Platform/Core/Subscription.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/TextView.h"

class Y4SharingLabel;

class Y4SharingEditMessageView : public Y4SharingCommonView, public pf::TextViewDelegate, public pf::TextFieldDelegate {
protected:
    friend class pf::View;
    Y4SharingEditMessageView() = default;

public:
    static constexpr double kKeyboardAnimationDuration = 0.4;
    void loadViewWithFrame(const pf::Rect& frame) override;
    void updateView(const std::shared_ptr<Y4SharingFlow>& flow) override;
    void viewWillAppear() override;
    // Also starts following the on-screen keyboard, until the page goes.
    void viewDidAppear() override;
    void viewWillDisappear() override;
    // The flow's message becomes the message box's text.
    virtual void fillFlowWithData(const std::shared_ptr<Y4SharingFlow>& flow);
    // "Add your comment:" / "Post to Facebook" for the Facebook link flow; std::invalid_argument
    // "Unknown message-label for flow: X" / "Unknown OK-string for flow: X" otherwise.
    virtual std::string findMessageLabelStringForFlow(const Y4SharingFlow& flow) const;
    virtual std::string findOkStringForFlow(const Y4SharingFlow& flow) const;
    // "share_progress_<service>_logo.png" for "FB", "FBMESSENGER", "TEST", "YT", "RR".
    static std::string findIconForFlowId(const std::string& id);
    // The logo, centred over the text box; on a landscape phone at the page's left.
    void updateIcon(const std::shared_ptr<pf::Image>& image);
    // The grey text shown while the message box is empty.
    void updateMessagePlaceholder(const std::string& text);
    // The message box's text.
    void updateMessage(const std::string& text);
    // A phone whose real screen is wider than high, and the 40 extra points of a 4-inch phone's
    // caption there (0 elsewhere); set when the page is built.
    bool landscape() const { return m_landscape; }
    int landscapeIphoneTallFix() const { return m_landscapeIphoneTallFix; }
    virtual void hideKeyboard();
    // OK and close wait for a shown keyboard to have gone (all three buttons disabled meanwhile).
    void onOkPress();
    void onClosePress() override;
    void performOkPress();
    void performCancelPress();

    // The page moves out of the keyboard's way: up by what the keyboard would cover of the OK
    // button (and a margin), the caption and the message box to their keyboard-up frames.
    void keyboardWillShow(double keyboardHeight);
    void keyboardWillHide();
    void moveViewForKeyboardIn(double keyboardHeight, double duration);
    void restoreViewPositionForKeyboardIn(double duration);
    virtual void moveViewForKeyboardBy(double keyboardHeight);
    virtual void restoreViewPositionForKeyboard();
    bool viewMovedByKeyboard() const { return m_viewMovedByKeyboard; }
    const std::shared_ptr<pf::Button>& backgroundButton() const { return m_backgroundButton; }

    void textViewDidBeginEditing(pf::TextView& view) override;
    void textViewDidEndEditing(pf::TextView& view) override;
    bool textViewShouldChangeText(pf::TextView& view, std::size_t location, std::size_t length,
                                  const std::string& replacement) override;

    const std::shared_ptr<pf::TextView>& messageView() const { return m_messageView; }
    const std::shared_ptr<Y4SharingLabel>& messageLabel() const { return m_messageLabel; }
    const std::shared_ptr<pf::TextView>& messageViewPlaceholderLabel() const { return m_placeholder; }
    const std::shared_ptr<pf::Button>& okButton() const { return m_okButton; }
    const std::shared_ptr<pf::ImageView>& messageBackgroundView() const { return m_messageBackgroundView; }
    const std::shared_ptr<pf::ImageView>& iconImageView() const { return m_iconView; }
    const std::shared_ptr<Y4SharingFlow>& flow() const { return m_flow; }

protected:
    // The caption's and message box's frames without and with the keyboard.
    pf::Rect m_originalMessageLabelFrame, m_originalMessageViewFrame;
    pf::Rect m_movedMessageLabelFrame, m_movedMessageViewFrame;
    // Whether a change of text to the message box passes the flow's limit.
    virtual bool shouldBlockMessageReplacement(const std::string& current, std::size_t location, std::size_t length,
                                               const std::string& replacement) const;

    std::shared_ptr<Y4SharingFlow> m_flow;
    std::shared_ptr<pf::ImageView> m_iconView;

private:
    void stopObservingKeyboard();
    std::shared_ptr<pf::Button> m_backgroundButton;
    bool m_viewMovedByKeyboard = false;
    bool m_landscape = false;
    int m_landscapeIphoneTallFix = 0;
    std::function<void()> m_afterKeyboardHideSelector;
    pf::Point m_restingOrigin;
    std::shared_ptr<Y4SharingLabel> m_messageLabel;
    std::shared_ptr<pf::ImageView> m_messageBackgroundView;
    std::shared_ptr<pf::TextView> m_messageView;
    std::shared_ptr<pf::TextView> m_placeholder;
    std::shared_ptr<pf::Button> m_okButton;
    pf::Subscriptions m_keyboardObservers; // while shown
    pf::Subscriptions m_actions;
};

class Y4SharingEditTitleAndMessageView : public Y4SharingEditMessageView {
protected:
    friend class pf::View;
    Y4SharingEditTitleAndMessageView() = default;

public:
    void loadViewWithFrame(const pf::Rect& frame) override;
    void updateView(const std::shared_ptr<Y4SharingFlow>& flow) override;
    void viewWillAppear() override;
    // Then the flow's video title becomes the title field's text.
    void fillFlowWithData(const std::shared_ptr<Y4SharingFlow>& flow) override;
    std::string findMessageLabelStringForFlow(const Y4SharingFlow& flow) const override;
    std::string findOkStringForFlow(const Y4SharingFlow& flow) const override;
    void hideKeyboard() override;
    bool textFieldShouldChangeCharacters(pf::TextField& field, std::size_t location, std::size_t length,
                                         const std::string& replacement) override;
    bool textFieldShouldReturn(pf::TextField& field) override;
    void moveViewForKeyboardBy(double keyboardHeight) override;
    void restoreViewPositionForKeyboard() override;

    // Limits by flow (0 = none) and the length unit: UTF-8 bytes for "YT", characters otherwise.
    static std::size_t getMaxTitleLengthForFlow(const Y4SharingFlow& flow);
    static std::size_t getMaxMessageLengthForFlow(const Y4SharingFlow& flow);
    static std::size_t calculateTitleLengthForFlow(const std::string& text, const Y4SharingFlow& flow);
    static std::size_t calculateMessageLengthForFlow(const std::string& text, const Y4SharingFlow& flow);
    using LengthForFlow = std::size_t (*)(const std::string& text, const Y4SharingFlow& flow);
    // Whether replacing [location, location + length) (byte offsets) of current with replacement is
    // refused for the flow under the limit, lengths measured by lengthOf.
    static bool shouldBlockReplacementForFlow(const std::string& current, std::size_t location, std::size_t length,
                                              const std::string& replacement, const Y4SharingFlow& flow,
                                              std::size_t limit, LengthForFlow lengthOf);
    // The title field's and message box's own limits for the flow.
    static bool shouldBlockTitleReplacementTextForFlow(const std::string& current, std::size_t location,
                                                       std::size_t length, const std::string& replacement,
                                                       const Y4SharingFlow& flow);
    static bool shouldBlockMessageReplacementTextForFlow(const std::string& current, std::size_t location,
                                                         std::size_t length, const std::string& replacement,
                                                         const Y4SharingFlow& flow);
    // A title of nothing but blanks cannot be uploaded.
    static bool shouldBlockOkButtonForTitleText(const std::string& title);
    // Every edit of the title field: OK is enabled exactly while the title can be uploaded.
    void textFieldDidChangeEditing(pf::TextField& field);

    const std::shared_ptr<pf::TextField>& titleField() const { return m_titleField; }
    // YouTube's legal notice under the OK button, present exactly while the YouTube flow is shown.
    const std::shared_ptr<pf::TextView>& privacyText() const { return m_privacyText; }
    static constexpr const char* kYouTubeTermsUrl = "https://m.youtube.com/t/terms";

    // The whole text with the first literal occurrence of the link text linked to the address (no
    // link when it does not occur).
    struct LinkedString {
        std::string text;
        std::vector<pf::TextView::Link> links;
    };
    static LinkedString linkedStringFromFullString(const std::string& full, const std::string& linkText,
                                                   const std::string& url);
    // Grows the font while the text leaves room, then shrinks it until the text fits the view.
    static void stretchFontToFit(pf::TextView& view);
    void updateViewForYoutubeLegalRequirements();
    void renewViewAfterYoutube();

protected:
    bool shouldBlockMessageReplacement(const std::string& current, std::size_t location, std::size_t length,
                                       const std::string& replacement) const override;

private:
    std::shared_ptr<Y4SharingLabel> m_titleLabel;
    std::shared_ptr<pf::ImageView> m_titleBackgroundView;
    std::shared_ptr<pf::TextField> m_titleField;
    pf::Rect m_originalTitleLabelFrame, m_originalTitleFieldFrame;
    pf::Rect m_movedTitleLabelFrame, m_movedTitleFieldFrame;
    pf::Rect m_originalMovedMessageLabelFrame;
    std::shared_ptr<pf::TextView> m_privacyText;
    pf::Subscriptions m_titleActions;
};
