/*
 * Shows the local hour and minute of a date, with a plus and a minus button for each. A button
 * press goes through stepHour() or stepMinute() to step(), which shifts m_date, rewrites the
 * labels and sends ValueChanged. setDate() rewrites the labels too but sends nothing, so a caller
 * setting the date does not trigger its own action.
 */
#include "Platform/UI/DatePicker.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "Platform/Graphics/Font.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"

namespace pf {

namespace {
std::tm localOf(const Date& date) {
    // Floored because a plain cast rounds toward zero: half a second before 1970 must become -1,
    // not 0, or it would land in the next day.
    const std::time_t t = static_cast<std::time_t>(std::floor(date.timeIntervalSince1970()));
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

std::shared_ptr<Label> bigLabel() {
    auto label = View::make<Label>();
    label->setFont(Font::boldSystemFont(40));
    label->setTextAlignment(TextAlignment::Center);
    label->setBackgroundColor(Color::clear());
    return label;
}

std::shared_ptr<Button> stepButton(const char* title) {
    auto button = Button::custom();
    button->setTitle(std::string(title));
    button->setTitleColor(Color::rgb(20, 110, 230));
    button->titleLabel()->setFont(Font::boldSystemFont(28));
    return button;
}
} // namespace

DatePicker::DatePicker(const Rect& frame) : Control(frame), m_date(Date::now()) {
    setBackgroundColor(Color::white());
    m_hourLabel = bigLabel();
    m_minuteLabel = bigLabel();
    m_colon = bigLabel();
    m_colon->setText(":");
    m_hourUp = stepButton("+");
    m_hourDown = stepButton("-");
    m_minuteUp = stepButton("+");
    m_minuteDown = stepButton("-");
    // The lambdas hold a bare this, as a shared_ptr would form a cycle through the picker's own
    // buttons. Keeping the subscriptions in m_actions ties the registrations to the picker.
    m_actions += m_hourUp->addAction(ControlEvent::TouchUpInside, [this] { stepHour(1); });
    m_actions += m_hourDown->addAction(ControlEvent::TouchUpInside, [this] { stepHour(-1); });
    m_actions += m_minuteUp->addAction(ControlEvent::TouchUpInside, [this] { stepMinute(1); });
    m_actions += m_minuteDown->addAction(ControlEvent::TouchUpInside, [this] { stepMinute(-1); });
    for (const auto& v : std::initializer_list<std::shared_ptr<View>>{m_hourLabel, m_minuteLabel, m_colon, m_hourUp,
                                                                      m_hourDown, m_minuteUp, m_minuteDown})
        addSubview(v);
    // Needs the labels made above, since it writes straight into them.
    refresh();
    setNeedsLayout();
}

void DatePicker::setDate(const Date& date) {
    m_date = date;
    refresh();
}

int DatePicker::hour() const {
    return localOf(m_date).tm_hour;
}

int DatePicker::minute() const {
    return localOf(m_date).tm_min;
}

void DatePicker::step(int seconds) {
    // Within the same day: 23:59 steps up to 00:59 of that day, not of the next.
    const int now = hour() * 3600 + minute() * 60;
    // The remainder of a negative number is negative in C++, hence the added day. From 00:30 an
    // hour down gives 1800 - 3600 = -1800, which becomes 84600, or 23:30. Minutes carry into
    // hours: 10:59 steps up to 11:00.
    const int next = ((now + seconds) % 86400 + 86400) % 86400;
    // Adding the difference instead of building a new date keeps the seconds that now leaves out.
    m_date = Date{m_date.secondsSinceReference + (next - now)};
    refresh();
    sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void DatePicker::stepHour(int by) {
    step(by * 3600);
}

void DatePicker::stepMinute(int by) {
    step(by * 60);
}

void DatePicker::refresh() {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", hour());
    m_hourLabel->setText(text);
    std::snprintf(text, sizeof text, "%02d", minute());
    m_minuteLabel->setText(text);
}

void DatePicker::layoutSubviews() {
    Control::layoutSubviews();
    const Rect b = bounds();
    const double column = 90, gap = 30, row = 56;
    // The block is 210 wide and 168 high. In bounds of 320 x 216, left is 55 and top is 24, so the
    // hours start at 55, the colon at 145 and the minutes at 175. Narrower bounds make left
    // negative and the block overhangs both sides.
    const double left = std::floor((b.width() - 2 * column - gap) / 2);
    const double top = std::floor((b.height() - 3 * row) / 2);
    const double xs[2] = {left, left + column + gap};
    const std::shared_ptr<Button> ups[2] = {m_hourUp, m_minuteUp}, downs[2] = {m_hourDown, m_minuteDown};
    const std::shared_ptr<Label> values[2] = {m_hourLabel, m_minuteLabel};
    for (int i = 0; i < 2; ++i) {
        ups[i]->setFrame(Rect(xs[i], top, column, row));
        values[i]->setFrame(Rect(xs[i], top + row, column, row));
        downs[i]->setFrame(Rect(xs[i], top + 2 * row, column, row));
    }
    m_colon->setFrame(Rect(left + column, top + row, gap, row));
}

} // namespace pf
