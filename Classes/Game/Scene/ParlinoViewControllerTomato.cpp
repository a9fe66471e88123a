// The tomato fight: the throw with its odds, the targets and flight paths, the layers of the
// tomatoes and the taunt after a dodge.
#include "Classes/Game/Props/TomatoAnimatedView.h"
#include "Classes/Game/Scene/ParlinoViewController.h"

namespace {
// Must match the position of m_animCorvoTomatoHit in buildTomatoTargets, behind the dodges at 0 to
// 6. throwTomato also uses it as an index into the flight paths.
constexpr int kHitIndex = 7;
constexpr double kTauntDelay = 1.0;
const char* const kTauntOperation = "playCorvoFoolArround";
} // namespace

// The two lists run in parallel: flight i belongs to the animation at i, so a change of order has
// to be made in both. They are filled once, so the animations must exist before the first call.
void ParlinoViewController::buildTomatoTargets() {
    if (!m_tomatoTargets.empty())
        return;
    m_tomatoTargets = {m_animCorvoMissLeft,      m_animCorvoMissRight, m_animCorvoMissBlender, m_animCorvoMissWallRight,
                       m_animCorvoMissTableLeft, m_animCorvoMissSink,  m_animCorvoMissMiddle,  m_animCorvoTomatoHit};
    m_tomatoFlights = {"tomato_right", "tomato_left", "blender",       "wall_right",
                       "table_left",   "sink",        "tomato_middle", "tomato_right"};
}

ParlinoViewController::TomatoDraw ParlinoViewController::drawTomatoTarget() {
    buildTomatoTargets();
    TomatoDraw draw;
    // One throw in six hits; otherwise one of the seven dodges, each as likely.
    if (random32() % 6 == 5) {
        draw.target = kHitIndex;
        draw.hit = true;
    } else {
        draw.target = static_cast<int>(random32() % 7);
    }
    const auto& target = m_tomatoTargets[static_cast<std::size_t>(draw.target)];
    // A dodge flies along the path at its own index. A hit keeps the low two bits of a random
    // number, which gives 0 to 3, so it takes one of the first four paths.
    draw.flight = target == m_animCorvoTomatoHit || target == m_animCorvoTomatoHitRepeated
                      ? static_cast<int>(random32() & 3)
                      : draw.target;
    return draw;
}

void ParlinoViewController::throwTomato() {
    buildTomatoTargets();
    if (!m_tomatoViewsCreated) {
        m_tomatoViewsCreated = true;
        m_tomatoViews.reserve(5);
    }
    removeSplashedTomatos(false);

    const TomatoDraw draw = drawTomatoTarget();
    std::shared_ptr<SoundAnimation> target = m_tomatoTargets[static_cast<std::size_t>(draw.target)];
    int flight = draw.flight;
    bool hit = draw.hit;

    // While the parrot takes a hit he is not interrupted; late in the hit the tomato hits again.
    const auto current = currAnimation();
    const int frame = current ? current->currentFrame() : 0;
    const bool inFirstHit = current && current == m_animCorvoTomatoHit && frame >= 4 && frame <= 53;
    const bool inRepeatedHit = current && current == m_animCorvoTomatoHitRepeated && frame >= 1 && frame <= 50;
    // The drawn animation is dropped so that the running hit plays on. Frames 4 to 24 of the first
    // hit, or 1 to 21 of the repeated one, give a miss on path 0 to 3. Frames 25 to 53, or 22 to
    // 50, make the throw a hit, whatever was drawn.
    if (inFirstHit || inRepeatedHit) {
        target.reset();
        if ((inFirstHit && frame > 24) || (inRepeatedHit && frame >= 22)) {
            flight = kHitIndex;
            hit = true;
        } else {
            flight = static_cast<int>(random32() & 3);
            hit = false;
        }
    } else if (!canPlayAnimation(target)) {
        // Without a reaction that can play there is no throw, so no tomato flies past a parrot
        // that ignores it.
        return;
    }

    auto tomato = TomatoAnimatedView::create(getNewLayerIndexForTomato(),
                                             m_tomatoFlights[static_cast<std::size_t>(flight)], propDelegate());
    tomato->setIsTomatoHit(hit);
    tomato->setAudioPlayer(player());
    m_tomatoViews.push_back(tomato);
    if (auto view = myAnimatedView())
        view->addSubview(tomato);
    if (target)
        playAnimation(target);
    tomato->play();
}

int ParlinoViewController::getNewLayerIndexForTomato() const {
    const int n = static_cast<int>(m_tomatoViews.size());
    // With n tomatoes the loop tries n + 1 layers, so one of them must be free. If two tomatoes
    // hold the first and third layers, the new one gets the second.
    for (int layer = kTomatoFirstLayer; layer <= kTomatoFirstLayer + n; ++layer) {
        bool used = false;
        for (const auto& t : m_tomatoViews)
            used = used || t->layerIndex() == layer;
        if (!used)
            return layer;
    }
    return n + kTomatoFirstLayer + 1;
}

void ParlinoViewController::tomatoWillHit() {
    playAnimation(m_animCorvoTomatoHitRepeated);
}

void ParlinoViewController::removeSplashedTomatos(bool all) {
    // Counts down so that an erase shifts only entries already visited.
    for (auto i = m_tomatoViews.size(); i-- > 0;) {
        const auto tomato = m_tomatoViews[i];
        if (!tomato->removeFlag()) {
            if (!all)
                continue;
            // Still flying: stop it so it neither records nor reports a hit any more.
            tomato->removeFromView();
        }
        tomato->removeFromSuperview();
        m_tomatoViews.erase(m_tomatoViews.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void ParlinoViewController::scheduleCorvoFoolAround() {
    // Cancelling first leaves at most one taunt pending, and its delay starts again from now.
    unscheduleCorvoFoolAround();
    performAfterDelay(kTauntOperation, kTauntDelay,
                      static_cast<void (MurrelViewController::*)()>(&ParlinoViewController::playCorvoFoolArround));
}

void ParlinoViewController::unscheduleCorvoFoolAround() {
    cancelPerform(kTauntOperation);
}

void ParlinoViewController::playCorvoFoolArround() {
    // While another animation runs the taunt is put off by a further kTauntDelay, again and again
    // until he is idle.
    if (runningCurrent())
        scheduleCorvoFoolAround();
    else
        playAnimation(m_animCorvoTomatoFool);
}
