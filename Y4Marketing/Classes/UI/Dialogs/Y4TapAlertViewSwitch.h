#pragma once
// A switch that carries any object its owner wants to keep with it. Nothing in the app makes
// one. Owned by its superview; main thread only.
#include <any>

#include "Platform/UI/Switch.h"

class Y4TapAlertViewSwitch : public pf::Switch {
public:
    using pf::Switch::Switch;
    ~Y4TapAlertViewSwitch() override { m_tagObject.reset(); }

    const std::any& tagObject() const { return m_tagObject; }
    void setTagObject(std::any o) { m_tagObject = std::move(o); }

private:
    std::any m_tagObject;
};
