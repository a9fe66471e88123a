#pragma once
// A push button of the custom kind: per-state title, title colour, title shadow colour, image and
// background image (stretched between cap insets when given), a title label and an image view
// laid out in the content rectangle with edge insets. A state without its own value uses the
// normal state's. A highlighted button without a highlighted background darkens its background;
// a disabled one without a disabled background fades it. Owned by its superview; main thread.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Graphics/Geometry.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Control.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"

namespace pf {

class Button : public Control {
protected:
    friend class View;
    Button();
    explicit Button(const Rect& frame);

public:
    // A custom-type button at the empty rectangle (the platform's buttonWithType: custom).
    static std::shared_ptr<Button> custom(const Rect& frame = {});

    void setTitle(const std::optional<std::string>& title, unsigned state = ControlState::Normal);
    std::optional<std::string> titleForState(unsigned state) const;
    void setTitleColor(std::optional<Color> c, unsigned state = ControlState::Normal);
    std::optional<Color> titleColorForState(unsigned state) const;
    void setTitleShadowColor(std::optional<Color> c, unsigned state = ControlState::Normal);
    std::optional<Color> titleShadowColorForState(unsigned state) const;
    void setImage(std::shared_ptr<Image> image, unsigned state = ControlState::Normal);
    std::shared_ptr<Image> imageForState(unsigned state) const;
    void setBackgroundImage(std::shared_ptr<Image> image, unsigned state = ControlState::Normal,
                            EdgeInsets capInsets = {});
    std::shared_ptr<Image> backgroundImageForState(unsigned state) const;

    // What the current state shows.
    std::optional<std::string> currentTitle() const { return titleForState(state()); }
    std::shared_ptr<Image> currentImage() const { return imageForState(state()); }
    std::shared_ptr<Image> currentBackgroundImage() const { return backgroundImageForState(state()); }

    // The label that shows the title (font, shadow offset, fitting are set on it).
    std::shared_ptr<Label> titleLabel();
    std::shared_ptr<ImageView> imageView();

    EdgeInsets contentEdgeInsets() const { return m_contentInsets; }
    void setContentEdgeInsets(EdgeInsets i);
    EdgeInsets titleEdgeInsets() const { return m_titleInsets; }
    void setTitleEdgeInsets(EdgeInsets i);
    EdgeInsets imageEdgeInsets() const { return m_imageInsets; }
    void setImageEdgeInsets(EdgeInsets i);

    void setEnabled(bool e) override;
    void setSelected(bool s) override;
    void setHighlighted(bool h) override;

    // Where the title and the image go for bounds (in bounds coordinates).
    Rect titleRectForContentRect(const Rect& contentRect) const;
    Rect imageRectForContentRect(const Rect& contentRect) const;
    Rect contentRectForBounds(const Rect& bounds) const;

    void layoutSubviews() override;
    void draw(Canvas& canvas, const Rect& rect) override;
    Size sizeThatFits(Size size) const override;

private:
    template <class T> static std::optional<T> lookup(const std::map<unsigned, T>& m, unsigned state);
    void updateContent();
    Size titleSize() const;

    std::map<unsigned, std::string> m_titles;
    std::map<unsigned, Color> m_titleColors;
    std::map<unsigned, Color> m_titleShadowColors;
    std::map<unsigned, std::shared_ptr<Image>> m_images;
    struct Background {
        std::shared_ptr<Image> image;
        EdgeInsets caps;
    };
    std::map<unsigned, Background> m_backgrounds;
    std::shared_ptr<Image> m_darkenedSource, m_darkened;
    std::shared_ptr<Label> m_titleLabel;
    std::shared_ptr<ImageView> m_imageView;
    EdgeInsets m_contentInsets, m_titleInsets, m_imageInsets;
};

} // namespace pf
