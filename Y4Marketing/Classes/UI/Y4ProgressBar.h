#pragma once
// A horizontal progress bar drawn from three bundle images: a frame image on top, a fill image
// (twice the mask's width: filled left half, empty right half) that slides in from the left as
// the progress grows, and a grey mask that gives the fill its shape. Five styles pick the images
// and the colours of an optional text line above the bar. Owned by its superview; main thread.
#include <memory>
#include <string>

#include "Platform/Graphics/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/View.h"

class Y4ProgressBar : public pf::View {
public:
    void setText(const std::string& text);
    float progress() const { return m_currentProgress; }
    // Values outside 0..1 are ignored.
    void setProgress(float p);

    // Where the mask is dark the image shows, where it is light it is hidden.
    static std::shared_ptr<pf::Image> maskImageWithMask(const std::shared_ptr<pf::Image>& image,
                                                        const std::shared_ptr<pf::Image>& mask);

    unsigned progressStyle() const { return m_progressStyle; }
    int labelHeight() const { return m_labelHeight; }
    std::shared_ptr<pf::Label> label() const { return m_label; }
    std::shared_ptr<pf::ImageView> layerBackground() const { return m_layerBackground; }
    std::shared_ptr<pf::ImageView> layerProgress() const { return m_layerProgress; }

protected:
    // initWithFrame:withStyle: (style 0 to 4; others show no images); made by View::make.
    Y4ProgressBar(const pf::Rect& frame, unsigned style);
    // initWithFrame: style 0.
    explicit Y4ProgressBar(const pf::Rect& frame) : Y4ProgressBar(frame, 0) {}
    friend class pf::View;

private:
    std::shared_ptr<pf::ImageView> m_layerBackground;
    std::shared_ptr<pf::ImageView> m_layerProgress;
    std::shared_ptr<pf::Image> m_barImage;
    std::shared_ptr<pf::Image> m_imgMask;
    bool m_isIpad = false;
    unsigned m_progressStyle = 0;
    std::shared_ptr<pf::Label> m_label;
    int m_labelHeight = 0;
    float m_currentProgress = 0;
};
