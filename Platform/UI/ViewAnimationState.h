#pragma once
// Internal to the view tree: the running animations of one view and the groups they belong to
// (one group per View::animate call). Main thread only.
#include <memory>
#include <vector>

#include "Platform/Core/RunLoop.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/View.h"

namespace pf {

struct AnimationGroup {
    View::AnimationCompletion completion;
    bool interrupted = false; // one of its animations was replaced before it ended
    bool done = false;
    int live = 0; // its animations still running
    RunLoop::TimerId timer = 0;
    std::vector<std::weak_ptr<View>> members;

    // Ends what is left of the group and calls its completion once.
    static void finish(const std::shared_ptr<AnimationGroup>& g);
};

struct View::AnimationState {
    struct Entry {
        AnimatedProperty prop;
        AnimatedValue from;
        double begin;
        double duration;
        unsigned options;
        std::shared_ptr<AnimationGroup> group;
        double repeatCount = 1; // passes; infinite for AnimationOption::Repeat
    };
    std::vector<Entry> entries;

    Entry* find(AnimatedProperty p) {
        for (auto& e : entries)
            if (e.prop == p)
                return &e;
        return nullptr;
    }
    const Entry* find(AnimatedProperty p) const { return const_cast<AnimationState*>(this)->find(p); }
};

// A running View::transitionWithView: the view's picture from before its changes.
struct View::TransitionState {
    std::shared_ptr<Image> before;
    double begin = 0;
    double duration = 0;
    unsigned options = 0;
    View::AnimationCompletion completion;
    RunLoop::TimerId timer = 0;
};

// Reaches View's private animation state on behalf of groups.
class ViewAnimator {
public:
    static void endGroupEntries(AnimationGroup& g);
    // Removes one animation; a replaced one (interrupted) marks its group unfinished.
    static void removeEntry(View::AnimationState& state, std::size_t index, bool interrupted);
    // A view going away stops counting its animations.
    static void forget(View::AnimationState& state);
    // A view going away ends its transition without calling back.
    static void forget(View::TransitionState& state);
};

} // namespace pf
