#pragma once
// The age screen: asks once for the year of birth over another screen and records the answer for
// the whole app ("user_selected_age", "user_selected_birth_year", the ads' age gate, the grid's
// year parameter). Under 14, sharing keeps only the photo library: at the sharing screen (location
// 0) the panel turns into a notice with a "Photos" button; elsewhere it closes. Its class
// operations read the stored answer. A view added over its caller's view; the delegate (not owned)
// removes it. Main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Core/Subscription.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"

class Y4Label;
class Y4AgeScreeningView;

class Y4AgeScreeningViewDelegate {
public:
    virtual ~Y4AgeScreeningViewDelegate() = default;
    virtual void okButtonPressed(Y4AgeScreeningView& /*screen*/) {}
    virtual void shareToPhotos(Y4AgeScreeningView& /*screen*/) {}
    virtual void removeAgeScreenView(Y4AgeScreeningView& /*screen*/) {}
};

// The year wheel: one column of rows, the chosen one in the middle band. A tap on a row or a drag
// chooses. Main thread.
class Y4YearPickerView : public pf::View {
public:
    static constexpr int kRowCount = 120;
    // The view of a row, given the one it showed before (or none) to reuse.
    using RowView = std::function<std::shared_ptr<pf::View>(int row, std::shared_ptr<pf::View> reusing)>;
    using Selection = std::function<void(int row)>;

    // Rows outside the wheel are ignored.
    void selectRow(int row, bool animated);
    int selectedRow() const { return m_selected; }
    double rowHeight() const;
    // The labels on the wheel now, top to bottom.
    std::vector<std::string> visibleTitles() const;
    void touchesBegan(const pf::TouchSet& touches, const pf::Event* event) override;
    void touchesMoved(const pf::TouchSet& touches, const pf::Event* event) override;
    void touchesEnded(const pf::TouchSet& touches, const pf::Event* event) override;

private:
    void layoutRows();
    RowView m_rowView;
    Selection m_selection;
    int m_selected = 0;
    double m_startY = 0;
    int m_startRow = 0;
    bool m_dragged = false;
    std::vector<std::shared_ptr<pf::View>> m_rows;
    std::vector<int> m_rowNumbers;

protected:
    friend class pf::View;
    Y4YearPickerView(const pf::Rect& frame, RowView rowView, Selection selection);
};

class Y4AgeScreeningView : public pf::View {
protected:
    friend class pf::View;
    // location: 0 sharing screen, 1 newsletter dialog, 2 game screen. Records "sharing-question".
    Y4AgeScreeningView(const pf::Rect& frame, const std::shared_ptr<pf::Image>& image,
                       const std::shared_ptr<pf::Button>& button, int location);

public:
    static constexpr const char* kUserSelectedAgeKey = "user_selected_age";
    static constexpr const char* kUserSelectedBirthYearKey = "user_selected_birth_year";
    static constexpr int kEmptyRow = 16;

    static bool showAgeScren() { return true; }
    static int getUserSelectedAge();
    static int getUserSelectedBirthYear();
    // The stored age is above 13 (0, never asked, answers NO).
    static bool hasUserPassedAgeGate();
    // The age of a picker row (0 for the empty row) and the year it shows.
    static int ageForRow(int row);

    std::shared_ptr<Y4AgeScreeningViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<Y4AgeScreeningViewDelegate> d) { m_delegate = std::move(d); }
    // The year wheel's data and delegate.
    int numberOfComponentsInPickerView() const { return 1; }
    int pickerViewNumberOfRowsInComponent(int /*component*/) const { return Y4YearPickerView::kRowCount; }
    std::shared_ptr<pf::View> pickerViewViewForRowForComponentReusingView(int row, int component,
                                                                          std::shared_ptr<pf::View> view) const;
    void pickerViewDidSelectRowInComponent(int row, int component);
    void pickerViewDidSelectRow(int row) { pickerViewDidSelectRowInComponent(row, 0); }
    // Asks the wheel for a row it does not have, which leaves the user's choice selected.
    void pickerViewLoaded();
    void okPressed();
    void photosButtonPressed();
    void closePressed();
    void privacyClicked();

    // The view setters replace the fields only; the views stay where the screen put them.
    std::shared_ptr<pf::Button> selectedButton() const { return m_selectedButton.lock(); }
    void setSelectedButton(const std::shared_ptr<pf::Button>& v) { m_selectedButton = v; }
    std::int32_t selectedAge() const { return m_selectedAge; }
    void setSelectedAge(std::int32_t v) { m_selectedAge = v; }
    std::int32_t selectedBirthYear() const { return m_selectedBirthYear; }
    void setSelectedBirthYear(std::int32_t v) { m_selectedBirthYear = v; }
    std::int32_t currentYear() const { return m_currentYear; }
    void setCurrentYear(std::int32_t v) { m_currentYear = v; }
    std::int32_t loc() const { return m_loc; }
    void setLoc(std::int32_t v) { m_loc = v; }
    const std::shared_ptr<Y4Label>& titleLabel() const { return m_titleLabel; }
    void setTitleLabel(std::shared_ptr<Y4Label> v) { m_titleLabel = std::move(v); }
    const std::shared_ptr<Y4YearPickerView>& picker() const { return m_picker; }
    void setPicker(std::shared_ptr<Y4YearPickerView> v) { m_picker = std::move(v); }
    const std::shared_ptr<pf::Button>& button() const { return m_button; }
    void setButton(std::shared_ptr<pf::Button> v) { m_button = std::move(v); }
    const std::shared_ptr<pf::Button>& privacy() const { return m_privacy; }
    void setPrivacy(std::shared_ptr<pf::Button> v) { m_privacy = std::move(v); }
    const std::shared_ptr<pf::Button>& closeButton() const { return m_closeButton; }
    const std::shared_ptr<pf::ImageView>& background() const { return m_background; }
    void setBackground(std::shared_ptr<pf::ImageView> v) { m_background = std::move(v); }

private:
    void viewSetUp(const std::shared_ptr<pf::Image>& image);
    void showUnderAgeNotice();
    void enableOk(bool on);

    std::weak_ptr<pf::Button> m_selectedButton;
    std::weak_ptr<Y4AgeScreeningViewDelegate> m_delegate;
    std::int32_t m_selectedAge = 0;
    std::int32_t m_selectedBirthYear = 0;
    std::shared_ptr<pf::ImageView> m_background;
    std::shared_ptr<Y4Label> m_titleLabel;
    std::shared_ptr<Y4YearPickerView> m_picker;
    std::shared_ptr<pf::Button> m_button;
    std::shared_ptr<pf::Button> m_privacy;
    std::shared_ptr<pf::Button> m_closeButton;
    std::int32_t m_currentYear = 0;
    std::int32_t m_loc = 0;
    pf::Subscriptions m_actions;
};
