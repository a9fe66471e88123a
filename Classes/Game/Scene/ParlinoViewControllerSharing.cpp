// The scene's side of sharing: a stop of the record button opens the sharing
// screen, and the scene hands itself over to other screens and takes itself
// back.
#include "Classes/Engine/Recording/AnimRecording.h"
#include "Classes/Game/MurrelAppDelegate.h"
#include "Classes/Game/Scene/ParlinoViewController.h"
#include "Y4Ads/Classes/Mediation/Y4PremiumAdManager.h"

namespace {
bool isSignOnReturn() {
  auto delegate = MurrelAppDelegate::getDelegate();
  return delegate && delegate->isSingleSignOnStart();
}
} // namespace

void ParlinoViewController::stopAnimationRecordingStopAudio(bool openSharing,
                                                            bool stopAudio) {
  MurrelViewController::stopAnimationRecordingStopAudio(openSharing, stopAudio);
  if (!openSharing)
    return;
  pauseBeforeMainControllerExit();
  std::weak_ptr<pf::ViewController> weak = weak_from_this();
  this->openSharing([weak] {
    if (auto self =
            std::static_pointer_cast<ParlinoViewController>(weak.lock()))
      self->pauseAfterMainControllerExit();
  });
}

void ParlinoViewController::openSharing(std::function<void()> /*completion*/) {
  // No sharing screen can be shown yet; the scene must not stay paused behind
  // nothing.
  onSharingViewClose();
}

void ParlinoViewController::onSharingViewClose() {
  const bool signOnReturn = isSignOnReturn();
  if (signOnReturn) {
    MurrelAppDelegate::getDelegate()->setIsSingleSignOnStart(false);
    initViews();
  } else {
    resumeBeforeMainControllerEnter();
  }
  std::weak_ptr<pf::ViewController> weak = weak_from_this();
  auto afterDismiss = [weak, signOnReturn] {
    auto self = std::static_pointer_cast<ParlinoViewController>(weak.lock());
    if (self && !signOnReturn)
      self->resumeAfterMainControllerEnter();
  };
  if (presentedViewController())
    dismissCompatibleViewControllerAnimatedCompletion(true, afterDismiss);
  else
    afterDismiss();
}

void ParlinoViewController::pauseBeforeMainControllerExit() {
  Y4PremiumAdManager::closeRichMediaFloaterAdIfShown();
  stopRecAndPauseAnimations();
}

void ParlinoViewController::resumeBeforeMainControllerEnter() {
  resetAnimatedViewWithAnimationStartImage();
  toggleAllControls(true);
}

void ParlinoViewController::resumeAfterMainControllerEnter() {
  resumeAnimations();
}
