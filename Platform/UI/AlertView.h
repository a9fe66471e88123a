#pragma once
// A system alert: a title, a message and buttons over the app, answered once by the button the user
// chooses (dismissWithClickedButtonIndex), which tells the delegate and takes the alert away. Shown
// alerts are kept in a process-wide list, newest last, for a backend to present and for scripted runs
// and tests to answer. Alerts are shared objects; the list holds each while it is shown. Main thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pf {

class AlertView;

// Told of the chosen button; not owned by the alert.
class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void alertViewDidDismissWithButtonIndex(AlertView& /*alert*/, int /*buttonIndex*/) {}
};

class AlertView : public std::enable_shared_from_this<AlertView> {
public:
    static std::shared_ptr<AlertView> make(std::string title, std::string message,
                                           std::weak_ptr<AlertViewDelegate> delegate,
                                           std::vector<std::string> buttonTitles);

    const std::string& title() const { return m_title; }
    const std::string& message() const { return m_message; }
    const std::vector<std::string>& buttonTitles() const { return m_buttons; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    std::shared_ptr<AlertViewDelegate> delegate() const { return m_delegate.lock(); }

    void show();
    bool isVisible() const { return m_visible; }
    // Takes the alert away and tells the delegate; nothing for an alert that is not shown or an index
    // without a button.
    void dismissWithClickedButtonIndex(int buttonIndex, bool animated);

    static std::vector<std::shared_ptr<AlertView>> visibleAlerts();
    static void resetForTests();

    // What draws alerts on a screen (the program installs one; tests answer the list directly):
    // told when an alert shows and when it goes.
    struct Presenter {
        std::function<void(const std::shared_ptr<AlertView>&)> present;
        std::function<void(const AlertView&)> dismiss;
    };
    static void setPresenter(Presenter presenter);

private:
    AlertView() = default;
    std::string m_title;
    std::string m_message;
    std::weak_ptr<AlertViewDelegate> m_delegate;
    std::vector<std::string> m_buttons;
    int m_tag = 0;
    bool m_visible = false;
};

} // namespace pf
