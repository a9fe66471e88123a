/*
 * Shows twenty 50-point rows in a table 200 points high and checks cell reuse, selection from
 * code, animated selection and drawing. One source object serves as data source and delegate: the
 * table asks it for cells, it dequeues them by identifier, and it logs which rows were shown and
 * how many selections it was told of. The tests compare the table's state with that log and with
 * the number of cells constructed.
 */
#include <gtest/gtest.h>

#include "Platform/Graphics/Canvas.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/Window.h"
#include "UiTestEnv.h"

using namespace pf;

namespace {

class TableViewTestCell : public TableViewCell {
protected:
    // The constructor is protected; friendship lets View, whose make() builds views, call it.
    friend class View;
    TableViewTestCell(TableViewCellStyle style, std::string reuseIdentifier)
        : TableViewCell(style, std::move(reuseIdentifier)) {
        ++made;
    }

public:
    // Shared by the whole process, so the fixture sets it back to 0 before each test.
    static inline int made = 0;
};

// Twenty rows of registered cells, 50 points high, with an optional colour set just before showing.
struct TableViewTestSource : TableViewDataSource, TableViewDelegate {
    int rows = 20;
    int selections = 0;
    std::vector<IndexPath> shown;
    int tableViewNumberOfRowsInSection(TableView&, int) override { return rows; }
    std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& table, IndexPath path) override {
        // An identifier that was not registered gives null, and the next line relies on a cell, so
        // "Row" has to be registered before the table loads.
        auto cell = table.dequeueReusableCellWithIdentifierForIndexPath("Row", path);
        cell->textLabel()->setText("row " + std::to_string(path.row));
        return cell;
    }
    std::optional<double> tableViewHeightForRowAtIndexPath(TableView&, IndexPath) override { return 50; }
    void tableViewWillDisplayCellForRowAtIndexPath(TableView&, TableViewCell& cell, IndexPath path) override {
        shown.push_back(path);
        cell.setBackgroundColor(Color::rgb(10, 200, 10));
    }
    void tableViewDidSelectRowAtIndexPath(TableView&, IndexPath) override { ++selections; }
};

class TableViewTest : public corvo::test::UiTestEnv {
protected:
    void SetUp() override {
        UiTestEnv::SetUp();
        TableViewTestCell::made = 0;
        window = View::make<Window>();
        window->makeKeyAndVisible();
        table = View::make<TableView>(Rect(0, 0, 300, 200), TableViewStyle::Plain);
        table->registerClassForCellReuseIdentifier<TableViewTestCell>("Row");
        table->setDataSource(source);
        table->setDelegate(source);
        window->addSubview(table);
        table->reloadData();
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<TableView> table;
    std::shared_ptr<TableViewTestSource> source = std::make_shared<TableViewTestSource>();
};

TEST_F(TableViewTest, RegisteredClassMakesCellsThenReusesThem) {
    // Cells are made for all 20 rows, though only 200 / 50 = 4 fit in the frame.
    ASSERT_EQ(TableViewTestCell::made, 20);
    auto first = table->cellForRowAtIndexPath({0, 0});
    EXPECT_NE(std::dynamic_pointer_cast<TableViewTestCell>(first), nullptr);
    EXPECT_EQ(first->reuseIdentifier(), "Row");
    EXPECT_EQ(first->frame().height(), 50);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 3})->frame().origin.y, 150);
    EXPECT_EQ(table->contentSize().height, 1000);
    EXPECT_EQ(source->shown.size(), 20u);
    table->reloadData();
    EXPECT_EQ(TableViewTestCell::made, 20) << "a reload reuses the cells it set aside";
    EXPECT_EQ(table->dequeueReusableCellWithIdentifierForIndexPath("Unknown", {0, 0}), nullptr);
}

TEST_F(TableViewTest, SelectingFromCodeScrollsTheRowWithoutTellingTheDelegate) {
    struct Case {
        TableViewScrollPosition position;
        int row;
        double offset;
    };
    // A row starts at 50 times its index. Top 4 gives 200, while Top 19 would give 950 and is
    // capped at 1000 - 200 = 800. Middle 4 puts the row's centre, 225, at half the height: 225 -
    // 100 = 125. Bottom 4 gives 250 - 200 = 50, and Bottom 0 would give -150, held at 0.
    for (const Case& c : {Case{TableViewScrollPosition::Top, 4, 200}, Case{TableViewScrollPosition::Top, 19, 800},
                          Case{TableViewScrollPosition::Middle, 4, 125}, Case{TableViewScrollPosition::Bottom, 4, 50},
                          Case{TableViewScrollPosition::Bottom, 0, 0}}) {
        // Back to the start, so that no case leans on the offset left by the one before.
        table->setContentOffset({0, 0});
        table->selectRowAtIndexPathAnimatedScrollPosition({0, c.row}, false, c.position);
        EXPECT_EQ(table->contentOffset().y, c.offset) << "row " << c.row;
        EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, c.row}));
        EXPECT_TRUE(table->cellForRowAtIndexPath({0, c.row})->isSelected());
    }
    // The loop ended on row 0, which took the selection over from row 4.
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 4})->isSelected()) << "the previous row gives up its selection";
    EXPECT_EQ(source->selections, 0);
}

TEST_F(TableViewTest, AnimatedSelectionFadesAndSlidesOverTime) {
    table->selectRowAtIndexPathAnimatedScrollPosition({0, 10}, true, TableViewScrollPosition::Top);
    auto cell = table->cellForRowAtIndexPath({0, 10});
    EXPECT_TRUE(cell->isSelected());
    EXPECT_TRUE(cell->isInTransition());
    // One second covers both the cell's transition and the scroll to 10 * 50 = 500.
    runFor(1);
    EXPECT_FALSE(cell->isInTransition());
    EXPECT_EQ(table->contentOffset().y, 500);
}

// Pixels darker than the light grey of a separator within the area of a cell's picture.
int tableViewTestDarkPixels(TableViewCell& cell, Rect area) {
    Canvas canvas(int(cell.bounds().width()), int(cell.bounds().height()));
    canvas.clear(Color::white());
    cell.drawHierarchy(canvas);
    auto image = canvas.makeImage();
    int dark = 0;
    // The far edges are left out: an area at y 49 with height 1 reads pixel row 49 alone.
    for (int y = int(area.origin.y); y < int(area.origin.y + area.height()); ++y)
        for (int x = int(area.origin.x); x < int(area.origin.x + area.width()); ++x)
            dark += image->pixelColor(x, y).r < 0.95;
    return dark;
}

TEST_F(TableViewTest, CheckmarkAndSeparatorAreDrawnOnlyWhenAsked) {
    auto cell = table->cellForRowAtIndexPath({0, 1});
    // The source painted the cell with a red of 10 / 255, about 0.04, which would count as dark
    // everywhere; on white only what is drawn on top is counted.
    cell->setBackgroundColor(Color::white());
    // The separator is the last pixel row of the 50-point cell; the tick sits in its right-hand 30
    // points.
    const Rect tick(270, 10, 30, 30), separator(0, 49, 300, 1);
    EXPECT_EQ(tableViewTestDarkPixels(*cell, tick), 0);
    EXPECT_GT(tableViewTestDarkPixels(*cell, separator), 0);
    cell->setAccessoryType(TableViewCellAccessory::Checkmark);
    EXPECT_GT(tableViewTestDarkPixels(*cell, tick), 0);
    EXPECT_LT(cell->textLabel()->frame().maxX(), 280) << "the text keeps clear of the tick";
    // Set on the table, yet the cell already on show must drop its line without a reload.
    table->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    EXPECT_EQ(tableViewTestDarkPixels(*cell, separator), 0);
}

} // namespace
