/*
 * Text and editing area use the same inset, so the text keeps its place when editing begins;
 * bounds narrower than 16 points give a negative width.
 */
#include "Y4Marketing/Classes/UI/Widgets/Y4TextField.h"

Y4TextField::Y4TextField(const pf::Rect& frame) : pf::TextField(frame) {
    setContentVerticalAlignment(pf::ContentVerticalAlignment::Center);
}

pf::Rect Y4TextField::textRectForBounds(const pf::Rect& b) const {
    return {kMargin, 0, b.width() - 2 * kMargin, b.height()};
}

pf::Rect Y4TextField::editingRectForBounds(const pf::Rect& b) const {
    return {kMargin, 0, b.width() - 2 * kMargin, b.height()};
}
