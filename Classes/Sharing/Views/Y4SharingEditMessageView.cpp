/*
 * Shows the editors in which the user writes the message, and in the second class also the title,
 * before sharing. loadViewWithFrame builds the parts and records two sets of frames, resting and
 * moved; the keyboard notifications animate between them. updateView fills the parts from a flow,
 * and fillFlowWithData writes the edited text back. OK and close fire their actions in the state
 * manager, but wait for the keyboard to go down when it has moved the view. The title editor
 * extends the same steps by overriding the base's hooks, adding length limits and an extra layout
 * with a legal notice for the flow with id YT.
 */
#include "Classes/Sharing/Views/Y4SharingEditMessageView.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

#include "Classes/Game/MurrelAppDelegate.h"
#include "Classes/Sharing/Flows/Y4SharingFlow.h"
#include "Classes/Sharing/States/Y4UiStateManager.h"
#include "Classes/Sharing/Views/Y4SharingButtonFactory.h"
#include "Classes/Sharing/Views/Y4SharingLabel.h"
#include "Classes/Sharing/Y4FacebookSsoManager.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/Log.h"
#include <nlohmann/json.hpp>

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Keyboard.h"

using pf::localizedString;

namespace {
// A flow the tables do not know still gets an editor (blank where its text would be): a miss is
// logged, never allowed to end the app.
template <class Lookup> std::string orBlank(Lookup lookup) {
    try {
        return lookup();
    } catch (const std::exception& e) {
        pf::Log::error(std::string("Sharing: ") + e.what());
        return {};
    }
}
} // namespace

// ---- Message editor --------------------------------------------------------------------------------

void Y4SharingEditMessageView::loadViewWithFrame(const pf::Rect& frame) {
    // The base comes first: the panel frame read below and the close button brought to the front
    // at the end are made there.
    Y4SharingCommonView::loadViewWithFrame(frame);
    const bool pad = isPad(), landscape = isLandscape();
    // Kept from load time, so that updateIcon later places the icon for the layout that was really
    // built.
    m_landscape = landscape;
    m_landscapeIphoneTallFix = landscape && isTallPhone() ? 40 : 0;
    const double tallFix = m_landscapeIphoneTallFix;
    const pf::Rect bg = backgroundView()->frame();
    // The place the view returns to after the keyboard. Lifts are also measured from here and not
    // from the current position, so several keyboard notifications in a row do not add up.
    m_restingOrigin = frame.origin;
    m_backgroundButton = pf::View::make<pf::Button>(frame);
    m_backgroundButton->setExclusiveTouch(true);
    m_actions += m_backgroundButton->addAction(pf::ControlEvent::TouchUpInside, [this] { hideKeyboard(); });
    // Index 0 puts the button behind the other parts, so it catches taps beside them without
    // covering them.
    insertSubviewAtIndex(m_backgroundButton, 0);
    m_iconView = pf::View::make<pf::ImageView>();
    addSubview(m_iconView);

    auto boxImage = pf::Image::named(pad ? "share_textview_background_ipad.png" : "share_textview_background.png");
    const pf::Size box = boxImage ? boxImage->size() : pf::Size{frame.width() * 0.6, 120};
    // The share of the free width that goes to the left of the box: 0.5 centres it, 0.7 pushes it
    // right in landscape and leaves the left side to the icon. With a box of 280, a 320 wide
    // portrait screen gives x = 20 and a 480 wide landscape one x = 140.
    const double f = landscape ? 0.7 : 0.5;
    // Distance of the caption from the panel's top. The conditions are tried in order: pad, tall
    // phone in portrait, any phone in landscape, then the short phone in portrait.
    const double e = pad ? 260 : isTallPhone() && !landscape ? 204 : landscape ? 80 : 160;
    const double captionWidth = box.width + tallFix;
    m_messageLabel = pf::View::make<Y4SharingLabel>(
        whole({f * (frame.width() - captionWidth), bg.y() + e, captionWidth, pad ? 30.0 : 20.0}), pad ? 20 : 16);
    m_messageLabel->setText("[Change me]");
    m_messageLabel->setTextAlignment(pf::TextAlignment::Left);
    addSubview(m_messageLabel);
    const pf::Rect boxFrame =
        whole({f * (frame.width() - tallFix - box.width), m_messageLabel->frame().maxY() + 4, box.width, box.height});
    m_messageBackgroundView = pf::View::make<pf::ImageView>(boxFrame);
    m_messageBackgroundView->setImage(boxImage);
    addSubview(m_messageBackgroundView);
    m_messageView = pf::View::make<pf::TextView>(boxFrame);
    m_messageView->setFont(pf::Font::systemFont(pad ? 20 : 16));
    m_messageView->setTextColor(pf::Color{0.85, 0.85, 0.85, 1});
    m_messageView->setBackgroundColor(pf::Color::clear());
    // shared_from_this works only once a shared_ptr owns the view, so this belongs in the load
    // step and not in a constructor.
    m_messageView->setDelegate(std::dynamic_pointer_cast<pf::TextViewDelegate>(shared_from_this()));
    addSubview(m_messageView);
    m_placeholder = pf::View::make<pf::TextView>(boxFrame);
    // The placeholder lies over the entry in the same frame and font; with interaction off, taps
    // reach the entry beneath it.
    m_placeholder->setUserInteractionEnabled(false);
    m_placeholder->setBackgroundColor(pf::Color::clear());
    m_placeholder->setTextColor(pf::Color::rgb(170, 170, 170));
    m_placeholder->setFont(pf::Font::systemFont(pad ? 20 : 16));
    addSubview(m_placeholder);
    // With the keyboard up, phones other than the tall ones show the caption and box lower.
    const double drop = pad || isTallPhone() ? 0 : 30;
    // Frames for the keyboard animation, taken once the parts are laid out. A subclass that moves
    // the parts afterwards has to record them again, or the first keyboard would put them back
    // here.
    m_originalMessageLabelFrame = m_messageLabel->frame();
    m_originalMessageViewFrame = boxFrame;
    m_movedMessageLabelFrame = m_originalMessageLabelFrame.offsetBy(0, drop);
    m_movedMessageViewFrame = m_originalMessageViewFrame.offsetBy(0, drop);

    m_okButton = Y4SharingButtonFactory::buttonWithTextIsPlayIsSpecial("[Change me]", true, false);
    // In landscape the height is counted from the view's own top, otherwise from the top of the
    // panel.
    m_okButton->setCenter({bg.midX(), landscape ? 270 : bg.y() + (pad ? 570 : isTallPhone() ? 480 : 430)});
    m_okButton->setExclusiveTouch(true);
    m_actions += m_okButton->addAction(pf::ControlEvent::TouchUpInside, [this] { onOkPress(); });
    addSubview(m_okButton);
    // The base added the close button before the parts above, so they could cover it without this.
    bringSubviewToFront(closeButton());
}

// Throws for an id it does not know; updateView calls it through orBlank, which turns that into an
// editor without an icon.
std::string Y4SharingEditMessageView::findIconForFlowId(const std::string& id) {
    if (id == "FB" || id == "FBMESSENGER" || id == "TEST")
        return deviceImageName("share_progress_facebook_logo.png");
    if (id == "YT")
        return deviceImageName("share_progress_youtube_logo.png");
    if (id == "RR")
        return deviceImageName("share_progress_renren_logo.png");
    throw std::invalid_argument("Unknown icon ID: " + id);
}

// The plain editor knows only the link flow for FB. The title editor answers for video flows first
// and falls back to this one, so an unknown flow ends in the throw here. findOkStringForFlow works
// the same way.
std::string Y4SharingEditMessageView::findMessageLabelStringForFlow(const Y4SharingFlow& flow) const {
    if (flow.shareType() == Y4ShareTypeLink && flow.id() == "FB")
        return localizedString("Add your comment:");
    throw std::invalid_argument("Unknown message-label for flow: " + flow.id());
}

std::string Y4SharingEditMessageView::findOkStringForFlow(const Y4SharingFlow& flow) const {
    if (flow.shareType() == Y4ShareTypeLink && flow.id() == "FB")
        return localizedString("Post to Facebook");
    throw std::invalid_argument("Unknown OK-string for flow: " + flow.id());
}

void Y4SharingEditMessageView::updateView(const std::shared_ptr<Y4SharingFlow>& flow) {
    m_flow = flow;
    const std::string iconName = orBlank([&] { return findIconForFlowId(flow->id()); });
    updateIcon(iconName.empty() ? nullptr : pf::Image::named(iconName));
    m_messageLabel->updateFontSizeForText(orBlank([&] { return findMessageLabelStringForFlow(*flow); }));
    updateMessage(flow->message());
    if (flow->answersMessagePlaceholder())
        updateMessagePlaceholder(flow->messagePlaceholder().value_or(std::string()));
    // Has to follow updateMessage, because it looks at the text just set: the placeholder shows
    // only over an empty entry.
    m_placeholder->setHidden(!m_messageView->text().empty());
    m_okButton->setTitle(orBlank([&] { return findOkStringForFlow(*flow); }));
}

void Y4SharingEditMessageView::updateIcon(const std::shared_ptr<pf::Image>& image) {
    m_iconView->setImage(image);
    // Without an image the size is zero and the icon view collapses to an empty frame.
    const pf::Size s = image ? image->size() : pf::Size{};
    pf::Point center{frame().width() / 2, backgroundView()->frame().y() + (isPad() || isTallPhone() ? 130.0 : 86.0)};
    // In landscape the icon stands in the left part of the screen. On a 568 wide tall phone a 64
    // point icon is centred at (568 - 64) * 0.15 + 40 * 0.5 = 95.6, so its left edge is 63 after
    // rounding down.
    if (m_landscape)
        center = {(frame().width() - s.width) * 0.15 + m_landscapeIphoneTallFix * 0.5, 70};
    m_iconView->setFrame(whole({center.x - s.width / 2, center.y - s.height / 2, s.width, s.height}));
}

void Y4SharingEditMessageView::updateMessagePlaceholder(const std::string& text) {
    m_placeholder->setText(text);
}

void Y4SharingEditMessageView::updateMessage(const std::string& text) {
    m_messageView->setText(text);
}

void Y4SharingEditMessageView::viewWillAppear() {
    // Undoes the disabling in onOkPress and onClosePress, so a page that is shown again can be
    // used.
    m_backgroundButton->setEnabled(true);
    m_okButton->setEnabled(true);
    closeButton()->setEnabled(true);
}

void Y4SharingEditMessageView::viewDidAppear() {
    restartIdleTimer();
    // Already observing: a second registration would run each keyboard handler twice per
    // notification.
    if (!m_keyboardObservers.empty())
        return;
    auto& center = pf::NotificationCenter::defaultCenter();
    m_keyboardObservers +=
        center.observe(pf::Keyboard::kWillShowNotification, nullptr, [this](const pf::Notification& n) {
            const auto& info = n.userInfo();
            // The height is the fourth number of the frameEnd array. If the entry is missing or
            // has another form it stays 0, and the view is not lifted as long as OK and its margin
            // lie inside the frame.
            double height = 0;
            if (auto it = info.find("frameEnd");
                it != info.end() && it->is_array() && it->size() == 4 && (*it)[3].is_number())
                height = (*it)[3].get<double>();
            keyboardWillShow(height);
        });
    m_keyboardObservers += center.observe(pf::Keyboard::kWillHideNotification, nullptr,
                                          [this](const pf::Notification&) { keyboardWillHide(); });
}

void Y4SharingEditMessageView::viewWillDisappear() {
    // Observing ends when the page starts to go away, so keyboards raised by later pages no longer
    // move this one.
    stopObservingKeyboard();
}

void Y4SharingEditMessageView::stopObservingKeyboard() {
    m_keyboardObservers.cancelAll();
}

void Y4SharingEditMessageView::keyboardWillShow(double keyboardHeight) {
    moveViewForKeyboardIn(keyboardHeight, kKeyboardAnimationDuration);
}

void Y4SharingEditMessageView::keyboardWillHide() {
    restoreViewPositionForKeyboardIn(kKeyboardAnimationDuration);
}

void Y4SharingEditMessageView::moveViewForKeyboardIn(double keyboardHeight, double duration) {
    // The completion runs later and may outlive the view, so it holds a weak pointer and does
    // nothing once the view is gone.
    std::weak_ptr<pf::View> weak = weak_from_this();
    pf::View::animate(
        duration, [this, keyboardHeight] { moveViewForKeyboardBy(keyboardHeight); },
        [weak](bool) {
            // Set only when the animation ends. From then on OK and close wait for the keyboard to
            // go down before they fire.
            if (auto self = std::dynamic_pointer_cast<Y4SharingEditMessageView>(weak.lock()))
                self->m_viewMovedByKeyboard = true;
        });
}

void Y4SharingEditMessageView::restoreViewPositionForKeyboardIn(double duration) {
    std::weak_ptr<pf::View> weak = weak_from_this();
    pf::View::animate(
        duration, [this] { restoreViewPositionForKeyboard(); },
        [weak](bool) {
            auto self = std::dynamic_pointer_cast<Y4SharingEditMessageView>(weak.lock());
            if (!self)
                return;
            self->m_viewMovedByKeyboard = false;
            // A press that waited for the keyboard runs here. It is moved out and the member
            // cleared before the call, so it runs once and a later hide finds nothing left to do.
            if (auto after = std::move(self->m_afterKeyboardHideSelector)) {
                self->m_afterKeyboardHideSelector = nullptr;
                after();
            }
        });
}

void Y4SharingEditMessageView::moveViewForKeyboardBy(double keyboardHeight) {
    const double margin = isPad() ? 20 : 10;
    // How far the keyboard would cover OK plus its margin. For a 480 high view on a phone with OK
    // ending at 450 and a 216 high keyboard: 216 - (480 - 460) = 196, so the view goes up by 196.
    // Zero or less means OK stays visible and the view keeps its place.
    const double overlap = keyboardHeight - (frame().height() - (m_okButton->frame().maxY() + margin));
    if (overlap > 0) {
        pf::Rect f = frame();
        f.origin.y = m_restingOrigin.y - overlap;
        setFrame(f);
    }
    // The parts take their moved frames even when the view itself is not lifted. The placeholder
    // keeps its frame, as it is hidden while the message is being edited.
    m_messageLabel->setFrame(m_movedMessageLabelFrame);
    m_messageBackgroundView->setFrame(m_movedMessageViewFrame);
    m_messageView->setFrame(m_movedMessageViewFrame);
}

void Y4SharingEditMessageView::restoreViewPositionForKeyboard() {
    pf::Rect f = frame();
    f.origin = m_restingOrigin;
    setFrame(f);
    m_messageLabel->setFrame(m_originalMessageLabelFrame);
    m_messageBackgroundView->setFrame(m_originalMessageViewFrame);
    m_messageView->setFrame(m_originalMessageViewFrame);
}

void Y4SharingEditMessageView::fillFlowWithData(const std::shared_ptr<Y4SharingFlow>& flow) {
    // Writes to the flow passed in, which need not be the one updateView stored.
    flow->setMessage(m_messageView->text());
}

void Y4SharingEditMessageView::hideKeyboard() {
    m_messageView->resignFirstResponder();
}

void Y4SharingEditMessageView::onOkPress() {
    // With the view moved, the press is stored and the controls are switched off so that no second
    // press comes in before it runs. The completion of restoreViewPositionForKeyboardIn carries it
    // out.
    if (m_viewMovedByKeyboard) {
        m_backgroundButton->setEnabled(false);
        m_okButton->setEnabled(false);
        closeButton()->setEnabled(false);
        m_afterKeyboardHideSelector = [this] { performOkPress(); };
    } else {
        performOkPress();
    }
    // Comes after the action is stored, because hiding the keyboard is what starts the animation
    // that picks it up.
    hideKeyboard();
}

void Y4SharingEditMessageView::performOkPress() {
    if (auto* manager = stateManager())
        manager->fireAction(Y4SharingActionEditDone);
}

void Y4SharingEditMessageView::onClosePress() {
    if (m_viewMovedByKeyboard) {
        m_backgroundButton->setEnabled(false);
        m_okButton->setEnabled(false);
        closeButton()->setEnabled(false);
        // Uses the same single slot as OK; disabling both buttons keeps one press from replacing
        // the other.
        m_afterKeyboardHideSelector = [this] { performCancelPress(); };
    } else {
        performCancelPress();
    }
    hideKeyboard();
}

void Y4SharingEditMessageView::performCancelPress() {
    // Forgets the last flow class at the sign-on manager before the cancel action goes out.
    if (auto delegate = MurrelAppDelegate::getDelegate(); delegate && delegate->facebookSsoManager())
        delegate->facebookSsoManager()->clearLastFlowClass();
    // The qualified call matters: a plain onClosePress would come back to this class's override
    // and start over instead of firing the action.
    Y4SharingCommonView::onClosePress();
}

// Editing hides the placeholder at once, even while the entry is still empty;
// textViewDidEndEditing brings it back if nothing was written.
void Y4SharingEditMessageView::textViewDidBeginEditing(pf::TextView& view) {
    if (&view == m_messageView.get())
        m_placeholder->setHidden(true);
}

void Y4SharingEditMessageView::textViewDidEndEditing(pf::TextView& view) {
    if (&view == m_messageView.get())
        m_placeholder->setHidden(!m_messageView->text().empty());
}

bool Y4SharingEditMessageView::textViewShouldChangeText(pf::TextView& view, std::size_t location, std::size_t length,
                                                        const std::string& replacement) {
    if (&view != m_messageView.get())
        return true;
    // The delegate answers whether a change may happen, the hook whether to block it, hence the
    // negation.
    return !shouldBlockMessageReplacement(view.text(), location, length, replacement);
}

// The plain editor accepts any change. The title editor overrides this to apply the limits of its
// flow.
bool Y4SharingEditMessageView::shouldBlockMessageReplacement(const std::string& /*current*/, std::size_t /*location*/,
                                                             std::size_t /*length*/,
                                                             const std::string& /*replacement*/) const {
    return false;
}

// ---- Title and message -----------------------------------------------------------------------------

void Y4SharingEditTitleAndMessageView::loadViewWithFrame(const pf::Rect& frame) {
    // The base lays out the message as if there were no title; the parts are then pushed down
    // below the title field.
    Y4SharingEditMessageView::loadViewWithFrame(frame);
    const bool pad = isPad(), landscape = isLandscape();
    const pf::Rect bg = backgroundView()->frame();
    auto fieldImage = pf::Image::named(pad ? "share_textfield_background_ipad.png" : "share_textfield_background.png");
    const pf::Size t = fieldImage ? fieldImage->size() : pf::Size{messageView()->frame().width(), 40};
    const double f = landscape ? 0.7 : 0.5;
    const double e = landscape && isTallPhone() ? 40 : 0;
    const double top = landscape ? 30 : pad ? 200 : isTallPhone() ? 174 : 130;
    m_titleLabel = pf::View::make<Y4SharingLabel>(
        whole({f * (frame.width() - t.width - e), bg.y() + top, t.width + e, pad ? 30.0 : 20.0}), pad ? 20 : 16);
    m_titleLabel->setTextAlignment(pf::TextAlignment::Left);
    m_titleLabel->setText(localizedString("Title:"));
    addSubview(m_titleLabel);
    const pf::Rect fieldFrame =
        whole({f * (frame.width() - e - t.width), m_titleLabel->frame().maxY() + 4, t.width, t.height});
    m_titleBackgroundView = pf::View::make<pf::ImageView>(fieldFrame);
    m_titleBackgroundView->setImage(fieldImage);
    addSubview(m_titleBackgroundView);
    m_titleField = pf::View::make<pf::TextField>(fieldFrame);
    m_titleField->setFont(pf::Font::systemFont(pad ? 20 : 16));
    m_titleField->setTextColor(pf::Color{0.85, 0.85, 0.85, 1});
    m_titleField->setBackgroundColor(pf::Color::clear());
    m_titleField->setDelegate(std::dynamic_pointer_cast<pf::TextFieldDelegate>(shared_from_this()));
    // Covers changes by typing. updateView and viewWillAppear run the same check themselves after
    // they set the text or enable OK.
    m_titleActions +=
        m_titleField->addAction(pf::ControlEvent::EditingChanged, [this] { textFieldDidChangeEditing(*m_titleField); });
    addSubview(m_titleField);
    // The message parts move below the title.
    pf::Rect label = messageLabel()->frame();
    // Each part hangs on the one above. On a short phone in portrait with the panel's top at 0 and
    // a 40 high field: title caption 130 to 150, field 154 to 194, message caption 210 to 230,
    // message box from 234.
    label.origin.y = fieldFrame.maxY() + 16;
    messageLabel()->setFrame(label);
    pf::Rect box = messageView()->frame();
    box.origin.y = label.maxY() + 4;
    for (const auto& v : {std::static_pointer_cast<pf::View>(messageView()),
                          std::static_pointer_cast<pf::View>(messageBackgroundView()),
                          std::static_pointer_cast<pf::View>(messageViewPlaceholderLabel())})
        v->setFrame(box);
    // With the keyboard up, phones other than the tall ones show the parts a little lower.
    const bool lower = !pad && !isTallPhone();
    m_originalTitleLabelFrame = m_titleLabel->frame();
    m_originalTitleFieldFrame = fieldFrame;
    m_movedTitleLabelFrame = m_originalTitleLabelFrame.offsetBy(0, lower ? 22 : 0);
    m_movedTitleFieldFrame = m_originalTitleFieldFrame.offsetBy(0, lower ? 22 : 0);
    // Replaces the frames the base recorded before the message parts were moved down.
    m_originalMessageLabelFrame = label;
    m_originalMessageViewFrame = box;
    m_movedMessageLabelFrame = label.offsetBy(0, lower ? 14 : 0);
    m_movedMessageViewFrame = box.offsetBy(0, lower ? 14 : 0);
    // An untouched copy, because moveViewForKeyboardBy may reduce m_movedMessageLabelFrame to zero
    // size and needs the full one again for a lower keyboard.
    m_originalMovedMessageLabelFrame = m_movedMessageLabelFrame;
}

void Y4SharingEditTitleAndMessageView::moveViewForKeyboardBy(double keyboardHeight) {
    pf::Rect titleLabel = m_movedTitleLabelFrame, titleField = m_movedTitleFieldFrame;
    // Only heights above 220 count; at exactly 220 the captions stay.
    if (!isPad() && !isTallPhone() && keyboardHeight > 220) {
        // A short phone under a tall keyboard: the captions give way to the two entries.
        titleLabel.size = {0, 0};
        // Added to the 22 already in the moved frame, so the field ends up 44 below its resting
        // place.
        titleField = titleField.offsetBy(0, 22);
        m_movedMessageLabelFrame = pf::Rect(m_originalMovedMessageLabelFrame.origin, {0, 0});
    } else {
        m_movedMessageLabelFrame = m_originalMovedMessageLabelFrame;
    }
    // Called after m_movedMessageLabelFrame is decided, since the base applies that frame to the
    // caption.
    Y4SharingEditMessageView::moveViewForKeyboardBy(keyboardHeight);
    m_titleLabel->setFrame(titleLabel);
    m_titleBackgroundView->setFrame(titleField);
    m_titleField->setFrame(titleField);
}

void Y4SharingEditTitleAndMessageView::restoreViewPositionForKeyboard() {
    // The base returns the view and the message parts, including a message caption that was
    // reduced to zero size; the title parts follow here.
    Y4SharingEditMessageView::restoreViewPositionForKeyboard();
    m_titleLabel->setFrame(m_originalTitleLabelFrame);
    m_titleBackgroundView->setFrame(m_originalTitleFieldFrame);
    m_titleField->setFrame(m_originalTitleFieldFrame);
}

void Y4SharingEditTitleAndMessageView::viewWillAppear() {
    Y4SharingEditMessageView::viewWillAppear();
    // The base enables OK for every appearance; an empty title still may not be sent.
    textFieldDidChangeEditing(*m_titleField);
}

void Y4SharingEditTitleAndMessageView::updateView(const std::shared_ptr<Y4SharingFlow>& flow) {
    Y4SharingEditMessageView::updateView(flow);
    m_titleField->setText(flow->videoTitle().value_or(std::string()));
    textFieldDidChangeEditing(*m_titleField);
    // m_privacyText doubles as the mark that the YouTube layout is in force. Each change of layout
    // therefore happens once: a second update with a YT flow does not shrink the box again, and
    // other flows undo it only if it was applied.
    const bool youTube = flow->id() == "YT";
    if (youTube && !m_privacyText)
        updateViewForYoutubeLegalRequirements();
    else if (!youTube && m_privacyText)
        renewViewAfterYoutube();
}

namespace {
// The message box's four heights scaled (the box, its background, its two keyboard frames).
pf::Rect withHeightScaled(pf::Rect r, double factor) {
    r.size.height *= factor;
    return r;
}
} // namespace

// Makes room for the notice: the message box drops to three quarters of its height and OK moves
// up, for example from 430 to 395 on a short phone. On the pad the panel also grows by 40. The
// frames for the keyboard are scaled too, otherwise the first keyboard would bring back the full
// height.
void Y4SharingEditTitleAndMessageView::updateViewForYoutubeLegalRequirements() {
    const bool pad = isPad(), tall = isTallPhone();
    pf::Rect bg = backgroundView()->frame();
    if (pad) {
        bg.size.height += 40;
        backgroundView()->setFrame(bg);
    }
    messageView()->setFrame(withHeightScaled(messageView()->frame(), 0.75));
    messageBackgroundView()->setFrame(withHeightScaled(messageBackgroundView()->frame(), 0.75));
    m_originalMessageViewFrame = withHeightScaled(m_originalMessageViewFrame, 0.75);
    m_movedMessageViewFrame = withHeightScaled(m_movedMessageViewFrame, 0.75);
    okButton()->setCenter({bg.midX(), bg.y() + (pad ? 535 : tall ? 445 : 395)});

    const pf::Rect box = messageView()->frame();
    // Measured from OK's new frame, so OK has to be moved before the notice is placed.
    const double top = okButton()->frame().y() + (pad ? 105 : tall ? 60 : 55);
    m_privacyText = pf::View::make<pf::TextView>(pf::Rect{box.x(), top, box.width(), pad ? 90.0 : tall ? 80.0 : 65.0});
    // The panels behind it are light (cream on the pad, the info screen's sky on phones): the white
    // notice brings a dark green band of its own (6.5:1).
    m_privacyText->setBackgroundColor(pf::Color::rgb(0x2e, 0x6b, 0x1a));
    m_privacyText->setEditable(false);
    m_privacyText->setTextAlignment(pf::TextAlignment::Center);
    m_privacyText->setTextColor(pf::Color::white());
    const std::string notice =
        localizedString("By clicking 'Upload to YouTube,' you certify that the content you are uploading complies "
                        "with the YouTube Terms of Service (including the YouTube Community Guidelines) at ") +
        kYouTubeTermsUrl + localizedString(". Please be sure not to violate others' copyright or privacy rights.");
    // The address is both the text to find and the target, so the link covers exactly the part of
    // the notice that spells it out.
    LinkedString linked = linkedStringFromFullString(notice, kYouTubeTermsUrl, kYouTubeTermsUrl);
    m_privacyText->setText(linked.text);
    m_privacyText->setLinks(std::move(linked.links));
    addSubview(m_privacyText);
    // Last, because the fit depends on the text and on the frame set above.
    stretchFontToFit(*m_privacyText);
}

// The exact reverse of updateViewForYoutubeLegalRequirements, to be called only while that layout
// is in force. Dividing by 0.75 restores the height: 120 became 90, and 90 / 0.75 is 120 again.
// Change the numbers in both methods together.
void Y4SharingEditTitleAndMessageView::renewViewAfterYoutube() {
    const bool pad = isPad(), tall = isTallPhone();
    pf::Rect bg = backgroundView()->frame();
    if (pad) {
        bg.size.height -= 40;
        backgroundView()->setFrame(bg);
    }
    messageView()->setFrame(withHeightScaled(messageView()->frame(), 1 / 0.75));
    messageBackgroundView()->setFrame(withHeightScaled(messageBackgroundView()->frame(), 1 / 0.75));
    m_originalMessageViewFrame = withHeightScaled(m_originalMessageViewFrame, 1 / 0.75);
    m_movedMessageViewFrame = withHeightScaled(m_movedMessageViewFrame, 1 / 0.75);
    okButton()->setCenter({bg.midX(), bg.y() + (pad ? 570 : tall ? 480 : 430)});
    if (m_privacyText) {
        m_privacyText->removeFromSuperview();
        // Clearing the pointer tells updateView that the next YT flow needs the layout applied
        // anew.
        m_privacyText.reset();
    }
}

Y4SharingEditTitleAndMessageView::LinkedString
Y4SharingEditTitleAndMessageView::linkedStringFromFullString(const std::string& full, const std::string& linkText,
                                                             const std::string& url) {
    LinkedString result{full, {}};
    // Links the first occurrence only, with position and length in bytes of the string. An empty
    // link text is ruled out first, because find would report it at 0 and produce a link of no
    // length. Without a match the text comes back with no links.
    if (const std::size_t at = linkText.empty() ? std::string::npos : full.find(linkText); at != std::string::npos)
        result.links.push_back({{at, linkText.size()}, url});
    return result;
}

void Y4SharingEditTitleAndMessageView::stretchFontToFit(pf::TextView& view) {
    // Grows the font a point at a time until the text fills the height, then takes points back
    // while it is too tall. If 12 points need 60 and 13 need 66 in a height of 65, the first loop
    // stops at 13 and the second returns to 12. The second loop does not shrink a font of 1 point
    // or less.
    const double height = view.bounds().height();
    // Bounded, so an empty or unmeasurable text cannot keep the loop going.
    for (int step = 0; step < 200 && view.contentHeight() < height; ++step)
        view.setFont(view.font().withSize(view.font().pointSize() + 1));
    for (int step = 0; step < 200 && view.contentHeight() > height && view.font().pointSize() > 1; ++step)
        view.setFont(view.font().withSize(view.font().pointSize() - 1));
}

bool Y4SharingEditTitleAndMessageView::shouldBlockOkButtonForTitleText(const std::string& title) {
    // all_of is true for an empty range, so an empty title blocks OK just as one of blanks only
    // does; a single visible character is enough to allow it. The unsigned char parameter keeps
    // isspace defined for bytes above 127.
    return std::all_of(title.begin(), title.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

void Y4SharingEditTitleAndMessageView::textFieldDidChangeEditing(pf::TextField& field) {
    okButton()->setEnabled(!shouldBlockOkButtonForTitleText(field.text()));
}

void Y4SharingEditTitleAndMessageView::fillFlowWithData(const std::shared_ptr<Y4SharingFlow>& flow) {
    Y4SharingEditMessageView::fillFlowWithData(flow);
    // The base has stored the message; the title goes in as typed, with blanks at either end kept.
    flow->setVideoTitle(m_titleField->text());
}

std::string Y4SharingEditTitleAndMessageView::findMessageLabelStringForFlow(const Y4SharingFlow& flow) const {
    // Video flows get a caption here; the rest go to the base, which knows the FB link flow and
    // throws for others.
    if (flow.shareType() == Y4ShareTypeVideo && (flow.id() == "FB" || flow.id() == "YT" || flow.id() == "RR"))
        return localizedString("Description:");
    return Y4SharingEditMessageView::findMessageLabelStringForFlow(flow);
}

std::string Y4SharingEditTitleAndMessageView::findOkStringForFlow(const Y4SharingFlow& flow) const {
    // Tested first because the FB id occurs with both share types: a video flow is uploaded, a
    // link flow is posted by the base's text.
    if (flow.shareType() == Y4ShareTypeVideo) {
        if (flow.id() == "FB")
            return localizedString("Upload to Facebook");
        if (flow.id() == "YT")
            return localizedString("Upload to YouTube");
        if (flow.id() == "RR")
            return localizedString("Upload to Renren");
    }
    return Y4SharingEditMessageView::findOkStringForFlow(flow);
}

void Y4SharingEditTitleAndMessageView::hideKeyboard() {
    Y4SharingEditMessageView::hideKeyboard();
    // Either entry may be the one being edited, so both give up the keyboard. OK, close and the
    // background button all arrive here through the virtual call.
    m_titleField->resignFirstResponder();
}

std::size_t Y4SharingEditTitleAndMessageView::getMaxTitleLengthForFlow(const Y4SharingFlow& flow) {
    // 0 means no limit, which shouldBlockReplacementForFlow checks before it counts anything. The
    // message limit below uses the same convention.
    return flow.id() == "YT" ? 100 : 0;
}

std::size_t Y4SharingEditTitleAndMessageView::getMaxMessageLengthForFlow(const Y4SharingFlow& flow) {
    return flow.id() == "YT" ? 5000 : 0;
}

std::size_t Y4SharingEditTitleAndMessageView::calculateTitleLengthForFlow(const std::string& text,
                                                                          const Y4SharingFlow& flow) {
    // YT counts bytes, the others characters: an e with an acute accent, two bytes in UTF-8, uses
    // up two of the 100 places in a YT title.
    return flow.id() == "YT" ? text.size() : y4CharacterCount(text);
}

std::size_t Y4SharingEditTitleAndMessageView::calculateMessageLengthForFlow(const std::string& text,
                                                                            const Y4SharingFlow& flow) {
    // The message counts in the same unit as the title.
    return calculateTitleLengthForFlow(text, flow);
}

bool Y4SharingEditTitleAndMessageView::shouldBlockReplacementForFlow(const std::string& current, std::size_t location,
                                                                     std::size_t length, const std::string& replacement,
                                                                     const Y4SharingFlow& flow, std::size_t limit,
                                                                     LengthForFlow lengthOf) {
    // Angle brackets are refused for YT whatever the length, so this stands before the limit
    // check. Only the inserted text is looked at, not what the entry already holds.
    if (flow.id() == "YT" && replacement.find_first_of("<>") != std::string::npos)
        return true;
    if (limit == 0)
        return false;
    // Clamped in this order because the room for length depends on location. A location past the
    // end would make substr throw, and the subtraction in the next step would wrap around.
    location = std::min(location, current.size());
    length = std::min(length, current.size() - location);
    const std::size_t replaced = lengthOf(current.substr(location, length), flow);
    // The length after the change: 98 in place, 3 replaced by 5 gives 100 and passes a limit of
    // 100, while 6 gives 101 and is blocked. Adding before subtracting keeps the unsigned sum from
    // dropping below zero.
    return lengthOf(current, flow) + lengthOf(replacement, flow) - replaced > limit;
}

bool Y4SharingEditTitleAndMessageView::textFieldShouldChangeCharacters(pf::TextField& field, std::size_t location,
                                                                       std::size_t length,
                                                                       const std::string& replacement) {
    // Before updateView has set a flow there are no limits to apply, so changes pass.
    if (!m_flow || &field != m_titleField.get())
        return true;
    return !shouldBlockTitleReplacementTextForFlow(field.text(), location, length, replacement, *m_flow);
}

bool Y4SharingEditTitleAndMessageView::textFieldShouldReturn(pf::TextField& /*field*/) {
    // Return in the title moves editing on to the message.
    messageView()->becomeFirstResponder();
    return false;
}

bool Y4SharingEditTitleAndMessageView::shouldBlockMessageReplacement(const std::string& current, std::size_t location,
                                                                     std::size_t length,
                                                                     const std::string& replacement) const {
    // Without a flow nothing is blocked, as for the title.
    return m_flow && shouldBlockMessageReplacementTextForFlow(current, location, length, replacement, *m_flow);
}

bool Y4SharingEditTitleAndMessageView::shouldBlockTitleReplacementTextForFlow(const std::string& current,
                                                                              std::size_t location, std::size_t length,
                                                                              const std::string& replacement,
                                                                              const Y4SharingFlow& flow) {
    // Limit and counting function have to belong together, as the limit is meant in the unit that
    // function counts; the message version below pairs its own two.
    return shouldBlockReplacementForFlow(current, location, length, replacement, flow, getMaxTitleLengthForFlow(flow),
                                         &calculateTitleLengthForFlow);
}

bool Y4SharingEditTitleAndMessageView::shouldBlockMessageReplacementTextForFlow(const std::string& current,
                                                                                std::size_t location,
                                                                                std::size_t length,
                                                                                const std::string& replacement,
                                                                                const Y4SharingFlow& flow) {
    return shouldBlockReplacementForFlow(current, location, length, replacement, flow, getMaxMessageLengthForFlow(flow),
                                         &calculateMessageLengthForFlow);
}
