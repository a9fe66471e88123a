/*
 * Keeps the button in step with the handler the interaction recommends for the current news
 * context. Creation through the factory, the button-ready notification and the closing of this
 * interaction's news all lead into update(), which compares the answer with the handler it holds
 * and then clears the button, leaves the picture or puts up a new one. A new picture goes through
 * show(), which styles the button before posting the icon-changed notification; clear() posts
 * nothing.
 */
#include "Y4Marketing/Classes/Promo/News/Y4PromoGridButtonController.h"

#include "Platform/Core/Device.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsInteraction.h"
#include "Y4Marketing/Classes/Promo/News/Y4NativePromoManager.h"

std::shared_ptr<Y4PromoGridButtonController>
Y4PromoGridButtonController::initWithImageViewAndInteraction(std::shared_ptr<pf::Button> button,
                                                             std::shared_ptr<Y4ManualNewsInteraction> interaction) {
    auto controller = std::make_shared<Y4PromoGridButtonController>(std::move(button), std::move(interaction));
    // The constructor only loads the default image and subscribes, so without this call the button
    // would stay as it was until the first notification.
    controller->update();
    return controller;
}

Y4PromoGridButtonController::Y4PromoGridButtonController(std::shared_ptr<pf::Button> button,
                                                         std::shared_ptr<Y4ManualNewsInteraction> interaction)
    : m_gridImageView(std::move(button)), m_newsInteraction(std::move(interaction)) {
    m_defaultImage = pf::Image::named(pf::Device::isPad() ? "Y4Resources.bundle/images/PROMO/default_grid_button_ipad"
                                                          : "Y4Resources.bundle/images/PROMO/default_grid_button");
    auto& center = pf::NotificationCenter::defaultCenter();
    m_observers += center.observe("manualNewsButtonReady", nullptr, [this](const pf::Notification&) { update(); });
    m_observers += center.observe(Y4NativePromoManager::kClosedNotification, nullptr,
                                  [this](const pf::Notification& n) { newsClosed(n); });
}

void Y4PromoGridButtonController::newsClosed(const pf::Notification& n) {
    // Compared by identity, so the closing of news that belongs to another interaction changes
    // nothing here.
    if (m_newsInteraction && n.object == m_newsInteraction.get())
        update();
}

void Y4PromoGridButtonController::update() {
    if (!m_newsInteraction)
        return;
    const auto context = m_newsInteraction->newsManager()->currentNewsContext();
    const auto candidate = context ? m_newsInteraction->getRecommendedUpcomingButtonHandler(context) : nullptr;
    // Two nulls are equal as well, so a repeated answer of no candidate does not clear the button
    // again.
    if (candidate == m_currentButtonHandler)
        return;
    m_currentButtonHandler = candidate;
    if (!candidate) {
        clear();
        return;
    }
    const auto bytes = candidate->buttonImageData();
    // Another handler with the same image data keeps the current picture without decoding or
    // notification. Missing data must not match here, or the default image below would not be
    // reached.
    if (bytes && bytes == m_currentButtonImage)
        return;
    m_currentButtonImage = bytes;
    if (bytes) {
        m_gridImage = pf::Image::fromData(*bytes);
        if (m_gridImage) {
            // show() has to run before isShown(), because styling is what unhides the button;
            // asked earlier, a button hidden by clear() would not count as shown.
            show(m_gridImage);
            if (isShown())
                m_newsInteraction->buttonShown(candidate);
            return;
        }
        // The data was there but did not decode: that is reported, and the default image takes its
        // place.
        m_newsInteraction->buttonTextureLoadFailed(context, candidate);
    }
    show(m_defaultImage);
}

void Y4PromoGridButtonController::show(const std::shared_ptr<pf::Image>& image) {
    setGridButtonStyleAndImage(m_gridImageView, image);
    pf::NotificationCenter::defaultCenter().post(Y4NativePromoManager::kGridButtonIconChanged);
}

void Y4PromoGridButtonController::clear() {
    if (m_gridImageView) {
        m_gridImageView->setHidden(true);
        m_gridImageView->setImage(nullptr);
        m_gridImageView->setBackgroundImage(nullptr);
    }
    m_gridImage.reset();
    // Forgetting the data matters: otherwise a later handler with the same bytes would stop at the
    // comparison in update() and the button would stay hidden.
    m_currentButtonImage.reset();
    m_currentButtonHandler.reset();
}

bool Y4PromoGridButtonController::isShown() const {
    return m_gridImageView && !m_gridImageView->isHidden() && m_gridImageView->superview();
}

void Y4PromoGridButtonController::setGridButtonStyleAndImage(const std::shared_ptr<pf::Button>& button,
                                                             const std::shared_ptr<pf::Image>& image) {
    if (!button)
        return;
    const double side = pf::Device::isPad() ? 120 : 60;
    // Only the size is forced and the origin stays: on a phone, 100 x 40 at (10, 20) becomes 60 x
    // 60 at (10, 20).
    const pf::Rect f = button->frame();
    if (f.size.width != side || f.size.height != side)
        button->setFrame(pf::Rect(f.origin, {side, side}));
    button->imageView()->setContentMode(pf::ContentMode::ScaleAspectFit);
    button->setClipsToBounds(true);
    button->setTitle(std::string());
    button->setBackgroundImage(image);
    button->setImage(nullptr);
    button->setExclusiveTouch(true);
    button->setHidden(!image);
}
