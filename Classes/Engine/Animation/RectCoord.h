#pragma once
// One line of a prop's coordinates file ("coords.csv" / "coordsIpad.csv"): where a prop's view
// stands for one frame, at what size and depth, or the mark that the frame uses the prop's default
// placement. A value type; made by the coordinates readers (SubAnimFrameCoords) on the main thread.
#include <string>

#include "Platform/Graphics/Geometry.h"

class RectCoord {
public:
    RectCoord() = default;
    // Parses "x,y,w,h", "x,y,w,h,z" or "def". Any other line gives a zero rectangle without the
    // default mark (isWellFormed() then answers false). y is shifted for the current screen.
    explicit RectCoord(const std::string& line);
    static RectCoord initWithString(const std::string& line) { return RectCoord(line); }

    pf::Rect getRect() const { return pf::Rect(m_x, m_y, m_width, m_height); }
    pf::Rect getRect4Rec() const { return getRect(); }
    pf::Rect getRect4Preview() const { return getRect(); }
    // The rectangle scaled for a 568-point phone screen; the plain rectangle elsewhere.
    pf::Rect getUpscaledRect() const;

    float x() const { return m_x; }
    void setX(float v) { m_x = v; }
    float y() const { return m_y; }
    void setY(float v) { m_y = v; }
    float width() const { return m_width; }
    void setWidth(float v) { m_width = v; }
    float height() const { return m_height; }
    void setHeight(float v) { m_height = v; }
    int zIndex() const { return m_zIndex; }
    void setZIndex(int v) { m_zIndex = v; }
    bool useDefault() const { return m_useDefault; }
    void setUseDefault(bool v) { m_useDefault = v; }
    // False when the line was neither four or five fields nor "def".
    bool isWellFormed() const { return m_wellFormed; }

    // Number reading of the coordinates format: leading white space skipped, the longest decimal
    // number prefix read, 0 when there is none.
    static float readFloat(const std::string& field);
    static int readInt(const std::string& field);
    // The vertical shift applied to y on the current device.
    static float screenYShift();

private:
    float m_x = 0, m_y = 0, m_width = 0, m_height = 0;
    int m_zIndex = 0;
    bool m_useDefault = false;
    bool m_wellFormed = true;
};
