#pragma once
// A time-of-day picker: the hour and the minute side by side, each with a step up above and a step
// down below (the desktop's stand-in for the wheels). The picked time is a date: the day of the
// date it was given, at the picked hour and minute in the local time zone. Changes by the user send
// ValueChanged. Shared object; main thread only.
#include <memory>

#include "Platform/Core/Date.h"
#include "Platform/Core/Subscription.h"
#include "Platform/UI/Control.h"

namespace pf {

class Button;
class Label;

class DatePicker : public Control {
protected:
    friend class View;
    explicit DatePicker(const Rect& frame);

public:
    Date date() const { return m_date; }
    void setDate(const Date& date);
    // The local hour (0-23) and minute shown.
    int hour() const;
    int minute() const;
    // As the user's steps do (wrapping within the day), with ValueChanged.
    void stepHour(int by);
    void stepMinute(int by);

    void layoutSubviews() override;
    const std::shared_ptr<Button>& hourUpButton() const { return m_hourUp; }
    const std::shared_ptr<Button>& hourDownButton() const { return m_hourDown; }
    const std::shared_ptr<Button>& minuteUpButton() const { return m_minuteUp; }
    const std::shared_ptr<Button>& minuteDownButton() const { return m_minuteDown; }

private:
    void refresh();
    void step(int seconds);

    Date m_date;
    std::shared_ptr<Label> m_hourLabel, m_minuteLabel, m_colon;
    std::shared_ptr<Button> m_hourUp, m_hourDown, m_minuteUp, m_minuteDown;
    // A button a touch still holds may outlive the picker.
    Subscriptions m_actions;
    bool m_built = false;
};

} // namespace pf
