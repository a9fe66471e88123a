/*
 * Lays out what the sharing pages have in common: a centred background panel with a close button
 * on its top right corner, and the device questions and image names the pages use for their own
 * layout. Pages call loadViewWithFrame first and then place their parts relative to the panel's
 * frame. A press on the close button goes through the virtual onClosePress, so a page can do work
 * of its own before the cancel action fires.
 */
#include "Classes/Sharing/Views/Y4SharingCommonView.h"
#include <algorithm>

#include <cmath>

#include "Classes/Sharing/States/Y4UiStateManager.h"
#include "Platform/Core/Device.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/ResizableImageView.h"
#include "Platform/UI/Screen.h"
#include "Y4Marketing/Classes/UI/Y4CatUtils.h"

bool Y4SharingCommonView::isPad() {
    return pf::Device::isPad();
}

bool Y4SharingCommonView::isTallPhone() {
    const pf::Size s = pf::Screen::main().bounds().size;
    // Taking the longer side makes the answer the same in both orientations.
    return !isPad() && std::max(s.width, s.height) == 568;
}

namespace {
bool s_sharingCommonViewLandscapeForTests = false;
}

bool Y4SharingCommonView::isLandscape() {
    return !isPad() &&
           (s_sharingCommonViewLandscapeForTests || Y4CatUtils::realScreenWidth() > Y4CatUtils::realScreenHeight());
}

void Y4SharingCommonView::setLandscapeForTests(bool landscape) {
    s_sharingCommonViewLandscapeForTests = landscape;
}

std::string Y4SharingCommonView::deviceImageName(const std::string& phoneName) {
    if (!isPad())
        return phoneName;
    // The name must contain a dot: without one rfind gives npos and the second substr throws
    // std::out_of_range.
    const auto dot = phoneName.rfind('.');
    return phoneName.substr(0, dot) + "_ipad" + phoneName.substr(dot);
}

void Y4SharingCommonView::restartIdleTimer() {
    pf::Application::shared().setIdleTimerDisabled(true);
    pf::Application::shared().setIdleTimerDisabled(false);
}

pf::Rect Y4SharingCommonView::whole(const pf::Rect& r) {
    return {std::floor(r.x()), std::floor(r.y()), std::floor(r.width()), std::floor(r.height())};
}

void Y4SharingCommonView::loadViewWithFrame(const pf::Rect& frame) {
    setFrame(frame);
    setBackgroundColor(pf::Color::clear());
    auto panel = pf::Image::named(isPad() ? "share_content_background_ipad.png" : "general_about_background.jpg");
    const pf::Size size = panel ? panel->size() : pf::Size{frame.width() * 0.8, frame.height() * 0.8};
    if (isPad() || !panel) {
        m_backgroundView = pf::View::make<pf::ImageView>(pf::Rect{0, 0, size.width, size.height});
    } else {
        // Stretched on a tall phone with its borders kept: only the middle point grows.
        auto stretchable = pf::View::make<pf::ResizableImageView>(pf::Rect{0, 0, size.width, size.height});
        stretchable->setCapInsets({size.height / 2 - 1, size.width / 2 - 1, size.height / 2 - 1, size.width / 2 - 1});
        m_backgroundView = stretchable;
    }
    m_backgroundView->setImage(panel);
    if (isTallPhone())
        m_backgroundView->setFrame({0, 0, frame.width(), frame.height()});
    // Centred only after the frame is final, because the close button below is placed from this
    // frame.
    m_backgroundView->setCenter({std::floor(frame.width() / 2), std::floor(frame.height() / 2)});
    addSubview(m_backgroundView);

    auto closeImage = pf::Image::named(isPad() ? "ButtonCloseIpad.png" : "ButtonClose.png");
    const pf::Size c = closeImage ? closeImage->size() : pf::Size{44, 44};
    const double m = isPad() ? 10 : 0;
    const pf::Rect b = m_backgroundView->frame();
    // On the pad the button hangs 10 points over the panel's right and top edges; on phones it
    // sits flush in the corner.
    m_closeButton = pf::View::make<pf::Button>(whole({b.x() + b.width() - c.width + m, b.y() - m, c.width, c.height}));
    m_closeButton->setBackgroundImage(closeImage);
    // The same image when disabled, so the button does not change its look while a page blocks
    // presses.
    m_closeButton->setBackgroundImage(closeImage, pf::ControlState::Disabled);
    m_closeButton->setExclusiveTouch(true);
    m_closeAction = m_closeButton->addAction(pf::ControlEvent::TouchUpInside, [this] { onClosePress(); });
    addSubview(m_closeButton);
}

void Y4SharingCommonView::onClosePress() {
    if (auto* manager = stateManager())
        manager->fireAction(3);
}
