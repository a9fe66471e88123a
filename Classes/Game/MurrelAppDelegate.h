#pragma once
// The application delegate, the one of the process. For now only what other parts already reach:
// the delegate itself and child mode, which lives in the settings item "child_mode". The launch
// sequence and the rest come with the game app. Made on first use; main thread.
#include <memory>
#include <string>

class MurrelAppDelegate {
public:
    static std::shared_ptr<MurrelAppDelegate> getDelegate();

    MurrelAppDelegate();

    // The value of the child-mode setting (off when there is no such item).
    bool childMode() const;
    bool isChildModeActive() const { return childMode(); }
    // Writes and announces the setting only when the value differs.
    void setChildMode(bool on);
    // The current app id, empty in this app; the talk animation and the info screen pick their
    // variants by it.
    const std::string& currentAppID() const { return m_currentAppID; }

    // The app-wide orientation policy (orientations 1 to 4, mask bit n for orientation n): on a
    // tablet portrait and upside down (mask 6), elsewhere portrait only (mask 2).
    bool shouldAutorotateToInterfaceOrientation(int orientation) const;
    unsigned supportedInterfaceOrientations() const;

    // True while a social sign-on return is in progress; the microphone flow then ends at once.
    // Entry point: the sign-on handling of the game app sets it.
    bool dontShowMicFixItDialog() const { return m_dontShowMicFixItDialog; }
    void setDontShowMicFixItDialog(bool on) { m_dontShowMicFixItDialog = on; }

private:
    std::string m_currentAppID;
    bool m_dontShowMicFixItDialog = false;
};
