/*
 * Runs the launch-time microphone flow as a chain of steps, each started by a timer, a permission
 * answer or a popup's callback. Every path that finishes calls handleMicPopupDialog again; the
 * process-wide flag is set by then, so this second call goes straight to the delegate. One overlay
 * at a time holds the popups, and this screen keeps only weak references to them. Timers and
 * permission answers may arrive late, so they check or hold the screen's lifetime.
 */
#include "Classes/Shell/Microphone/Y4MicrophonePermissionPopupDialogViewController.h"

#include <cstdlib>

#include "Platform/Audio/AudioSession.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/NumberText.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/UserDefaults.h"
#include "Y4Marketing/Classes/UI/Y4CatUtils.h"
#include "Y4Marketing/Classes/UI/Y4ShellHost.h"
#include "Y4Marketing/Classes/Utils/Y4LocalizationLib.h"

namespace {
// Set by the first showMicPopupDialogIfNeeded and shared by all instances. It is also what turns
// the closing call of handleMicPopupDialog into the done report.
bool g_flowStarted = false; // main thread only

bool chinese() {
    return Y4LocalizationLib::isChineseSimplifiedLanguageSet();
}

// The platform's record-permission request exists from iOS 7 on.
bool hasRecordPermissionRequest() {
    std::size_t used = 0;
    // A version text that yields no number counts as 0, and the flow is then skipped.
    return pf::integerFromText<int>(pf::Device::current().systemVersion, &used).value_or(0) >= 7;
}
} // namespace

using Self = Y4MicrophonePermissionPopupDialogViewController;

Self::Y4MicrophonePermissionPopupDialogViewController(std::shared_ptr<pf::Image> background)
    : m_backgroundView(pf::View::make<pf::ImageView>(std::move(background))) {}

Self::~Y4MicrophonePermissionPopupDialogViewController() {
    // The popups hold a plain pointer to this object as their delegate. Someone else may still
    // keep them alive, so the pointer is cleared before it dangles.
    if (auto w = m_warningPopup.lock())
        w->setDelegate(nullptr);
    if (auto f = m_fixItPopup.lock())
        f->setDelegate(nullptr);
    if (m_micPopup)
        m_micPopup->removeFromSuperview();
}

bool Self::hasRunThisProcess() {
    return g_flowStarted;
}

void Self::resetForTests() {
    g_flowStarted = false;
}

void Self::viewDidLoad() {
    Y4ViewController::viewDidLoad();
    const double W = Y4CatUtils::realScreenWidth(), H = Y4CatUtils::realScreenHeight();
    m_backgroundView->setFrame({0, 0, W, H});
    if (chinese()) {
        const bool pad = pf::Device::isPad();
        // Centred across the screen and placed from its bottom edge. On a phone of 320 by 480 this
        // gives x 40, y 255, width 240 and height 100.
        m_chineseInfo = pf::View::make<pf::TextView>(
            pf::Rect(pad ? W * 0.25 : W * 0.125, pad ? H - 385 : H - 225, pad ? W * 0.5 : W * 0.75, pad ? 160 : 100));
        m_chineseInfo->setFont(pf::Font::systemFont(pad ? 24 : 14));
        m_chineseInfo->setTextColor(pf::Color::white());
        m_chineseInfo->setTextAlignment(pf::TextAlignment::Center);
        m_chineseInfo->setBackgroundColor(pf::Color::black(143.0 / 255));
        m_chineseInfo->setText(kHealthAdvisory);
        m_chineseInfo->setEditable(false);
        m_chineseInfo->setUserInteractionEnabled(false);
    }
    // The background goes in first so that the advisory lies over it.
    view()->addSubview(m_backgroundView);
    if (m_chineseInfo)
        view()->addSubview(m_chineseInfo);
}

void Self::later(double delay, void (Self::*fn)()) {
    // The step may end the flow and with it the last owner of this screen.
    m_flowTimers += pf::RunLoop::main().after(delay, [this, fn] {
        auto keep = shared_from_this();
        (this->*fn)();
    });
}

// Both the entry to the flow and its end. The first call starts what is due; a call after the flow
// has started finds nothing to show and reports done.
void Self::handleMicPopupDialog() {
    if (showMicPopupDialogIfNeeded())
        return;
    if (auto d = m_delegate.lock())
        d->micPopupDialogDone();
}

bool Self::showMicPopupDialogIfNeeded() {
    if (g_flowStarted)
        return false;
    // Set before the checks below, so a flow skipped by the host or by an old system also counts
    // as run.
    g_flowStarted = true;
    if (auto host = Y4ShellHost::installed(); host && host->dontShowMicFixItDialog())
        return false;
    if (!hasRecordPermissionRequest())
        return false;
    // True from here until the flow finishes, including the time spent waiting for a permission
    // answer with no popup visible.
    m_isShowingMicPopup = true;
    // The key is stored after the first answer, so its presence marks a later start: the platform
    // is asked directly, with no asking popup before it.
    if (pf::UserDefaults::standard().boolForKey(kRecPermPromptKey)) {
        // The answer can come after the screen has gone. The weak reference lets it be dropped
        // then, instead of keeping the screen alive.
        std::weak_ptr<pf::ViewController> weak = weak_from_this();
        pf::AudioSession::shared().requestRecordPermission([weak](bool granted) {
            if (auto self = std::static_pointer_cast<Self>(weak.lock()))
                self->requestRecordPermissionNotFirstStartDone(granted);
        });
        return true;
    }
    // Only scheduled here, so the background below is in place before the popup is made.
    later(0, &Self::showMicPopupDialogFirstStart);
    putBackgroundOnScreen();
    return true;
}

void Self::putBackgroundOnScreen() {
    auto root = view();
    // Each view is added only when it has no superview, so calling this repeatedly does not stack
    // or move views already shown.
    if (!m_backgroundView->superview()) {
        m_backgroundView->setFrame({0, 0, Y4CatUtils::realScreenWidth(), Y4CatUtils::realScreenHeight()});
        root->addSubview(m_backgroundView);
    }
    if (m_chineseInfo && !m_chineseInfo->superview())
        root->addSubview(m_chineseInfo);
}

void Self::showMicPopupDialogFirstStart() {
    if (chinese())
        later(kChineseDelay, &Self::showMicPopupDialogDelayed);
    else
        showMicPopupDialog(true);
}

void Self::showMicPopupDialogWarning() {
    if (chinese()) {
        m_flowTimers += pf::RunLoop::main().after(kChineseDelay, [this] {
            auto keep = shared_from_this();
            showMicPopupDialog(false);
        });
    } else {
        showMicPopupDialog(false);
    }
}

void Self::showMicPopupDialogDelayed() {
    showMicPopupDialog(true);
}

void Self::showMicPopupDialog(bool ask) {
    if (!m_backgroundView->superview())
        putBackgroundOnScreen();
    // Remembered because the button callback carries no state: micPopupButtonPressed uses it to
    // tell "OK" from "FIX IT".
    m_micPopupState = ask ? Y4MicWarningPopup::kStateAsk : Y4MicWarningPopup::kStateWarn;
    auto popup = Y4MicWarningPopup::initWithState(m_micPopupState);
    popup->setDelegate(this);
    m_warningPopup = popup;
    removeMicPopup(); // only one overlay at a time
    m_micPopup = Y4KeyOverlayView::initAndAddToKeyWindow();
    m_micPopup->addSubviewAndCenterItWithSlideUpAnimationOnDone(popup, [] {});
}

void Self::removeMicPopup() {
    if (!m_micPopup)
        return;
    // The member is emptied before the overlay is removed, so any code run by the removal already
    // sees no popup. The local reference keeps the overlay alive until it is off the screen.
    auto overlay = std::move(m_micPopup);
    overlay->removeFromSuperview();
}

void Self::micPopupButtonPressed() {
    // The guide is laid over the warning in the same overlay, and the flow stays open until
    // closeMicFixView removes both together.
    if (m_micPopupState == Y4MicWarningPopup::kStateWarn) {
        auto guide = Y4MicFixItPopup::init();
        guide->setDelegate(this);
        m_fixItPopup = guide;
        if (m_micPopup)
            m_micPopup->addSubview(guide);
        return;
    }
    removeMicPopup();
    std::weak_ptr<pf::ViewController> weak = weak_from_this();
    pf::AudioSession::shared().requestRecordPermission([weak](bool granted) {
        if (auto self = std::static_pointer_cast<Self>(weak.lock()))
            self->requestRecordPermissionFirstStartDone(granted);
    });
}

// The answer itself is not used. Granted or denied, the key is stored and the flow ends; a denial
// brings up the warning at a later start.
void Self::requestRecordPermissionFirstStartDone(bool) {
    auto& defaults = pf::UserDefaults::standard();
    defaults.setBool(kRecPermPromptKey, true);
    defaults.synchronize();
    m_isShowingMicPopup = false;
    handleMicPopupDialog();
}

void Self::requestRecordPermissionNotFirstStartDone(bool granted) {
    if (granted) {
        m_isShowingMicPopup = false;
        // With permission granted there is no popup to wait for, so the 2 s delay is what keeps
        // the advisory on screen before the flow ends.
        if (chinese())
            later(kChineseDelay, &Self::handleMicPopupDialog);
        else
            handleMicPopupDialog();
        return;
    }
    later(0, &Self::showMicPopupDialogWarning);
}

void Self::closeMicPopup() {
    // The overlay goes before the done report, so the delegate is called with no popup of this
    // flow left on screen.
    removeMicPopup();
    m_isShowingMicPopup = false;
    handleMicPopupDialog();
}

void Self::closeMicFixView() {
    removeMicPopup();
    m_isShowingMicPopup = false;
    handleMicPopupDialog();
}

unsigned Self::supportedInterfaceOrientations() const {
    return pf::Device::isPad() ? 6 : 2;
}
