#pragma once
// Entry point only, until native promotion is built: the controller of the grid button while native
// promotion is on. It keeps the button it controls. Owned by the library core; main thread.
#include <memory>

namespace pf {
class Button;
}

class Y4PromoGridButtonController {
public:
    explicit Y4PromoGridButtonController(std::shared_ptr<pf::Button> button) : m_button(std::move(button)) {}
    const std::shared_ptr<pf::Button>& button() const { return m_button; }

private:
    std::shared_ptr<pf::Button> m_button;
};
