#pragma once
// The ad's orientation settings as the page last set them; the expanded screen reads them. Shared
// between the MRAID view and its expanded screen; main thread.
#include <string>

class Y4QXMRAIDOrientationProperties {
public:
    enum ForceOrientation { kPortrait = 0, kLandscape = 1, kNone = 2 };

    // The index among "portrait", "landscape", "none" (exact letter case); any other text gives none.
    static int MRAIDForceOrientationFromString(const std::string& text);

    bool allowOrientationChange() const { return m_allowOrientationChange; }
    void setAllowOrientationChange(bool v) { m_allowOrientationChange = v; }
    int forceOrientation() const { return m_forceOrientation; }
    void setForceOrientation(int v) { m_forceOrientation = v; }

private:
    bool m_allowOrientationChange = true;
    int m_forceOrientation = kNone;
};
