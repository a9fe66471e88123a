#pragma once
// A list of rows in sections, each row a cell the data source makes (reusing cells by identifier),
// laid out one under the other inside a scroll view: plain, or grouped with section titles and
// inset rows. A tap on a row selects it and tells the delegate. Cell classes may be registered
// for a reuse identifier, so that asking for a cell always gives one. Every row is laid out at
// reload (the app's lists are short). Owned by its superview or its controller; main thread only.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/ScrollView.h"
#include "Platform/UI/ViewController.h"

namespace pf {

class Label;
class TableView;

struct IndexPath {
    int section = 0;
    int row = 0;
    bool operator==(const IndexPath&) const = default;
};

enum class TableViewStyle { Plain, Grouped };
enum class TableViewCellStyle { Default, Value1, Subtitle };
enum class TableViewCellAccessory { None, DisclosureIndicator, Checkmark };
enum class TableViewCellSeparatorStyle { None, SingleLine };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };
enum class TableViewCellSelectionStyle { None, Blue, Gray };

class TableViewCell : public View {
public:
    static constexpr double kRowHeight = 44;

protected:
    friend class View;
    TableViewCell(TableViewCellStyle style, std::string reuseIdentifier);

public:
    TableViewCellStyle style() const { return m_style; }
    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    // Fills the cell and holds its labels; custom cells put their views here.
    const std::shared_ptr<View>& contentView() const { return m_contentView; }
    const std::shared_ptr<Label>& textLabel() const { return m_textLabel; }
    // None for the default style.
    const std::shared_ptr<Label>& detailTextLabel() const { return m_detailTextLabel; }
    const std::shared_ptr<View>& accessoryView() const { return m_accessoryView; }
    void setAccessoryView(std::shared_ptr<View> view);
    TableViewCellAccessory accessoryType() const { return m_accessory; }
    void setAccessoryType(TableViewCellAccessory a);
    TableViewCellSelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(TableViewCellSelectionStyle s) { m_selectionStyle = s; }
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected, bool animated = false);

    void layoutSubviews() override;
    void draw(Canvas& canvas, const Rect& rect) override;
    void touchesBegan(const TouchSet& touches, const Event* event) override;
    void touchesEnded(const TouchSet& touches, const Event* event) override;
    void touchesCancelled(const TouchSet& touches, const Event* event) override;

private:
    friend class TableView;
    TableViewCellStyle m_style;
    std::string m_reuseIdentifier;
    std::shared_ptr<View> m_contentView;
    std::shared_ptr<Label> m_textLabel;
    std::shared_ptr<Label> m_detailTextLabel;
    std::shared_ptr<View> m_accessoryView;
    TableViewCellAccessory m_accessory = TableViewCellAccessory::None;
    TableViewCellSelectionStyle m_selectionStyle = TableViewCellSelectionStyle::Blue;
    bool m_selected = false;
    bool m_touched = false;
    std::weak_ptr<TableView> m_table;
    IndexPath m_indexPath;
};

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView& /*table*/) { return 1; }
    virtual int tableViewNumberOfRowsInSection(TableView& table, int section) = 0;
    virtual std::optional<std::string> tableViewTitleForHeaderInSection(TableView& /*table*/, int /*section*/) {
        return std::nullopt;
    }
    virtual std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& table, IndexPath path) = 0;
};

class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;
    virtual void tableViewDidSelectRowAtIndexPath(TableView& /*table*/, IndexPath /*path*/) {}
    // None keeps the cell's own height.
    virtual std::optional<double> tableViewHeightForRowAtIndexPath(TableView& /*table*/, IndexPath /*path*/) {
        return std::nullopt;
    }
    // Just before a row is shown, after the data source made it.
    virtual void tableViewWillDisplayCellForRowAtIndexPath(TableView& /*table*/, TableViewCell& /*cell*/,
                                                           IndexPath /*path*/) {}
};

class TableView : public ScrollView {
protected:
    friend class View;
    TableView(const Rect& frame, TableViewStyle style);

public:
    TableViewStyle style() const { return m_style; }
    void setDataSource(std::weak_ptr<TableViewDataSource> d) { m_dataSource = std::move(d); }
    void setDelegate(std::weak_ptr<TableViewDelegate> d) { m_delegate = std::move(d); }

    // Asks the data source for everything again; the cells shown before become reusable.
    void reloadData();
    // A cell set aside by the last reload with this identifier, or none.
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
    // Cells of class Cell (made with the default style and the identifier) serve the identifier.
    template <class Cell> void registerClassForCellReuseIdentifier(const std::string& identifier) {
        m_registered[identifier] = [](const std::string& id) -> std::shared_ptr<TableViewCell> {
            return View::make<Cell>(TableViewCellStyle::Default, id);
        };
    }
    // A reusable cell, else a new one of the registered class; none when nothing is registered.
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifierForIndexPath(const std::string& identifier,
                                                                                 IndexPath path);
    // The cell shown at the path, or none.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(IndexPath path) const;
    std::optional<IndexPath> indexPathForSelectedRow() const { return m_selected; }
    // Selects as a tap does, and tells the delegate.
    void selectRowAtIndexPathByUser(IndexPath path);
    void deselectRowAtIndexPathAnimated(IndexPath path, bool animated);
    // Selects from code (the delegate is not told) and scrolls the row to the given place; animated
    // selection fades the highlight in and slides the rows.
    void selectRowAtIndexPathAnimatedScrollPosition(IndexPath path, bool animated, TableViewScrollPosition position);
    TableViewCellSeparatorStyle separatorStyle() const { return m_separatorStyle; }
    void setSeparatorStyle(TableViewCellSeparatorStyle s);
    // Section titles as laid out (tests).
    const std::vector<std::shared_ptr<Label>>& headerLabels() const { return m_headers; }

    void layoutSubviews() override;

private:
    // Moves the selection to the row (the previous one loses its highlight); the delegate is not told.
    void selectRow(TableViewCell& cell, IndexPath path, bool animated);

    TableViewStyle m_style;
    std::weak_ptr<TableViewDataSource> m_dataSource;
    std::weak_ptr<TableViewDelegate> m_delegate;
    std::vector<std::vector<std::shared_ptr<TableViewCell>>> m_cells;
    std::vector<std::shared_ptr<Label>> m_headers;
    std::multimap<std::string, std::shared_ptr<TableViewCell>> m_reusable;
    std::map<std::string, std::function<std::shared_ptr<TableViewCell>(const std::string&)>> m_registered;
    TableViewCellSeparatorStyle m_separatorStyle = TableViewCellSeparatorStyle::SingleLine;
    std::optional<IndexPath> m_selected;
    double m_laidOutWidth = -1;
};

// A screen whose view is a table it serves as data source and delegate; the rows are read again
// each time it is about to appear.
class TableViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
protected:
    friend class ViewController;
    explicit TableViewController(TableViewStyle style = TableViewStyle::Plain) : m_style(style) {}

public:
    void loadView() override;
    void viewWillAppear(bool animated) override;
    std::shared_ptr<TableView> tableView();
    TableViewStyle tableStyle() const { return m_style; }

protected:
    void setTableStyle(TableViewStyle s) { m_style = s; }

private:
    TableViewStyle m_style;
    std::shared_ptr<TableView> m_tableView;
};

} // namespace pf
