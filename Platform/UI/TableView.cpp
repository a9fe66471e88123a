/*
 * Builds all rows of a list at once from a data source, stacks them in a scroll view and keeps
 * track of one selected row. reloadData() sets the old cells aside, asks the source for new ones,
 * which may take the old ones back by identifier, and then forces a layout. Each cell gets a weak
 * link to its table and its own path; a tap travels from the cell through that link to the table,
 * which moves the highlight and then tells the delegate. The controller at the end makes the
 * table, serves as its source and delegate, and reloads it before each appearance.
 */
#include "Platform/UI/TableView.h"

#include <algorithm>

#include "Platform/Graphics/Canvas.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/Touch.h"

namespace pf {

namespace {

constexpr double kGroupedInset = 10;
constexpr double kHeaderHeight = 36;
// Left above the first section and below each section of a grouped table.
constexpr double kSectionGap = 10;
constexpr double kTextInset = 10;
constexpr double kChevronWidth = 20;
constexpr double kSelectionFade = 0.25;

// Any style but Gray gives blue, None included; setSelected() turns down a selection while the
// style is None.
Color selectionColor(TableViewCellSelectionStyle s) {
    return s == TableViewCellSelectionStyle::Gray ? Color::rgb(200, 200, 200) : Color::rgb(4, 116, 230);
}

} // namespace

// ---- Cells ----------------------------------------------------------------------------------------

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect(0, 0, 320, kRowHeight)), m_style(style), m_reuseIdentifier(std::move(reuseIdentifier)) {
    setBackgroundColor(Color::white());
    // The labels go into this view and not into the cell itself, while an accessory view is added
    // to the cell beside it.
    m_contentView = View::make<View>(bounds());
    m_contentView->setBackgroundColor(Color::clear());
    m_contentView->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    addSubview(m_contentView);
    m_textLabel = View::make<Label>();
    m_textLabel->setFont(Font::boldSystemFont(17));
    m_textLabel->setBackgroundColor(Color::clear());
    m_contentView->addSubview(m_textLabel);
    // The default style leaves m_detailTextLabel null, so code that uses it must look at the style
    // first, as layoutSubviews() does.
    if (style != TableViewCellStyle::Default) {
        m_detailTextLabel = View::make<Label>();
        m_detailTextLabel->setBackgroundColor(Color::clear());
        if (style == TableViewCellStyle::Subtitle) {
            m_detailTextLabel->setFont(Font::systemFont(14));
            m_detailTextLabel->setTextColor(Color::rgb(128, 128, 128));
        } else {
            m_detailTextLabel->setFont(Font::systemFont(17));
            m_detailTextLabel->setTextColor(Color::rgb(56, 84, 135));
            m_detailTextLabel->setTextAlignment(TextAlignment::Right);
        }
        m_contentView->addSubview(m_detailTextLabel);
    }
}

// The old view leaves the cell before the new one is stored. Null just removes it, and the text
// gets the room back at the next layout.
void TableViewCell::setAccessoryView(std::shared_ptr<View> view) {
    if (m_accessoryView)
        m_accessoryView->removeFromSuperview();
    m_accessoryView = std::move(view);
    if (m_accessoryView)
        addSubview(m_accessoryView);
    setNeedsLayout();
}

void TableViewCell::setAccessoryType(TableViewCellAccessory a) {
    m_accessory = a;
    setNeedsLayout();
    setNeedsDisplay();
}

// A cell with selection style None treats every call as a deselection, so it never takes the
// highlight, though the table may still record its row as selected.
void TableViewCell::setSelected(bool selected, bool animated) {
    if (m_selectionStyle == TableViewCellSelectionStyle::None)
        selected = false;
    if (m_selected == selected)
        return;
    // The changes sit in a lambda so that the cross dissolve can make them itself, between the old
    // look and the new. A cell without a superview is changed at once.
    auto apply = [this, selected] {
        m_selected = selected;
        m_textLabel->setTextColor(selected ? Color::white() : Color::black());
        setNeedsDisplay();
    };
    if (animated && superview())
        View::transitionWithView(shared_from_this(), kSelectionFade, AnimationOption::TransitionCrossDissolve, apply);
    else
        apply();
}

void TableViewCell::layoutSubviews() {
    const Rect b = bounds();
    m_contentView->setFrame(b);
    // Room is taken from the right edge inwards, and the labels share what is left. A 320 wide
    // cell with a chevron has right = 320 - 10 - 20 = 290 and a text width of 280, which Value1
    // splits into 168 for the text and 112 for the detail.
    double right = b.width() - kTextInset;
    if (m_accessoryView) {
        const Size s = m_accessoryView->frame().size;
        m_accessoryView->setFrame(Rect(right - s.width, (b.height() - s.height) / 2, s.width, s.height));
        // An accessory view takes the place of the drawn accessory, so only one of the two uses up
        // room.
        right -= s.width + kTextInset;
    } else if (m_accessory != TableViewCellAccessory::None) {
        right -= kChevronWidth;
    }
    const double width = std::max(0.0, right - kTextInset);
    switch (m_style) {
    case TableViewCellStyle::Default:
        m_textLabel->setFrame(Rect(kTextInset, 0, width, b.height()));
        break;
    case TableViewCellStyle::Value1:
        m_textLabel->setFrame(Rect(kTextInset, 0, width * 0.6, b.height()));
        m_detailTextLabel->setFrame(Rect(kTextInset + width * 0.6, 0, width * 0.4, b.height()));
        break;
    case TableViewCellStyle::Subtitle:
        m_textLabel->setFrame(Rect(kTextInset, 2, width, b.height() * 0.55));
        m_detailTextLabel->setFrame(Rect(kTextInset, b.height() * 0.55, width, b.height() * 0.4));
        break;
    }
}

void TableViewCell::draw(Canvas& canvas, const Rect& rect) {
    const Rect b = bounds();
    canvas.fillRect(b, m_selected ? selectionColor(m_selectionStyle) : backgroundColor());
    // The link is weak, so the table may be gone or not yet set; the separator is then drawn as
    // for a single line table.
    const auto table = m_table.lock();
    if (!table || table->separatorStyle() != TableViewCellSeparatorStyle::None)
        canvas.fillRect(Rect(0, b.height() - 1, b.width(), 1), Color::rgb(217, 217, 217));
    if (m_accessory == TableViewCellAccessory::Checkmark && !m_accessoryView) {
        // A tick: a short stroke down to the right, then a long one up.
        const double x = b.width() - kTextInset - 14, y = b.height() / 2;
        const Color c = m_selected ? Color::white() : Color::rgb(50, 79, 133);
        // The strokes meet at (x + 4, y + 3): the first comes down from (x, y - 1), the second
        // climbs to (x + 13, y - 6).
        for (int i = 0; i < 5; ++i)
            canvas.fillRect(Rect(x + i, y + i - 1, 2, 2), c);
        for (int i = 0; i < 10; ++i)
            canvas.fillRect(Rect(x + 4 + i, y + 3 - i, 2, 2), c);
    }
    if (m_accessory == TableViewCellAccessory::DisclosureIndicator && !m_accessoryView) {
        // A small chevron drawn from two bars.
        const double x = b.width() - kTextInset - 8, y = b.height() / 2;
        const Color c = m_selected ? Color::white() : Color::rgb(128, 128, 128);
        // The upper bar runs down and the lower one up, both moving right, from 6 above and below
        // the middle to 1, which makes the point face right.
        for (int i = 0; i < 6; ++i) {
            canvas.fillRect(Rect(x + i, y - 6 + i, 2, 1), c);
            canvas.fillRect(Rect(x + i, y + 6 - i, 2, 1), c);
        }
    }
    (void)rect;
}

void TableViewCell::touchesBegan(const TouchSet&, const Event*) {
    m_touched = true;
}

// A tap counts when it began on this cell, was not cancelled and ends within its bounds. The flag
// is cleared before the table is told, since the delegate may reload the table from within that
// call.
void TableViewCell::touchesEnded(const TouchSet& touches, const Event*) {
    if (!m_touched || touches.empty())
        return;
    m_touched = false;
    if (!bounds().contains(touches.front()->locationInView(this)))
        return;
    if (auto table = m_table.lock())
        table->selectRowAtIndexPathByUser(m_indexPath);
}

void TableViewCell::touchesCancelled(const TouchSet&, const Event*) {
    m_touched = false;
}

// ---- The table ------------------------------------------------------------------------------------

TableView::TableView(const Rect& frame, TableViewStyle style) : ScrollView(frame), m_style(style) {
    setBackgroundColor(style == TableViewStyle::Grouped ? Color::rgb(214, 219, 228) : Color::white());
}

// The order matters: old cells go into m_reusable before the source is asked, so that it can
// dequeue them while making rows. Selection is dropped, and with no data source left the table
// ends up empty.
void TableView::reloadData() {
    for (auto& section : m_cells)
        for (auto& cell : section) {
            cell->removeFromSuperview();
            // A cell set aside must lose its highlight here, or it would come back selected in
            // whichever row reuses it.
            cell->setSelected(false);
            m_reusable.emplace(cell->reuseIdentifier(), cell);
        }
    for (auto& header : m_headers)
        if (header)
            header->removeFromSuperview();
    m_cells.clear();
    m_headers.clear();
    m_selected.reset();
    auto source = m_dataSource.lock();
    if (source) {
        const int sections = source->numberOfSectionsInTableView(*this);
        for (int s = 0; s < sections; ++s) {
            std::shared_ptr<Label> header;
            if (auto title = source->tableViewTitleForHeaderInSection(*this, s)) {
                header = View::make<Label>();
                header->setText(*title);
                header->setFont(Font::boldSystemFont(17));
                header->setTextColor(Color::rgb(76, 86, 108));
                header->setBackgroundColor(Color::clear());
                addSubview(header);
            }
            // Pushed even when null, so that an index into m_headers is also the section number.
            m_headers.push_back(header);
            std::vector<std::shared_ptr<TableViewCell>> rows;
            const int count = source->tableViewNumberOfRowsInSection(*this, s);
            for (int r = 0; r < count; ++r) {
                auto cell = source->tableViewCellForRowAtIndexPath(*this, {s, r});
                // A source that returns no cell gets a blank default one, so m_cells holds no null
                // pointers and the loops over it need no checks.
                if (!cell)
                    cell = View::make<TableViewCell>(TableViewCellStyle::Default, "");
                // Set on every reload, because a reused cell may come back at another path, and
                // its taps are reported by the path stored here.
                cell->m_table = std::static_pointer_cast<TableView>(shared_from_this());
                cell->m_indexPath = {s, r};
                if (auto d = m_delegate.lock()) {
                    // The height travels in the cell's frame: layoutSubviews() reads it from there
                    // and sets the position and width itself.
                    if (auto h = d->tableViewHeightForRowAtIndexPath(*this, {s, r})) {
                        Rect f = cell->frame();
                        f.size.height = *h;
                        cell->setFrame(f);
                    }
                    d->tableViewWillDisplayCellForRowAtIndexPath(*this, *cell, {s, r});
                }
                addSubview(cell);
                rows.push_back(cell);
            }
            // A section is added once all its rows are made, so cellForRowAtIndexPath() finds none
            // of them while the source and delegate are still being asked about that section.
            m_cells.push_back(std::move(rows));
        }
    }
    // Cells that no row took back are let go, so dequeuing finds old cells only while a reload is
    // running.
    m_reusable.clear();
    // No real width equals -1, so the layout below cannot be skipped even though the table's width
    // is the same as before.
    m_laidOutWidth = -1;
    setNeedsLayout();
    layoutIfNeeded();
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
    auto it = m_reusable.find(identifier);
    if (it == m_reusable.end())
        return nullptr;
    auto cell = it->second;
    // Taken out of the pool so that one cell cannot be handed out for two rows.
    m_reusable.erase(it);
    return cell;
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifierForIndexPath(const std::string& identifier,
                                                                                        IndexPath) {
    if (auto cell = dequeueReusableCellWithIdentifier(identifier))
        return cell;
    // With nothing set aside, the function stored at registration makes a new cell. An identifier
    // that was not registered gives null.
    auto it = m_registered.find(identifier);
    return it == m_registered.end() ? nullptr : it->second(identifier);
}

void TableView::setSeparatorStyle(TableViewCellSeparatorStyle s) {
    m_separatorStyle = s;
    // Cells read the separator style from the table when they draw, so a repaint is enough and no
    // layout is needed.
    for (auto& section : m_cells)
        for (auto& cell : section)
            cell->setNeedsDisplay();
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(IndexPath path) const {
    // Negative and too large indices give null, so callers can pass a path that a reload has made
    // stale.
    if (path.section < 0 || path.section >= int(m_cells.size()))
        return nullptr;
    const auto& rows = m_cells[path.section];
    return path.row >= 0 && path.row < int(rows.size()) ? rows[path.row] : nullptr;
}

void TableView::selectRow(TableViewCell& cell, IndexPath path, bool animated) {
    // Selecting the same row again leaves its highlight alone. For another row, the old cell is
    // looked up by path and may no longer exist.
    if (m_selected && !(*m_selected == path))
        if (auto previous = cellForRowAtIndexPath(*m_selected))
            previous->setSelected(false, animated);
    m_selected = path;
    cell.setSelected(true, animated);
}

void TableView::selectRowAtIndexPathByUser(IndexPath path) {
    auto cell = cellForRowAtIndexPath(path);
    if (!cell)
        return;
    // Selection comes before the delegate call, so the delegate already sees this row in
    // indexPathForSelectedRow() and may deselect it there. Tapping a selected row tells the
    // delegate again.
    selectRow(*cell, path, false);
    if (auto d = m_delegate.lock())
        d->tableViewDidSelectRowAtIndexPath(*this, path);
}

void TableView::deselectRowAtIndexPathAnimated(IndexPath path, bool animated) {
    if (auto cell = cellForRowAtIndexPath(path))
        cell->setSelected(false, animated);
    // Deselecting some other row must not make the table forget the one that is selected.
    if (m_selected && *m_selected == path)
        m_selected.reset();
}

void TableView::selectRowAtIndexPathAnimatedScrollPosition(IndexPath path, bool animated,
                                                           TableViewScrollPosition position) {
    auto cell = cellForRowAtIndexPath(path);
    if (!cell)
        return;
    // The scroll target is worked out from the cell's frame, so any pending layout has to be done
    // first.
    layoutIfNeeded();
    selectRow(*cell, path, animated);
    if (position == TableViewScrollPosition::None)
        return;
    const Rect f = cell->frame();
    const double visible = bounds().height();
    // Top is the starting case. For a 44 high row at 440 in a table 400 high, Top gives 440,
    // Middle 440 + 22 - 200 = 262 and Bottom 440 + 44 - 400 = 84. With content 700 high the offset
    // may not pass 300, so Top ends at 300.
    double y = f.origin.y;
    if (position == TableViewScrollPosition::Middle)
        y = f.origin.y + f.height() / 2 - visible / 2;
    else if (position == TableViewScrollPosition::Bottom)
        y = f.origin.y + f.height() - visible;
    // Rows near the end cannot come further up than the last screenful.
    y = std::clamp(y, 0.0, std::max(0.0, contentSize().height - visible));
    setContentOffsetAnimated({contentOffset().x, y}, animated);
}

void TableView::layoutSubviews() {
    ScrollView::layoutSubviews();
    const double width = bounds().width();
    // Rows depend on the width alone, so a pass at the same width leaves them in place. Code that
    // changes rows or heights must reset m_laidOutWidth, as reloadData() does.
    if (width == m_laidOutWidth)
        return;
    m_laidOutWidth = width;
    const bool grouped = m_style == TableViewStyle::Grouped;
    const double inset = grouped ? kGroupedInset : 0;
    double y = grouped ? kSectionGap : 0;
    // y runs down the content as rows are placed. In a grouped table whose first section has a
    // title and two rows of 44, the title is at 10, the rows at 46 and 90, and the next section
    // starts at 134 + 10 = 144.
    for (std::size_t s = 0; s < m_cells.size(); ++s) {
        if (s < m_headers.size() && m_headers[s]) {
            m_headers[s]->setFrame(Rect(inset + kTextInset, y, width - 2 * (inset + kTextInset), kHeaderHeight));
            y += kHeaderHeight;
        }
        for (auto& cell : m_cells[s]) {
            // A cell without a height of its own gets the standard 44.
            const double h = cell->frame().height() > 0 ? cell->frame().height() : TableViewCell::kRowHeight;
            cell->setFrame(Rect(inset, y, width - 2 * inset, h));
            // Lays out the cell's labels and accessory for the new width within this same pass.
            cell->setNeedsLayout();
            cell->layoutIfNeeded();
            y += h;
        }
        y += grouped ? kSectionGap : 0;
    }
    // The final y is the height of everything placed, which sets how far the table scrolls.
    setContentSize({width, y});
}

// ---- The controller -------------------------------------------------------------------------------

void TableViewController::loadView() {
    auto root = makeRootView(Screen::main().bounds());
    m_tableView = View::make<TableView>(root->bounds(), m_style);
    root->addSubview(m_tableView);
    setView(root);
    // The table holds the controller weakly while the controller holds the table strongly, so the
    // two do not keep each other alive.
    m_tableView->setDataSource(
        std::weak_ptr<TableViewDataSource>(std::static_pointer_cast<TableViewController>(shared_from_this())));
    m_tableView->setDelegate(
        std::weak_ptr<TableViewDelegate>(std::static_pointer_cast<TableViewController>(shared_from_this())));
}

std::shared_ptr<TableView> TableViewController::tableView() {
    // Called for its effect: m_tableView is set in loadView(), so the view has to be loaded before
    // the member is returned.
    view();
    return m_tableView;
}

void TableViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    auto root = view();
    // The frame is set before the reload, so the rows are laid out at the width the screen has
    // now.
    m_tableView->setFrame(root->bounds());
    m_tableView->reloadData();
}

} // namespace pf
