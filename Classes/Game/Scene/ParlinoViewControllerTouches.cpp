// The nine touch zones, the five prop buttons, the dispatch of taps, strokes and releases, the water
// and blender controls, the throws and the foot stamps.
#include <algorithm>

#include "Classes/Engine/Animation/InfiniteRepeatedAnimation.h"
#include "Classes/Engine/Animation/PettingAnimation.h"
#include "Classes/Engine/Audio/AQPlayerFile.h"
#include "Classes/Engine/Audio/AQRecorder.h"
#include "Classes/Engine/Audio/SoundProcessing.h"
#include "Classes/Game/Props/BlenderAnimatedView.h"
#include "Classes/Game/Props/BlenderSwitchAnimation.h"
#include "Classes/Game/Props/BulletAnimatedView.h"
#include "Classes/Game/Scene/ParlinoViewController.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/Touch.h"
#include "Y4Marketing/Classes/UI/Y4CatUtils.h"

namespace {

enum class Layout { Tablet, Phone, TallPhone };

// The tablet test comes first, so the height decides only between the two phone layouts. The
// longer side is compared, which gives the same answer in portrait and landscape.
Layout currentLayout() {
    if (pf::Device::isPad())
        return Layout::Tablet;
    const pf::Rect b = pf::Screen::main().bounds();
    return std::max(b.width(), b.height()) == 568 ? Layout::TallPhone : Layout::Phone;
}

// The row of the prop buttons.
double buttonRowY(Layout layout) {
    // The row plus the button size of makePropButton ends at the bottom of a portrait screen: 904
    // + 120 = 1024 on the tablet, 508 + 60 = 568 on the tall phone, 420 + 60 = 480 on the other.
    switch (layout) {
    case Layout::Tablet:
        return 904;
    case Layout::TallPhone:
        return 508;
    case Layout::Phone:
        break;
    }
    return 420;
}

// One zone as x, y, width and height for each layout. The initialisers below depend on the field
// order tablet, phone, tallPhone.
struct ZoneRow {
    pf::Rect tablet, phone, tallPhone;
    pf::Rect pick(Layout l) const { return l == Layout::Tablet ? tablet : l == Layout::Phone ? phone : tallPhone; }
};

const ZoneRow kHead{{260, 214, 187, 246}, {101, 80, 83, 120}, {100, 110, 83, 120}};
const ZoneRow kHeadGuitar{{400, 304, 187, 246}, {180, 124, 83, 120}, {180, 160, 83, 120}};
const ZoneRow kBody{{260, 454, 217, 223}, {94, 199, 112, 116}, {94, 225, 112, 116}};
const ZoneRow kLeftFoot{{232, 674, 143, 164}, {83, 314, 71, 87}, {83, 340, 71, 87}};
const ZoneRow kRightFoot{{374, 674, 143, 164}, {153, 314, 80, 85}, {153, 340, 80, 85}};
const ZoneRow kSinkWater{{100, 585, 80, 130}, {15, 254, 40, 60}, {15, 300, 50, 60}};
const ZoneRow kBlenderSwitch{{553, 674, 100, 106}, {242, 299, 49, 49}, {242, 345, 49, 49}};
const ZoneRow kBlenderLoudness{{503, 414, 187, 202}, {220, 164, 83, 100}, {225, 205, 83, 100}};
const ZoneRow kThrowSink{{0, 704, 220, 120}, {0, 314, 80, 56}, {0, 360, 80, 56}};

std::shared_ptr<pf::Button> makePropButton(const std::string& tabletImage, const std::string& image, double tabletX,
                                           double phoneX, Layout layout, bool aboveRow) {
    const bool tablet = layout == Layout::Tablet;
    const double size = tablet ? 120 : 60;
    // A button above the row is raised by its own height, for example 904 - 120 = 784 on the
    // tablet. That lets the blender share its x with the guitar without covering it.
    const double y = buttonRowY(layout) - (aboveRow ? size : 0);
    auto button = pf::Button::custom(pf::Rect(tablet ? tabletX : phoneX, y, size, size));
    button->setImage(pf::Image::named(tablet ? tabletImage : image));
    return button;
}

} // namespace

// ---- Building the controls ---------------------------------------------------------------------------

void ParlinoViewController::initCharacterViews() {
    setCheckIfHitTouchDoesNotRemovesTouches(true);
    if (auto view = myAnimatedView())
        view->setFrame(pf::Rect(0, 0, Y4CatUtils::realScreenWidth(), Y4CatUtils::realScreenHeight()));

    const Layout layout = currentLayout();
    const auto root = view();
    // Turns a member function into a callback that holds a bare this, so the registered actions
    // must not fire after the controller is gone.
    auto action = [this](void (ParlinoViewController::*fn)()) { return [this, fn] { (this->*fn)(); }; };
    // The prop buttons are built only while there is no animated view. A later call, with the view
    // in place, keeps the existing buttons and does not register their actions twice.
    if (!myAnimatedView()) {
        m_btnCorvoWater = makePropButton("pipeIpad.png", "pipe.png", 0, 0, layout, false);
        m_btnCorvoThrow = makePropButton("brokenCupIpad.png", "brokenCup.png", 214, 88, layout, false);
        m_btnCorvoTomato = makePropButton("tomatoIpad.png", "tomato.png", 428, 174, layout, false);
        m_btnCorvoBlender = makePropButton("blenderIpad.png", "blender.png", 648, 260, layout, true);
        m_btnCorvoGuitar = makePropButton("guitar_ipad.png", "guitar.png", 648, 260, layout, false);
        updateTouchZones();
        using namespace pf::ControlEvent;
        // Water is the one prop with a release action. Sliding off the button counts as a release
        // too, so the spray does not go on looping under a finger that has left it.
        m_propActions += m_btnCorvoWater->addAction(TouchDown, action(&ParlinoViewController::touchCorvoWater));
        m_propActions += m_btnCorvoWater->addAction(TouchUpInside | TouchUpOutside | TouchDragExit,
                                                    action(&ParlinoViewController::touchCorvoWaterUp));
        m_propActions += m_btnCorvoThrow->addAction(TouchDown, action(&ParlinoViewController::touchCorvoThrow));
        m_propActions += m_btnCorvoTomato->addAction(TouchDown, action(&ParlinoViewController::touchCorvoTomato));
        m_propActions += m_btnCorvoBlender->addAction(TouchDown, action(&ParlinoViewController::touchCorvoBlender));
        m_propActions += m_btnCorvoGuitar->addAction(TouchDown, action(&ParlinoViewController::touchCorvoGuitar));
        for (const auto& b : {m_btnCorvoWater, m_btnCorvoThrow, m_btnCorvoTomato, m_btnCorvoBlender, m_btnCorvoGuitar})
            root->addSubview(b);
    }

    if (audioController()) {
        if (auto* r = recorder(); r && r->soundProcessing())
            r->soundProcessing()->setSoundMode(1);
        loadSoundsIntoMemory();
    }

    if (m_btnStoreAd)
        m_btnStoreAd->removeFromSuperview();
    m_btnStoreAd = pf::Button::custom();
    m_btnStoreAd->setImage(
        pf::Image::named(layout == Layout::Tablet ? "store_ad_button_ipad.png" : "store_ad_button.png"));
    m_propActions += m_btnStoreAd->addAction(pf::ControlEvent::TouchDown, action(&ParlinoViewController::touchStoreAd));
    // Gives the new button its size from the image; the frame set next reuses that width and
    // height.
    placeStoreAdButton();
    // Puts the button right under the grid button even if that one is hidden, whereas
    // placeStoreAdButton would then count its top as 0. With a hidden grid button at y 20 and 40
    // high, this gives 60 instead of 40.
    if (auto grid = btnGrid())
        m_btnStoreAd->setFrame(pf::Rect(grid->frame().x(), grid->frame().y() + grid->frame().height(),
                                        m_btnStoreAd->frame().width(), m_btnStoreAd->frame().height()));
    // Stays hidden until the visibility is worked out, as toggleCharacterControls does through
    // updateBtnStoreAdVisibility.
    m_btnStoreAd->setHidden(true);
    root->addSubview(m_btnStoreAd);

    // The check keeps a repeated call from observing twice, which would run didEnterBackground
    // twice for one notification.
    if (!m_backgroundObserver)
        m_backgroundObserver =
            pf::NotificationCenter::defaultCenter().observe(pf::Application::kDidEnterBackgroundNotification, nullptr,
                                                            [this](const pf::Notification&) { didEnterBackground(); });
}

// Zones are plain rectangles without a view of their own; the touch handlers test points against
// these copies. They must be filled before the first touch and again when the layout may have
// changed.
void ParlinoViewController::updateTouchZones() {
    const Layout l = currentLayout();
    m_btnCorvoHead = kHead.pick(l);
    m_btnCorvoHeadGuitar = kHeadGuitar.pick(l);
    m_btnCorvoBody = kBody.pick(l);
    m_btnCorvoLeftFoot = kLeftFoot.pick(l);
    m_btnCorvoRightFoot = kRightFoot.pick(l);
    m_btnCorvoSinkWater = kSinkWater.pick(l);
    m_btnCorvoBlenderSwitch = kBlenderSwitch.pick(l);
    m_btnCorvoBlenderLoudness = kBlenderLoudness.pick(l);
    m_btnCorvoThrowSink = kThrowSink.pick(l);
}

void ParlinoViewController::placeStoreAdButton() {
    if (!m_btnStoreAd)
        return;
    const auto image = m_btnStoreAd->imageForState(pf::ControlState::Normal);
    // A missing image gives a size of 0 by 0, not a failure.
    const double w = image ? image->size().width : 0, h = image ? image->size().height : 0;
    const auto grid = btnGrid();
    const pf::Rect g = grid ? grid->frame() : pf::Rect();
    // A hidden grid button counts as if it stood at the top, but its x and height still apply.
    const double top = grid && !grid->isHidden() ? g.y() : 0;
    m_btnStoreAd->setFrame(pf::Rect(g.x(), top + g.height(), w, h));
}

void ParlinoViewController::toggleCharacterControls(bool show) {
    const double row = buttonRowY(currentLayout());
    for (const auto& b : {m_btnCorvoWater, m_btnCorvoThrow, m_btnCorvoTomato, m_btnCorvoBlender, m_btnCorvoGuitar}) {
        if (!b)
            continue;
        b->setHidden(!show);
        if (show) {
            // Only y is recomputed, from the layout of this moment; x and size stay as built.
            // Buttons being hidden keep their old frame, which is put right when they are next
            // shown.
            pf::Rect f = b->frame();
            f.origin.y = b == m_btnCorvoBlender ? row - f.height() : row;
            b->setFrame(f);
        }
    }
    if (auto view = myAnimatedView())
        view->setContentMode(getAnimatedViewContentMode());
    placeStoreAdButton();
    updateTouchZones();
    updateBtnStoreAdVisibility();
}

void ParlinoViewController::showGridButton(bool mayShow) {
    MurrelViewController::showGridButton(mayShow);
    // The position depends on whether the grid button is hidden, so this has to follow the base
    // class call that may change it.
    placeStoreAdButton();
}

// ---- Taps --------------------------------------------------------------------------------------------

void ParlinoViewController::processCharacterTouchWithPointForTouch(pf::Point p, const std::shared_ptr<TouchS>& touch) {
    // The first matching zone wins, so the order of the tests matters where zones overlap. On the
    // tablet the head covers y 214 to 460 and the body starts at 454, so a tap at x 300, y 457
    // pokes the head.
    const bool touchUp = touch && touch->isTouchUp();
    // Only one head zone is live at a time, chosen by the guitar flag. A point in the other one
    // falls through to the zones below, such as the body.
    if (m_btnCorvoHead.contains(p) && !m_isGuitarAnimationPlaying) {
        playAnimation(m_animCorvoPokeHead);
    } else if (m_btnCorvoHeadGuitar.contains(p) && m_isGuitarAnimationPlaying) {
        playAnimation(m_animCorvoPokeHead);
    } else if (m_btnCorvoBody.contains(p)) {
        if (!touch)
            return;
        // The two touch flags select the case: released without a hold, held and still down, or
        // released after a hold. With neither set, nothing happens yet.
        const bool running = currAnimation() == m_animCorvoPokeBody && isRunning(m_animCorvoPokeBody);
        const bool autoUp = touch->isAutoTouchUp();
        if (!autoUp && touchUp) {
            // A quick tap: one pass of the body animation.
            touch->setIsTouchUp(false);
            // A running body animation is rewound to frame 2 instead of being started anew, so
            // repeated quick taps restart the poke.
            if (running)
                m_animCorvoPokeBody->setCurrentFrame(2);
            else
                playAnimation(m_animCorvoPokeBody);
            m_animCorvoPokeBody->setStopLooping(true);
        } else if (autoUp && !touchUp) {
            // Held for 0.2 s: loop while the finger stays down.
            if (running) {
                m_animCorvoPokeBody->setCurrentFrame(2);
                m_animCorvoPokeBody->setStopLooping(false);
            } else {
                playAnimation(m_animCorvoPokeBody);
            }
        } else if (autoUp && touchUp) {
            // Clears the release so that it is not handled a second time for this touch. The loop
            // is ended only if the body animation is still the running one.
            touch->setIsTouchUp(false);
            if (running)
                m_animCorvoPokeBody->setStopLooping(true);
        }
    } else if (m_btnCorvoLeftFoot.contains(p)) {
        playAnimation(m_animCorvoPokeLeftFoot);
        // Comes after the request for the foot animation, because playBulletAnimation looks at
        // what is running then: if a spray or tomato hit still holds, no stamp is heard.
        playBulletAnimation();
    } else if (m_btnCorvoSinkWater.contains(p)) {
        // If the finger is already up, the release follows at once, so a quick tap gives a spray
        // that does not loop.
        touchCorvoWater();
        if (touchUp)
            touchCorvoWaterUp();
    } else if (m_btnCorvoRightFoot.contains(p)) {
        playAnimation(m_animCorvoPokeRightFoot);
        playBulletAnimation();
    } else if (m_btnCorvoBlenderSwitch.contains(p)) {
        touchCorvoBlender();
    } else if (m_btnCorvoBlenderLoudness.contains(p)) {
        // Loudness is reduced while the finger is down and given back on release. Without a
        // blender view the tap does nothing.
        if (m_blenderAnimatedView)
            m_blenderAnimatedView->reduceLoudness(!touchUp);
    } else if (m_btnCorvoThrowSink.contains(p)) {
        touchCorvoThrow();
    }
}

void ParlinoViewController::touchCorvoBodyUp() {
    // Lets the current pass play to its end instead of cutting it off. Does nothing if another
    // animation has taken over.
    if (currAnimation() == m_animCorvoPokeBody && isRunning(m_animCorvoPokeBody))
        m_animCorvoPokeBody->setStopLooping(true);
}

// ---- Strokes and releases ---------------------------------------------------------------------------

void ParlinoViewController::touchesInCharacterMovedTouchTsPoint(pf::Touch& touch, const std::shared_ptr<TouchS>& touchS,
                                                                pf::Point /*point*/) {
    // Strokes are ignored while the body poke runs, so a finger that shakes during a hold does not
    // turn the poke into a swipe.
    if (!touchS || (currAnimation() == m_animCorvoPokeBody && isRunning(m_animCorvoPokeBody)))
        return;
    // Touches of type 0 and 3 pass. A stroke over the head, body or a foot marks its touch as 3
    // below, so later moves of the same finger still get through.
    if (touchS->touchType() != 0 && touchS->touchType() != 3)
        return;
    const pf::Point p = touch.locationInView(view().get());
    if (!m_btnCorvoRightFoot.contains(p) && !m_btnCorvoLeftFoot.contains(p) && !m_btnCorvoHead.contains(p) &&
        !m_btnCorvoBody.contains(p))
        return;
    touchS->setTouchType(3);
    auto swipe = m_animCorvoSwipe;
    // A paused swipe is started. One that plays with its loop switched off gets the loop back only
    // near the loop's ends. With a loop from 20 to 40 that means frames 6 to 16 and from 37 on; at
    // other frames it is left alone.
    if (swipe->animationPaused()) {
        playAnimation(swipe);
    } else if (currAnimation() == swipe && !swipe->shouldLoop()) {
        const int f = swipe->currentFrame();
        if (f >= swipe->loopEndFrame() - 3 || (f <= 16 && f > swipe->loopStartFrame() - 15))
            swipe->setShouldLoop(true);
    }
}

void ParlinoViewController::touchesInCharacterEndedAfterMovedTouchTsPoint(pf::Touch& /*touch*/,
                                                                          const std::shared_ptr<TouchS>& touchS,
                                                                          pf::Point /*point*/) {
    // A missing touch counts as not released, so neither the body loop nor the spray is ended for
    // it.
    const bool touchUp = touchS && touchS->isTouchUp();
    if (touchUp) {
        if (currAnimation() == m_animCorvoPokeBody && isRunning(m_animCorvoPokeBody))
            m_animCorvoPokeBody->setStopLooping(true);
        // Needed because the finger may have moved off the water zone, where no tap handler would
        // end the spray.
        if (currAnimation() == m_animCorvoSprays)
            touchCorvoWaterUp();
    }
    // Not tied to the blender zone: a finger that went down there and was lifted elsewhere still
    // gives the loudness back.
    if (m_blenderAnimatedView)
        m_blenderAnimatedView->reduceLoudness(!touchUp);
}

// ---- Water, throws, blender, foot stamps ------------------------------------------------------------

void ParlinoViewController::touchCorvoWater() {
    const auto current = runningCurrent();
    // Up to frame 25 a new touch prolongs the running spray. Later, or with anything else running,
    // the spray is requested as a new animation.
    if (current && current == m_animCorvoSprays && current->currentFrame() <= 25)
        keepWaterLooping();
    else
        playAnimation(m_animCorvoSprays);
}

void ParlinoViewController::keepWaterLooping() {
    auto& sprays = *m_animCorvoSprays;
    sprays.setStopLooping(false);
    const int start = sprays.repeatStartFrame();
    // Only ever moves backwards: with a repeat start of 10, frame 18 returns to 10, while frame 5
    // plays on and reaches the loop by itself.
    if (sprays.currentFrame() > start)
        sprays.setCurrentFrame(start);
    const auto sound = rootSoundFile();
    if (!sound)
        return;
    sound->setLoopingStartEndEnabled(true);
    // Tested after the rewind, so it also holds for a spray just set back. The sound is then sent
    // to its own loop start to stay in step with the picture; before that frame it only has
    // looping enabled.
    if (sprays.currentFrame() == start) {
        sound->setLoopingDoOneMoreLoop(true);
        sound->setLoopingTouchUpTooEarly(false);
        sound->setLoopingGoToStartLoop(true);
    }
}

void ParlinoViewController::touchCorvoWaterUp() {
    // The button, the water zone and the end of a stroke all call this, so a release may arrive
    // twice or after the spray has ended. Such calls change nothing.
    if (currAnimation() != m_animCorvoSprays || !isRunning(m_animCorvoSprays))
        return;
    m_animCorvoSprays->setStopLooping(true);
    if (const auto sound = rootSoundFile()) {
        sound->setLoopingStartEndEnabled(false);
        // Let go before the repeat start, the sound has not reached its loop yet and is told so by
        // a flag of its own.
        if (m_animCorvoSprays->currentFrame() < m_animCorvoSprays->repeatStartFrame())
            sound->setLoopingTouchUpTooEarly(true);
    }
}

void ParlinoViewController::playCorvoPicksAnimation() {
    // Draws 0 to 10. Ten and indexes past the end of the array fall to the cloth, so with 8
    // entries the cloth has 3 chances in 11, and an empty array always gives the cloth.
    const std::uint32_t i = random32() % 11;
    if (i == 10 || i >= m_animCorvoPicksArray.size())
        playAnimation(m_animCorvoPicksCloth);
    else
        playAnimation(m_animCorvoPicksArray[i]);
}

void ParlinoViewController::touchCorvoBlender() {
    // The blender view exists only while the blender is on, so its presence turns the same touch
    // into a switch-off. The direction must be set before the animation starts.
    m_animCorvoBlenderStart->setSwitchOff(m_blenderAnimatedView != nullptr);
    playAnimation(m_animCorvoBlenderStart);
}

void ParlinoViewController::playBulletAnimation() {
    if (!violenceEnabled())
        return;
    const auto current = runningCurrent();
    // A spray or tomato hit that is still running keeps the stamp silent.
    if (current &&
        (current == m_animCorvoSprays || current == m_animCorvoTomatoHit || current == m_animCorvoTomatoHitRepeated))
        return;
    if (!m_bulletAnimatedViewsCreated) {
        m_bulletAnimatedViewsCreated = true;
        m_bulletAnimatedViews.reserve(5);
    }
    // Clears the finished stamps first, so the list holds those still playing plus the new one.
    removeBulletes(false);
    // Heard and recorded on its layer, never added to a view.
    auto bullet = BulletAnimatedView::create(BulletAnimatedView::kLayerIndex, "breaking_stuff", propDelegate());
    bullet->setAudioPlayer(player());
    // No superview holds the stamp, so this list is what keeps it and lets removeBulletes find it
    // later.
    m_bulletAnimatedViews.push_back(bullet);
    bullet->play();
}

void ParlinoViewController::removeBulletes(bool all) {
    // Runs from the back because erasing moves the entries behind i, which have been visited
    // already.
    for (auto i = m_bulletAnimatedViews.size(); i-- > 0;) {
        const auto view = m_bulletAnimatedViews[i];
        if (!all && !view->removeFlag())
            continue;
        // With all set, the stamp may still be sounding, so its sound is stopped before the list
        // lets go of it.
        view->animationStopSound();
        view->removeFromSuperview();
        m_bulletAnimatedViews.erase(m_bulletAnimatedViews.begin() + static_cast<std::ptrdiff_t>(i));
    }
}
