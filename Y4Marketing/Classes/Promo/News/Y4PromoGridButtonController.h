#pragma once
// Keeps one grid button showing the button image of the grid creative the native grid would open
// on: asks the manual news interaction which creative to show, decodes its prepared image, styles
// the button, falls back to the default image, reports the button impression and announces every
// change of the picture ("Y4GridButtonIconChanged"). Made by the native promo manager for a button
// and owned by the caller (the game screen); main thread.
#include <memory>

#include "Platform/Core/Subscription.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsButtonHandler.h"

class Y4ManualNewsInteraction;
namespace pf {
class Button;
class Image;
struct Notification;
} // namespace pf

class Y4PromoGridButtonController {
public:
    // Updates the button at once.
    static std::shared_ptr<Y4PromoGridButtonController>
    initWithImageViewAndInteraction(std::shared_ptr<pf::Button> button,
                                    std::shared_ptr<Y4ManualNewsInteraction> interaction);
    Y4PromoGridButtonController(std::shared_ptr<pf::Button> button,
                                std::shared_ptr<Y4ManualNewsInteraction> interaction);
    Y4PromoGridButtonController(const Y4PromoGridButtonController&) = delete;
    Y4PromoGridButtonController& operator=(const Y4PromoGridButtonController&) = delete;

    void update();
    void newsClosed(const pf::Notification& n);
    void show(const std::shared_ptr<pf::Image>& image);
    void clear();
    bool isShown() const;
    static void setGridButtonStyleAndImage(const std::shared_ptr<pf::Button>& button,
                                           const std::shared_ptr<pf::Image>& image);

    const std::shared_ptr<pf::Button>& button() const { return m_gridImageView; }
    const std::shared_ptr<pf::Image>& gridImage() const { return m_gridImage; }
    const std::shared_ptr<pf::Image>& defaultImage() const { return m_defaultImage; }
    const std::shared_ptr<Y4ManualNewsButtonHandler>& currentButtonHandler() const { return m_currentButtonHandler; }

private:
    std::shared_ptr<pf::Image> m_gridImage;
    std::shared_ptr<pf::Image> m_defaultImage;
    std::shared_ptr<pf::Button> m_gridImageView;
    std::shared_ptr<Y4ManualNewsInteraction> m_newsInteraction;
    std::shared_ptr<Y4ManualNewsButtonHandler> m_currentButtonHandler;
    Y4ManualNewsButtonHandler::DataPtr m_currentButtonImage;
    pf::Subscriptions m_observers;
};
