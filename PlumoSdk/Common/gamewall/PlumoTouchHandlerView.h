#pragma once
// The transparent tap area of the game wall, laid over an icon, a text, a banner or a video: a
// touch that ends within 9 points of where it began (each coordinate cut to whole points first)
// calls its target's operation with the view; a longer move, a cancelled touch or a target that does
// not answer calls nothing. Touches never pass on to the views behind. The target is not owned.
// Main thread.
#include <functional>
#include <memory>

#include "Platform/UI/View.h"

class PlumoTouchHandlerView : public pf::View {
public:
    // The target's operation; empty when the target does not answer it.
    using Selector = std::function<void(PlumoTouchHandlerView&)>;
    static constexpr int kTapSlop = 9;

protected:
    friend class pf::View;
    PlumoTouchHandlerView(const pf::Rect& frame, const void* delegate, Selector selector);

public:
    const void* delegate() const { return m_delegate; }
    void setDelegate(const void* delegate) { m_delegate = delegate; }
    const Selector& selector() const { return m_selector; }
    void setSelector(Selector selector) { m_selector = std::move(selector); }
    pf::Point touchPos() const { return m_touchPos; }

    void touchesBegan(const pf::TouchSet& touches, const pf::Event* event) override;
    void touchesMoved(const pf::TouchSet& touches, const pf::Event* event) override;
    void touchesEnded(const pf::TouchSet& touches, const pf::Event* event) override;
    void touchesCancelled(const pf::TouchSet& touches, const pf::Event* event) override;

    // The first touch of the set, as listed.
    static std::shared_ptr<pf::Touch> getTouch(const pf::TouchSet& touches);

private:
    const void* m_delegate;
    Selector m_selector;
    pf::Point m_touchPos{0, 0};
};
