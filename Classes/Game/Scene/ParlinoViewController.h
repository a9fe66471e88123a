#pragma once
// The parrot scene, the app's main screen: Corvo in the kitchen. It answers the base game screen's
// hooks with its animation catalogue (built once at load), the gates, substitutions and chains
// between animations, the idle pick, the sound routing through the mixing player (so prop sounds
// overlap the parrot's), the nine touch zones and five prop buttons, the throws, the tomato fight,
// the guitar riff and the cat's visit after a split take.
//
// Ownership: held by std::shared_ptr (build it with MurrelViewController::make<ParlinoViewController>());
// the navigation controller owns it. It owns its catalogue, prop views, buttons and the cat's voice
// buffer. Threads: main thread only; the cat's voice converts on the buffer's own thread and is only
// polled here.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Game/MurrelViewController.h"
#include "Classes/Game/Props/ZivaZuvadoriVure.h"
#include "Classes/Sharing/Y4SharingViewController.h"
#include "Classes/Shell/Y4RateThisApp.h"

class AQPlayerBuffer;
class AQPlayerSilenceLoop;
class BlenderAnimatedView;
class BlenderSwitchAnimation;
class BreakingStuffAnimatedView;
class BulletAnimatedView;
class InfiniteRepeatedAnimation;
class PettingAnimation;
class TalkAnimationFromBuffer;
class TomatoAnimatedView;

class ParlinoViewController : public MurrelViewController,
                              public ZivaZuvadoriVureDelegate,
                              public Y4SharingViewControllerDelegate {
public:
    // Every random draw of the scene goes through one source (uniform 32-bit numbers).
    using RandomSource = std::function<std::uint32_t()>;

    static constexpr const char* kIdleAdPosition = "y4_ad_pos_idle_anims";
    static constexpr const char* kGuitarAdPosition = "y4_ad_pos_guitar_button";
    static constexpr int kTomatoFirstLayer = 500;
    static constexpr int kGuitarRiffLength = 12;

    ~ParlinoViewController() override;

    // The default source is the animation engine's seedable one.
    void setRandomSource(RandomSource source);
    std::uint32_t random32();

    // ---- Catalogue, gates and chains (ParlinoViewControllerCatalogue.cpp) -----------------------
    void loadCharacterAnimations() override;
    bool canPlayCharacterAnimation(const std::shared_ptr<SoundAnimation>& animation) override;
    std::shared_ptr<SoundAnimation> playCharacterAnimation(const std::shared_ptr<SoundAnimation>& animation) override;
    bool characterAnimationDidFinish(SoundAnimation& animation) override;
    void animationWillPlayFrame(SoundAnimation& animation) override;
    bool shouldResetIdleAnimationTimer(const std::shared_ptr<SoundAnimation>& animation) override;
    void playCharacterRandomAnimation(bool idleIntervalExpired) override;

    // ---- Life cycle and sound routing (ParlinoViewController.cpp) -------------------------------
    void initViewsAfterMic() override;
    void unloadView() override;
    void resumeCharacterAnimations() override;
    void pauseCharacterAnimations() override;
    void toggleControls(bool show) override;
    void stopPlayingAudio() override;
    void animationPlaySound(const std::string& soundPath) override;
    bool answersAnimationPlayAQPlayerFile() const override { return true; }
    void animationPlayAQPlayerFile(const std::shared_ptr<AQPlayerFile>& source) override;
    // Empty here: starting and ending animations leave the recorder's skip flag alone.
    void setShouldListenFlag(bool /*listen*/) override {}
    void resumeListeningFlag() override {}
    void loadSoundsIntoMemory();
    pf::ContentMode getBackgroundViewContentMode() override;
    // The breaking object of a throw with that tag (at most one at a time).
    void playBreakAnimation(int breakType);

    // ---- Zones, buttons and taps (ParlinoViewControllerTouches.cpp) ----------------------------
    void initCharacterViews() override;
    void updateTouchZones();
    void toggleCharacterControls(bool show) override;
    void showGridButton(bool mayShow) override;
    void processCharacterTouchWithPointForTouch(pf::Point point, const std::shared_ptr<TouchS>& touch) override;
    // The whole scene is active; it knows no fast swipes and no tickles.
    bool isRegionActiveOnLoc(pf::Point /*point*/) override { return true; }
    bool handleFastSwipeMoveTouchTsPoint(pf::Touch& /*touch*/, const std::shared_ptr<TouchS>& /*touchS*/,
                                         pf::Point /*point*/) override {
        return false;
    }
    bool isTouchTickleMoveTouchTsPoint(pf::Touch& /*touch*/, const std::shared_ptr<TouchS>& /*touchS*/,
                                       pf::Point /*point*/) override {
        return false;
    }
    void touchesInCharacterMovedTouchTsPoint(pf::Touch& touch, const std::shared_ptr<TouchS>& touchS,
                                             pf::Point point) override;
    void touchesInCharacterEndedAfterMovedTouchTsPoint(pf::Touch& touch, const std::shared_ptr<TouchS>& touchS,
                                                       pf::Point point) override;
    void touchCorvoWater();
    void touchCorvoWaterUp();
    void touchCorvoThrow() { playCorvoPicksAnimation(); }
    void touchCorvoBlender();
    void playCorvoPicksAnimation();
    void playBulletAnimation();
    void removeBulletes(bool all);
    // No caller in this app.
    void touchCorvoBodyUp();
    void touchCorvoLights() {}

    // ---- Tomato fight (ParlinoViewControllerTomato.cpp) -----------------------------------------
    void touchCorvoTomato() { throwTomato(); }
    void throwTomato();
    // One throw's draw: the target's index in the target list (7 the hit), its flight's index and
    // whether the tomato hits.
    struct TomatoDraw {
        int target = 0;
        int flight = 0;
        bool hit = false;
    };
    TomatoDraw drawTomatoTarget();
    int getNewLayerIndexForTomato() const;
    bool answersTomatoWillHit() const override { return true; }
    void tomatoWillHit() override;
    void removeSplashedTomatos(bool all);
    void scheduleCorvoFoolAround();
    void unscheduleCorvoFoolAround();
    void playCorvoFoolArround();

    // ---- Guitar (ParlinoViewControllerGuitar.cpp) -----------------------------------------------
    void touchCorvoGuitar();
    void startGuitarAnimation();
    void playGuitarLoop();
    std::string getNextGuitarSound();
    void playEndGuitarAnimation();
    void playGuitarPossitionHighEnd();
    void playGuitarPossitionLowEnd();
    void setIsGuitarAnimationPlaying(bool playing);
    void setSilentLoopEnabled(bool enabled);
    // The riff's step letters ("l", "h", "e") by index.
    static const std::vector<std::string>& guitarRiff();
    static const std::vector<std::string>& guitarSoundNames();

    // ---- Cat cameo (ParlinoViewControllerCat.cpp) -----------------------------------------------
    bool playTalkAnimation() override;
    bool characterTalkDidFinish() override;
    void playQozTalkAfterNoNoNo();
    void stopProcessingQozNoNoNo();
    // The take the cat repeats: the raw take without its last quarter second.
    static int qozTakeLength(int rawCount, int sampleRate);
    // Whether the cat comes after a take: split, one to five seconds long, and the draw's two low
    // bits not both 0.
    static bool qozMayCome(int splitPoint, int rawCount, int sampleRate, std::uint32_t random);

    // ---- Scene services for sharing, reminders and the rate prompt (ParlinoViewControllerSharing.cpp)
    static constexpr const char* kNiceVideoFileName = "Parlino.mp4";
    static constexpr const char* kYouTubeKeywords = "Corvo, Vontal Corvo, talking parrot, funny parrot, parrot";
    // A stop with the record button or at the limit opens sharing; every way out of it (closed,
    // cancelled, or a screen that could not be shown) resumes the scene.
    void stopAnimationRecordingStopAudio(bool openSharing, bool stopAudio) override;
    void startAnimationRecording() override;
    // A sign-on return postpones the scene's views: the sharing screen opens instead, once the
    // scene has appeared in the window, and the views are built when it closes.
    bool willInitViewsAndStartAnimations() override;
    void viewDidAppear(bool animated) override;
    bool openSharingWhenShown() const { return m_openSharingWhenShown; }
    virtual void openSharing(std::function<void()> completion);
    virtual void onSharingViewClose();
    bool openLinkSharingForFlowBySharingCompletion(const std::shared_ptr<Y4SharingFlow>& flow,
                                                   Y4SharingViewController& sharing,
                                                   std::function<void()> completion) override;
    virtual void pauseBeforeMainControllerExit();
    virtual void pauseAfterMainControllerExit() {}
    virtual void resumeBeforeMainControllerEnter();
    virtual void resumeAfterMainControllerEnter();
    // The ten reminders at 19:00 local time, 7, 15, 30, 60, ... 240 days from today.
    virtual void didEnterBackground();
    void scheduleLocalNotificationWithText(int days, const std::string& text);
    static const std::vector<std::string>& reminderTexts();
    void showRateThisApp() override;
    void userFinishedRatingApp() override;
    // The first-start child-mode answer (and the screen's own gate).
    void childModeSelected() override;
    void childModeNotSelected() override;
    // The news alert in the app's own dialog (tag 36); its answer goes back to the news.
    bool answersTarvoltNewsDisplayAlert() const override { return true; }
    void TarvoltNewsDisplayAlertWithTextAndCancelButtonAndConfirmButton(const std::string& text,
                                                                        const std::string& cancel,
                                                                        const std::string& confirm) override;
    std::vector<std::string> getRichMediaAdHtmlSearchQueries() override;
    bool isRichMediaFloaterAdPos(const std::string& pos) override;
    // The screen on show while sharing, or null.
    std::shared_ptr<Y4SharingViewController> sharingViewController() const;
    // The store button opens the store page over the scene, which pauses just before it shows; the
    // button shows only while a store page can open and the controls are up.
    virtual void touchStoreAd();
    virtual void updateBtnStoreAdVisibility();
    void gridHasBeenLoaded() override;
    // After a full premium ad (which hid every control) the controls and the banner come back.
    void handleRichMediaAdOnResumeAnimations() override;
    // The scene never treats a launch as one from a push notice.
    bool didReceivePushNotification() override { return false; }
    // The first-start question's answer by button: 0 turns child mode on.
    virtual void childModeSelectedWithButtonIndex(int index);
    void touchDefaultAd() override {}
    // Closes the info screen, then asks for an interstitial over the scene.
    void closeTarvoltAbout() override;

    // ---- Fields, read by tests and the neighbouring services -------------------------------------
    const std::vector<std::shared_ptr<TomatoAnimatedView>>& tomatoViews() const { return m_tomatoViews; }
    const std::vector<std::shared_ptr<BulletAnimatedView>>& bulletAnimatedViews() const {
        return m_bulletAnimatedViews;
    }
    const std::shared_ptr<SoundAnimation>& animBlink() const { return m_animBlink; }
    const std::shared_ptr<BreakingStuffAnimatedView>& breakingStuffAnimatedView() const {
        return m_breakingStuffAnimatedView;
    }
    const std::shared_ptr<BlenderAnimatedView>& blenderAnimatedView() const { return m_blenderAnimatedView; }
    const std::shared_ptr<TalkAnimation>& animTalkNormal() const { return m_animTalkNormal; }
    const std::shared_ptr<SoundAnimation>& animListenNormal() const { return m_animListenNormal; }
    const std::shared_ptr<InfiniteRepeatedAnimation>& animCorvoSprays() const { return m_animCorvoSprays; }
    const std::shared_ptr<SoundAnimation>& animCorvoNails() const { return m_animCorvoNails; }
    const std::shared_ptr<BlenderSwitchAnimation>& animCorvoBlenderStart() const { return m_animCorvoBlenderStart; }
    const std::shared_ptr<PettingAnimation>& animCorvoSwipe() const { return m_animCorvoSwipe; }
    const std::shared_ptr<InfiniteRepeatedAnimation>& animCorvoPokeBody() const { return m_animCorvoPokeBody; }
    const std::shared_ptr<SoundAnimation>& animCorvoPokeEnd() const { return m_animCorvoPokeEnd; }
    const std::shared_ptr<SoundAnimation>& animCorvoPokeHead() const { return m_animCorvoPokeHead; }
    const std::shared_ptr<SoundAnimation>& animCorvoPokeLeftFoot() const { return m_animCorvoPokeLeftFoot; }
    const std::shared_ptr<SoundAnimation>& animCorvoPokeRightFoot() const { return m_animCorvoPokeRightFoot; }
    const std::vector<std::shared_ptr<SoundAnimation>>& animCorvoPicksArray() const { return m_animCorvoPicksArray; }
    const std::shared_ptr<SoundAnimation>& animCorvoPicksCloth() const { return m_animCorvoPicksCloth; }
    const std::shared_ptr<SoundAnimation>& animCorvoGiggles() const { return m_animCorvoGiggles; }
    const std::shared_ptr<SoundAnimation>& animCorvoMissLeft() const { return m_animCorvoMissLeft; }
    const std::shared_ptr<SoundAnimation>& animCorvoMissRight() const { return m_animCorvoMissRight; }
    const std::shared_ptr<SoundAnimation>& animCorvoMissMiddle() const { return m_animCorvoMissMiddle; }
    const std::shared_ptr<SoundAnimation>& animCorvoMissBlender() const { return m_animCorvoMissBlender; }
    const std::shared_ptr<SoundAnimation>& animCorvoMissSink() const { return m_animCorvoMissSink; }
    const std::shared_ptr<SoundAnimation>& animCorvoMissTableLeft() const { return m_animCorvoMissTableLeft; }
    const std::shared_ptr<SoundAnimation>& animCorvoMissWallRight() const { return m_animCorvoMissWallRight; }
    const std::shared_ptr<SoundAnimation>& animCorvoTomatoHit() const { return m_animCorvoTomatoHit; }
    const std::shared_ptr<SoundAnimation>& animCorvoTomatoHitRepeated() const { return m_animCorvoTomatoHitRepeated; }
    const std::shared_ptr<SoundAnimation>& animCorvoTomatoFool() const { return m_animCorvoTomatoFool; }
    const std::shared_ptr<SoundAnimation>& animCorvoGuitarStart() const { return m_animCorvoGuitarStart; }
    const std::shared_ptr<SoundAnimation>& animPlaysGuitarLowEnd() const { return m_animPlaysGuitarLowEnd; }
    const std::shared_ptr<SoundAnimation>& animPlaysGuitarHighEnd() const { return m_animPlaysGuitarHighEnd; }
    const std::shared_ptr<SoundAnimation>& animCorvoGuitarLowLoop() const { return m_animCorvoGuitarLowLoop; }
    const std::shared_ptr<SoundAnimation>& animCorvoGuitarHighLoop() const { return m_animCorvoGuitarHighLoop; }
    const std::shared_ptr<SoundAnimation>& animCorvoGuitarEndTone() const { return m_animCorvoGuitarEndTone; }
    const std::shared_ptr<TalkAnimationFromBuffer>& animQozTalks() const { return m_animQozTalks; }
    const std::shared_ptr<SoundAnimation>& animQozLeaves() const { return m_animQozLeaves; }
    const std::shared_ptr<SoundAnimation>& animQozEnters() const { return m_animQozEnters; }
    const std::shared_ptr<SoundAnimation>& animQozEntersDelay() const { return m_animQozEntersDelay; }
    const std::shared_ptr<AQPlayerBuffer>& qozNoNoNoBuffer() const { return m_qozNoNoNoBuffer; }
    bool pendingBreakAnimation() const { return m_pendingBreakAnimation; }
    bool isGuitarPossitionHigh() const { return m_isGuitarPossitionHigh; }
    bool isGuitarAnimationPlaying() const { return m_isGuitarAnimationPlaying; }
    const std::shared_ptr<pf::Button>& btnCorvoThrow() const { return m_btnCorvoThrow; }
    const std::shared_ptr<pf::Button>& btnCorvoWater() const { return m_btnCorvoWater; }
    const std::shared_ptr<pf::Button>& btnCorvoTomato() const { return m_btnCorvoTomato; }
    const std::shared_ptr<pf::Button>& btnCorvoBlender() const { return m_btnCorvoBlender; }
    const std::shared_ptr<pf::Button>& btnCorvoGuitar() const { return m_btnCorvoGuitar; }
    const std::shared_ptr<pf::Button>& btnStoreAd() const { return m_btnStoreAd; }
    const std::vector<std::string>& guitarSounds() const { return m_guitarSounds; }
    std::int32_t currentGuitarIndex() const { return m_currentGuitarIndex; }
    std::int32_t pokeCounter() const { return m_pokeCounter; }
    const std::shared_ptr<AQPlayerSilenceLoop>& silenceLoopSound() const { return m_silenceLoopSound; }
    pf::Rect btnCorvoHead() const { return m_btnCorvoHead; }
    pf::Rect btnCorvoHeadGuitar() const { return m_btnCorvoHeadGuitar; }
    pf::Rect btnCorvoBody() const { return m_btnCorvoBody; }
    pf::Rect btnCorvoLeftFoot() const { return m_btnCorvoLeftFoot; }
    pf::Rect btnCorvoRightFoot() const { return m_btnCorvoRightFoot; }
    pf::Rect btnCorvoBlenderLoudness() const { return m_btnCorvoBlenderLoudness; }
    pf::Rect btnCorvoBlenderSwitch() const { return m_btnCorvoBlenderSwitch; }
    pf::Rect btnCorvoThrowSink() const { return m_btnCorvoThrowSink; }
    pf::Rect btnCorvoSinkWater() const { return m_btnCorvoSinkWater; }

protected:
    // Set and not paused.
    static bool isRunning(const std::shared_ptr<SoundAnimation>& animation);
    // The current animation when it is running, else null.
    std::shared_ptr<SoundAnimation> runningCurrent() const;
    // Which catalogue group an animation belongs to.
    int throwIndexOf(const SoundAnimation* animation) const; // 0-9, or -1
    bool isThrow(const SoundAnimation* animation) const;     // the ten or the cloth
    bool isDodge(const SoundAnimation* animation) const;
    bool isGuitarAnimation(const SoundAnimation* animation) const;
    bool isIdleAnimation(const SoundAnimation* animation) const;
    // This screen as the prop views' delegate (shares ownership with the screen).
    std::weak_ptr<ZivaZuvadoriVureDelegate> propDelegate();
    // Builds the two tomato target lists once.
    void buildTomatoTargets();
    // Lets the water sound and frames loop on while the tap is held (touchCorvoWater's first case).
    void keepWaterLooping();
    void viewCleanUp();
    // The store-ad button under the grid button (at the top when the grid button is hidden).
    void placeStoreAdButton();

    // ---- Fields, in the order of the data model -------------------------------------------------
    std::vector<std::shared_ptr<TomatoAnimatedView>> m_tomatoViews;
    bool m_tomatoViewsCreated = false;
    std::vector<std::shared_ptr<BulletAnimatedView>> m_bulletAnimatedViews;
    bool m_bulletAnimatedViewsCreated = false;
    std::shared_ptr<SoundAnimation> m_animBlink;
    std::shared_ptr<BreakingStuffAnimatedView> m_breakingStuffAnimatedView;
    std::shared_ptr<BlenderAnimatedView> m_blenderAnimatedView;
    std::shared_ptr<TalkAnimation> m_animTalkNormal;
    std::shared_ptr<SoundAnimation> m_animListenNormal;
    std::shared_ptr<InfiniteRepeatedAnimation> m_animCorvoSprays;
    std::shared_ptr<SoundAnimation> m_animCorvoNails;
    std::shared_ptr<BlenderSwitchAnimation> m_animCorvoBlenderStart;
    std::shared_ptr<PettingAnimation> m_animCorvoSwipe;
    std::shared_ptr<InfiniteRepeatedAnimation> m_animCorvoPokeBody;
    std::shared_ptr<SoundAnimation> m_animCorvoPokeEnd;
    std::shared_ptr<SoundAnimation> m_animCorvoPokeHead;
    std::shared_ptr<SoundAnimation> m_animCorvoPokeLeftFoot;
    std::shared_ptr<SoundAnimation> m_animCorvoPokeRightFoot;
    std::vector<std::shared_ptr<SoundAnimation>> m_animCorvoPicksArray;
    std::shared_ptr<SoundAnimation> m_animCorvoPicksCloth;
    std::shared_ptr<SoundAnimation> m_animCorvoGiggles;
    std::shared_ptr<SoundAnimation> m_animCorvoMissLeft;
    std::shared_ptr<SoundAnimation> m_animCorvoMissRight;
    std::shared_ptr<SoundAnimation> m_animCorvoMissMiddle;
    std::shared_ptr<SoundAnimation> m_animCorvoMissBlender;
    std::shared_ptr<SoundAnimation> m_animCorvoMissSink;
    std::shared_ptr<SoundAnimation> m_animCorvoMissTableLeft;
    std::shared_ptr<SoundAnimation> m_animCorvoMissWallRight;
    std::shared_ptr<SoundAnimation> m_animCorvoTomatoHit;
    std::shared_ptr<SoundAnimation> m_animCorvoTomatoHitRepeated;
    std::shared_ptr<SoundAnimation> m_animCorvoTomatoFool;
    std::shared_ptr<SoundAnimation> m_animCorvoGuitarStart;
    std::shared_ptr<SoundAnimation> m_animPlaysGuitarLowEnd;
    std::shared_ptr<SoundAnimation> m_animPlaysGuitarHighEnd;
    std::shared_ptr<SoundAnimation> m_animCorvoGuitarLowLoop;
    std::shared_ptr<SoundAnimation> m_animCorvoGuitarHighLoop;
    std::shared_ptr<SoundAnimation> m_animCorvoGuitarEndTone;
    std::shared_ptr<TalkAnimationFromBuffer> m_animQozTalks;
    std::shared_ptr<SoundAnimation> m_animQozLeaves;
    std::shared_ptr<SoundAnimation> m_animQozEnters;
    std::shared_ptr<SoundAnimation> m_animQozEntersDelay;
    std::shared_ptr<AQPlayerBuffer> m_qozNoNoNoBuffer;
    bool m_pendingBreakAnimation = false;
    bool m_isGuitarPossitionHigh = false;
    bool m_isGuitarAnimationPlaying = false;
    std::shared_ptr<pf::Button> m_btnCorvoThrow;
    std::shared_ptr<pf::Button> m_btnCorvoWater;
    std::shared_ptr<pf::Button> m_btnCorvoTomato;
    std::shared_ptr<pf::Button> m_btnCorvoBlender;
    std::shared_ptr<pf::Button> m_btnCorvoGuitar;
    std::shared_ptr<pf::Button> m_btnStoreAd;
    std::vector<std::string> m_guitarSounds;
    std::int32_t m_currentGuitarIndex = 0;
    std::int32_t m_pokeCounter = 0;
    bool m_openSharingWhenShown = false;
    std::shared_ptr<AQPlayerSilenceLoop> m_silenceLoopSound;
    pf::Rect m_btnCorvoHead;
    pf::Rect m_btnCorvoHeadGuitar;
    pf::Rect m_btnCorvoBody;
    pf::Rect m_btnCorvoLeftFoot;
    pf::Rect m_btnCorvoRightFoot;
    pf::Rect m_btnCorvoBlenderLoudness;
    pf::Rect m_btnCorvoBlenderSwitch;
    pf::Rect m_btnCorvoThrowSink;
    pf::Rect m_btnCorvoSinkWater;

    // Tomato targets and their flight folders (index 7 is the hit), built on the first throw.
    std::vector<std::shared_ptr<SoundAnimation>> m_tomatoTargets;
    std::vector<std::string> m_tomatoFlights;
    // The laughter is seeded once per voice controller.
    bool m_laughterSeeded = false;
    RandomSource m_random;
    pf::Subscription m_backgroundObserver;
    pf::Subscriptions m_propActions;

protected:
    friend class pf::ViewController;
    ParlinoViewController();
};
