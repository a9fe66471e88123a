#pragma once
// One app of the classic wall's installed-apps strip: the app's icon with its short name wrapped under
// it. The strip creates it, gives it the offer and takes its taps. Main thread.
#include <memory>
#include <optional>
#include <string>

#include "Platform/UI/Button.h"

namespace pf {
class Image;
class Label;
} // namespace pf
struct PlumoAppOffer;

class PlumoGameWallInstalledButton : public pf::Button {
public:
    // Icon side: 56 on a phone, 224 on a tablet; the button is 1.8 icons high.
    static double iconSide();

    // With an image the icon shows it, otherwise it loads the URL.
    static std::shared_ptr<PlumoGameWallInstalledButton>
    initWithImageAndImageUrlAndTitleAndId(const std::shared_ptr<pf::Image>& image,
                                          const std::optional<std::string>& imageUrl, const std::string& title,
                                          const std::string& gameId);

    const std::string& gameId() const { return m_gameId; }
    const std::shared_ptr<PlumoAppOffer>& offer() const { return m_offer; }
    void setOffer(std::shared_ptr<PlumoAppOffer> offer) { m_offer = std::move(offer); }
    std::shared_ptr<pf::View> icon() const { return m_icon; }
    std::shared_ptr<pf::Label> title() const { return m_title; }

protected:
    PlumoGameWallInstalledButton(const std::shared_ptr<pf::Image>& image, const std::optional<std::string>& imageUrl,
                                 const std::string& title, std::string gameId);
    friend class pf::View;

private:
    void build(const std::shared_ptr<pf::Image>& image, const std::optional<std::string>& imageUrl,
               const std::string& title);

    std::string m_gameId;
    std::shared_ptr<PlumoAppOffer> m_offer;
    std::shared_ptr<pf::View> m_icon;
    std::shared_ptr<pf::Label> m_title;
};
