#pragma once
// A picker of one row per component from a list its source gives: the rows are listed top to
// bottom, the selected one marked (the desktop's stand-in for the wheel); a tap on a row selects it
// and tells the delegate. Source and delegate are not owned. Shared object; main thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Subscription.h"
#include "Platform/UI/View.h"

namespace pf {

class Button;
class PickerView;

class PickerViewDataSource {
public:
    virtual ~PickerViewDataSource() = default;
    virtual int numberOfComponentsInPickerView(PickerView& /*picker*/) { return 1; }
    virtual int pickerViewNumberOfRowsInComponent(PickerView& picker, int component) = 0;
};

// A row's title with its own colour.
struct PickerAttributedTitle {
    std::string text;
    Color color;
};

class PickerViewDelegate {
public:
    virtual ~PickerViewDelegate() = default;
    virtual std::string pickerViewTitleForRowForComponent(PickerView& /*picker*/, int /*row*/, int /*component*/) {
        return {};
    }
    // Answered, it is shown in place of the plain title.
    virtual std::optional<PickerAttributedTitle>
    pickerViewAttributedTitleForRowForComponent(PickerView& /*picker*/, int /*row*/, int /*component*/) {
        return std::nullopt;
    }
    virtual double pickerViewWidthForComponent(PickerView& picker, int component);
    virtual void pickerViewDidSelectRowInComponent(PickerView& /*picker*/, int /*row*/, int /*component*/) {}
};

class PickerView : public View {
public:
    static constexpr double kRowHeight = 44;

protected:
    friend class View;
    explicit PickerView(const Rect& frame);

public:
    void setDataSource(PickerViewDataSource* source) { m_dataSource = source; }
    void setDelegate(PickerViewDelegate* delegate) { m_delegate = delegate; }
    bool showsSelectionIndicator() const { return m_showsSelectionIndicator; }
    void setShowsSelectionIndicator(bool shows);

    void reloadAllComponents();
    int numberOfRowsInComponent(int component) const;
    // -1 when nothing is selected; selecting from code does not tell the delegate.
    int selectedRowInComponent(int component) const;
    void selectRowInComponentAnimated(int row, int component, bool animated);
    // What a tap on the row does: select it and tell the delegate.
    void tapRowInComponent(int row, int component);
    // The title shown on a row (for tests and scripts).
    std::string titleForRowInComponent(int row, int component) const;
    std::optional<Color> titleColorForRowInComponent(int row, int component) const;

    void layoutSubviews() override;

private:
    void refreshMarks();

    PickerViewDataSource* m_dataSource = nullptr;
    PickerViewDelegate* m_delegate = nullptr;
    bool m_showsSelectionIndicator = false;
    // Per component: the row buttons and the selection.
    std::vector<std::vector<std::shared_ptr<Button>>> m_rows;
    std::vector<int> m_selected;
    Subscriptions m_rowActions; // a row a touch still holds may outlive the picker
};

} // namespace pf
