#pragma once
// The spinning "busy" wheel: twelve spokes, one bright spoke stepping round twelve times a second
// on the main run loop while animating; hidden while stopped unless asked otherwise. Owned by
// its superview; main thread only.
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/View.h"

namespace pf {

enum class ActivityIndicatorStyle { WhiteLarge, White, Gray };

class ActivityIndicatorView : public View {
public:
    static constexpr int kSpokes = 12;
    static constexpr double kStepInterval = 1.0 / 12;

protected:
    friend class View;
    explicit ActivityIndicatorView(ActivityIndicatorStyle style = ActivityIndicatorStyle::White);

public:
    ~ActivityIndicatorView() override;

    ActivityIndicatorStyle style() const { return m_style; }
    void setStyle(ActivityIndicatorStyle s);
    Color color() const { return m_color; }
    void setColor(Color c);
    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setHidesWhenStopped(bool h);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_timer != 0; }
    int step() const { return m_step; } // which spoke is brightest

    void draw(Canvas& canvas, const Rect& rect) override;
    Size sizeThatFits(Size) const override;

private:
    ActivityIndicatorStyle m_style;
    Color m_color;
    bool m_hidesWhenStopped = true;
    RunLoop::TimerId m_timer = 0;
    int m_step = 0;
};

} // namespace pf
