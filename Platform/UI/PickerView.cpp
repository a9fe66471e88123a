/*
 * Builds a grid of row buttons from the data source and keeps one selected row index per
 * component. A reload throws the old buttons away, asks for counts and titles, and rebuilds m_rows
 * and m_selected to the same length, which the marking code relies on when it indexes both. Taps
 * and calls from code end in the same selection step, but only the tap path goes on to the
 * delegate. Counts and titles are read during a reload only, so a changed source shows after
 * reloadAllComponents.
 */
#include "Platform/UI/PickerView.h"

#include <algorithm>

#include "Platform/Graphics/Font.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"

namespace pf {

double PickerViewDelegate::pickerViewWidthForComponent(PickerView& picker, int /*component*/) {
    return picker.bounds().width();
}

PickerView::PickerView(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::white());
}

void PickerView::setShowsSelectionIndicator(bool shows) {
    m_showsSelectionIndicator = shows;
    refreshMarks();
}

void PickerView::reloadAllComponents() {
    // Clearing m_rows alone would leave the old buttons among the subviews, so they are taken out
    // first.
    for (auto& column : m_rows)
        for (auto& row : column)
            row->removeFromSuperview();
    m_rows.clear();
    m_rowActions.cancelAll();
    const int components = m_dataSource ? std::max(0, m_dataSource->numberOfComponentsInPickerView(*this)) : 0;
    m_rows.resize(static_cast<std::size_t>(components));
    // Selections of components that remain survive the reload; new components start at -1, nothing
    // selected.
    m_selected.resize(static_cast<std::size_t>(components), -1);
    for (int c = 0; c < components; ++c) {
        const int rows = std::max(0, m_dataSource->pickerViewNumberOfRowsInComponent(*this, c));
        for (int r = 0; r < rows; ++r) {
            auto button = Button::custom();
            auto attributed =
                m_delegate ? m_delegate->pickerViewAttributedTitleForRowForComponent(*this, r, c) : std::nullopt;
            if (attributed) {
                button->setTitle(attributed->text);
                button->setTitleColor(attributed->color);
            } else {
                button->setTitle(m_delegate ? m_delegate->pickerViewTitleForRowForComponent(*this, r, c)
                                            : std::string());
                button->setTitleColor(Color::rgb(40, 40, 40));
            }
            button->titleLabel()->setFont(Font::systemFont(22));
            m_rowActions += button->addAction(ControlEvent::TouchUpInside, [this, r, c] { tapRowInComponent(r, c); });
            addSubview(button);
            m_rows[static_cast<std::size_t>(c)].push_back(button);
        }
        // Keeps a surviving selection inside the new row count: row 5 of a list cut to 3 rows
        // becomes 2, and an empty list gives -1.
        if (m_selected[static_cast<std::size_t>(c)] >= rows)
            m_selected[static_cast<std::size_t>(c)] = rows - 1;
    }
    refreshMarks();
    setNeedsLayout();
}

// An unknown component counts as having 0 rows, so the row checks in the other methods reject a
// bad component too.
int PickerView::numberOfRowsInComponent(int component) const {
    return component >= 0 && component < int(m_rows.size()) ? int(m_rows[static_cast<std::size_t>(component)].size())
                                                            : 0;
}

int PickerView::selectedRowInComponent(int component) const {
    return component >= 0 && component < int(m_selected.size()) ? m_selected[static_cast<std::size_t>(component)] : -1;
}

void PickerView::selectRowInComponentAnimated(int row, int component, bool /*animated*/) {
    if (row < 0 || row >= numberOfRowsInComponent(component))
        return;
    m_selected[static_cast<std::size_t>(component)] = row;
    refreshMarks();
}

void PickerView::tapRowInComponent(int row, int component) {
    if (row < 0 || row >= numberOfRowsInComponent(component))
        return;
    // The selection is stored before the delegate is told, so a delegate that reads it back gets
    // the new row.
    selectRowInComponentAnimated(row, component, true);
    if (m_delegate)
        m_delegate->pickerViewDidSelectRowInComponent(*this, row, component);
}

std::string PickerView::titleForRowInComponent(int row, int component) const {
    if (row < 0 || row >= numberOfRowsInComponent(component))
        return {};
    return m_rows[static_cast<std::size_t>(component)][static_cast<std::size_t>(row)]
        ->titleForState(ControlState::Normal)
        .value_or("");
}

std::optional<Color> PickerView::titleColorForRowInComponent(int row, int component) const {
    if (row < 0 || row >= numberOfRowsInComponent(component))
        return std::nullopt;
    return m_rows[static_cast<std::size_t>(component)][static_cast<std::size_t>(row)]->titleColorForState(
        ControlState::Normal);
}

// Sets background and font on every row, so the previously selected one loses its marks. The bold
// font shows the selection even with the indicator off.
void PickerView::refreshMarks() {
    for (std::size_t c = 0; c < m_rows.size(); ++c)
        for (std::size_t r = 0; r < m_rows[c].size(); ++r) {
            const bool selected = int(r) == m_selected[c];
            m_rows[c][r]->setBackgroundColor(selected && m_showsSelectionIndicator ? Color::rgb(214, 228, 250)
                                                                                   : Color::clear());
            m_rows[c][r]->titleLabel()->setFont(selected ? Font::boldSystemFont(22) : Font::systemFont(22));
        }
}

void PickerView::layoutSubviews() {
    View::layoutSubviews();
    double x = 0;
    for (std::size_t c = 0; c < m_rows.size(); ++c) {
        // Without a delegate the width is shared equally: two components in a 320 wide picker get
        // 160 each, and row 2 of the second sits at (160, 88).
        const double w = m_delegate ? m_delegate->pickerViewWidthForComponent(*this, int(c))
                                    : bounds().width() / double(m_rows.size());
        for (std::size_t r = 0; r < m_rows[c].size(); ++r)
            m_rows[c][r]->setFrame(Rect(x, double(r) * kRowHeight, w, kRowHeight));
        x += w;
    }
}

} // namespace pf
