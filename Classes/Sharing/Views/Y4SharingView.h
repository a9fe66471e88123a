#pragma once
// What the sharing screen asks of each of its pages: build for a frame, hear of appearing and
// disappearing, fire actions through the state manager, and show a flow. Main thread.
#include <memory>

#include "Platform/Graphics/Geometry.h"

namespace pf {
class View;
}
class Y4SharingFlow;
class Y4UiStateManager;

class Y4SharingView {
public:
    virtual ~Y4SharingView() = default;
    virtual void loadViewWithFrame(const pf::Rect& frame) = 0;
    virtual void viewWillAppear() {}
    virtual void viewDidAppear() {}
    virtual void viewWillDisappear() {}
    virtual void viewDidDisappear() {}
    virtual void setStateManager(Y4UiStateManager* manager) { m_stateManager = manager; }
    Y4UiStateManager* stateManager() const { return m_stateManager; }
    virtual void updateView(const std::shared_ptr<Y4SharingFlow>& /*flow*/) {}
    // The page as a view of the screen's tree.
    virtual std::shared_ptr<pf::View> sharingViewAsView() = 0;

private:
    Y4UiStateManager* m_stateManager = nullptr;
};
