/*
 * Declares views that share one way of being driven: the owner calls setProgress with a fraction
 * from 0 to 1, and the character views override it to redraw their figure. The bar panel is not
 * one of that common type; the character view holds it and forwards progress to it. Constructors
 * are protected, so the views are made through pf::View::make.
 */
#pragma once
// The first-start screen's progress views: the common progress-view type, the full-screen
// character view (background, the figure filling up from the bottom, the bar panel), the panel with
// the image-masked bar and its two text lines, and a single-figure variant. Owned by their
// superviews; main thread only.
#include <memory>

#include "Platform/UI/View.h"

namespace pf {
class Image;
class ImageView;
class Label;
} // namespace pf
class Y4ProgressBar;

class Y4StartupProgressView : public pf::View {
public:
    // Does nothing by default, so a subclass that shows no progress can leave it out.
    virtual void setProgress(float /*progress*/) {}

protected:
    // Lets pf::View::make reach the protected constructor; the other views here need the same
    // line.
    friend class pf::View;
    explicit Y4StartupProgressView(const pf::Rect& frame) : pf::View(frame) {}
};

class Y4StartupProgressBarView : public pf::View {
public:
    void setProgress(float progress);
    const std::shared_ptr<Y4ProgressBar>& progressBar() const { return m_progressBar; }
    // Only changes which bar later setProgress calls reach; the view hierarchy isn't touched, so
    // the caller has to add the new bar and remove the old one.
    void setProgressBar(std::shared_ptr<Y4ProgressBar> bar) { m_progressBar = std::move(bar); }
    const std::shared_ptr<pf::Label>& firstLine() const { return m_firstLine; }
    const std::shared_ptr<pf::Label>& secondLine() const { return m_secondLine; }

private:
    std::shared_ptr<Y4ProgressBar> m_progressBar;
    std::shared_ptr<pf::Label> m_firstLine;
    std::shared_ptr<pf::Label> m_secondLine;

protected:
    friend class pf::View;
    explicit Y4StartupProgressBarView(const pf::Rect& frame);
};

class Y4StartupCharacterBarView : public Y4StartupProgressView {
public:
    void setProgress(float progress) override;
    const std::shared_ptr<Y4StartupProgressBarView>& progressView() const { return m_progressView; }
    // Swaps the target of forwarded progress only, without adding the new panel as a subview.
    void setProgressView(std::shared_ptr<Y4StartupProgressBarView> v) { m_progressView = std::move(v); }
    float lastProgress() const { return m_lastProgress; }
    const std::shared_ptr<pf::ImageView>& filledFigureView() const { return m_imgView; }
    const std::shared_ptr<pf::ImageView>& emptyFigureView() const { return m_imgHeardBackView; }

private:
    std::shared_ptr<pf::ImageView> m_imgBackgroundView;
    std::shared_ptr<pf::ImageView> m_imgHeardBackView;
    // Lies over the empty figure and shows the part cut from m_img for the last drawn progress.
    std::shared_ptr<pf::ImageView> m_imgView;
    std::shared_ptr<pf::Image> m_img;
    // Last accepted progress; 0 means none above 0 yet, which lets the next value through whatever
    // its step.
    float m_lastProgress = 0;
    std::shared_ptr<Y4StartupProgressBarView> m_progressView;

protected:
    friend class pf::View;
    explicit Y4StartupCharacterBarView(const pf::Rect& frame);
};

class Y4StartupCharacterProgressView : public Y4StartupProgressView {
public:
    void setProgress(float progress) override;
    const std::shared_ptr<pf::ImageView>& imageView() const { return m_imgView; }

private:
    std::shared_ptr<pf::ImageView> m_imgView;
    // The uncut figure, kept because every step is cut afresh from it.
    std::shared_ptr<pf::Image> m_img;
    float m_lastProgress = 0;

protected:
    friend class pf::View;
    explicit Y4StartupCharacterProgressView(const pf::Rect& frame);
};
