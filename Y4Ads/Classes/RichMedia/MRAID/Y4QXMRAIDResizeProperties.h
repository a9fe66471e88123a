#pragma once
// The ad's resize settings as the page last set them, with the close-position texts turned into
// numbers. Owned by its MRAID view; main thread.
#include <string>

class Y4QXMRAIDResizeProperties {
public:
    enum CustomClosePosition {
        kTopLeft = 0,
        kTopCenter = 1,
        kTopRight = 2,
        kCenter = 3,
        kBottomLeft = 4,
        kBottomCenter = 5,
        kBottomRight = 6
    };

    // The index among the seven position texts; any other text gives top-right.
    static int MRAIDCustomClosePositionFromString(const std::string& text);

    bool allowOffscreen() const { return m_allowOffscreen; }
    void setAllowOffscreen(bool v) { m_allowOffscreen = v; }
    int width() const { return m_width; }
    void setWidth(int v) { m_width = v; }
    int height() const { return m_height; }
    void setHeight(int v) { m_height = v; }
    int offsetX() const { return m_offsetX; }
    void setOffsetX(int v) { m_offsetX = v; }
    int offsetY() const { return m_offsetY; }
    void setOffsetY(int v) { m_offsetY = v; }
    int customClosePosition() const { return m_customClosePosition; }
    void setCustomClosePosition(int v) { m_customClosePosition = v; }

private:
    bool m_allowOffscreen = true;
    int m_width = 0;
    int m_height = 0;
    int m_offsetX = 0;
    int m_offsetY = 0;
    int m_customClosePosition = kTopRight;
};
