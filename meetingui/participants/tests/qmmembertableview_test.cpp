// The member table makes and fills the rows in sight only, and every other
// row when it scrolls into sight or is asked for, with its current content.
#include "qmparticipants/qmmembertableview.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <string>
#include <vector>

#include "qmparticipants/qmmembercellview.h"
#include "uikit/controls.h"
#include "uikittest/kit_test.h"

namespace {

constexpr int kRowHeight = QMMemberCellView::kRowHeight;

struct TableOfNames {
  TableOfNames() {
    table.setDataSource([this] { return static_cast<int>(names.size()); },
                        [this](QMMemberCellView& row, int index) {
                          ++fills;
                          row.name()->setStringValue(names[static_cast<size_t>(index)]);
                        },
                        [this](QMMemberCellView&) { ++made; });
    // Ten rows in sight.
    table.resize(QMMemberCellView::kRowWidth, 10 * kRowHeight);
    table.show();
    uikittest::processEvents();
  }
  void name(int count, const std::string& prefix) {
    names.clear();
    for (int i = 0; i < count; ++i) names.push_back(prefix + std::to_string(i));
  }
  std::string shown(int index) { return table.rowView(index)->name()->stringValue(); }
  // The rows made so far (the cell has no meta-object of its own, so
  // findChildren cannot tell it from other widgets).
  std::vector<QMMemberCellView*> rows() {
    std::vector<QMMemberCellView*> out;
    for (QWidget* w : table.findChildren<QWidget*>()) {
      if (auto* row = dynamic_cast<QMMemberCellView*>(w)) out.push_back(row);
    }
    return out;
  }
  // Rows whose view shows on the screen.
  int visibleRows() {
    int n = 0;
    for (QMMemberCellView* row : rows()) {
      if (!row->isVisible()) continue;
      const QRect onViewport(row->mapTo(table.viewport(), QPoint(0, 0)), row->size());
      if (onViewport.intersects(table.viewport()->rect())) ++n;
    }
    return n;
  }

  QMMemberTableView table;
  std::vector<std::string> names;
  int fills = 0;
  int made = 0;
};

TEST(MemberTable, MakesAndFillsOnlyTheRowsInSight) {
  TableOfNames t;
  t.name(200, "a");
  t.table.reloadData();
  uikittest::processEvents();
  ASSERT_EQ(t.table.numberOfRows(), 200);
  const int inSight = t.table.viewport()->height() / kRowHeight + 1;
  EXPECT_LE(t.made, inSight);
  EXPECT_LE(t.fills, inSight);
  EXPECT_GE(t.visibleRows(), 9);
  // A full reload fills the rows in sight again, and no others.
  const int fills = t.fills;
  t.name(200, "b");
  t.table.reloadData();
  EXPECT_LE(t.fills - fills, inSight);
  EXPECT_EQ(t.shown(0), "b0");

  // Scrolled to the end, the last rows are there with their names, placed
  // where their row number puts them.
  t.table.verticalScrollBar()->setValue(t.table.verticalScrollBar()->maximum());
  uikittest::processEvents();
  EXPECT_GE(t.visibleRows(), 9);
  EXPECT_EQ(t.table.rowView(199)->geometry().y(), 199 * kRowHeight);
  EXPECT_EQ(t.shown(199), "b199");
  EXPECT_LE(t.made, 3 * inSight);
}

TEST(MemberTable, ARowAskedForOrScrolledBackShowsTheContentOfTheLastReload) {
  TableOfNames t;
  t.name(50, "a");
  t.table.reloadData();
  // Asked for, a row out of sight is made and filled.
  EXPECT_EQ(t.shown(40), "a40");
  EXPECT_EQ(t.table.rowForView(t.table.rowView(40)->name()), 40);

  // Reloaded while out of sight, a row made earlier is filled again once
  // it scrolls back, or once it is asked for.
  t.table.verticalScrollBar()->setValue(t.table.verticalScrollBar()->maximum());
  uikittest::processEvents();
  t.name(50, "b");
  t.table.reloadData();
  t.table.verticalScrollBar()->setValue(0);
  uikittest::processEvents();
  for (QMMemberCellView* row : t.rows()) {
    if (row->isVisible() && row->geometry().y() < 10 * kRowHeight) {
      EXPECT_EQ(row->name()->stringValue()[0], 'b') << row->name()->stringValue();
    }
  }
  EXPECT_EQ(t.shown(45), "b45");

  // A row reload of a row out of date waits for its fill; then it shows.
  const int fills = t.fills;
  t.name(50, "c");
  t.table.reloadData();
  t.table.reloadRow(45);
  EXPECT_EQ(t.table.rowReloadCount(), 1u);
  EXPECT_EQ(t.shown(45), "c45");
  EXPECT_LE(t.fills - fills, 10 + 2);

  // Fewer members: the rows past the end are gone.
  t.name(3, "d");
  t.table.reloadData();
  EXPECT_EQ(t.table.numberOfRows(), 3);
  EXPECT_EQ(t.table.rowView(45), nullptr);
  EXPECT_EQ(t.shown(2), "d2");
  EXPECT_EQ(t.visibleRows(), 3);
}
// A status reload takes the status source on a row in sight and up to date,
// unless the source declines; every other row waits for its whole fill, as
// a row reload does.
TEST(MemberTable, AStatusReloadRefreshesOnlyARowInSightAndUpToDate) {
  TableOfNames t;
  int refreshes = 0;
  bool accept = true;
  t.table.setStatusSource([&](QMMemberCellView& row, int index) {
    if (!accept) return false;
    ++refreshes;
    row.desc()->setStringValue("status " + std::to_string(index));
    return true;
  });
  t.name(50, "a");
  t.table.reloadData();
  const int fills = t.fills;
  t.names[3] = "renamed";
  t.table.reloadRowStatus(3);
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(t.fills, fills) << "no whole fill";
  EXPECT_EQ(t.table.rowView(3)->desc()->stringValue(), "status 3");
  EXPECT_EQ(t.shown(3), "a3") << "the rest of the row stays";
  EXPECT_EQ(t.table.rowReloadCount(), 1u);
  EXPECT_EQ(t.table.rowFillCount(), 1u);

  accept = false;
  t.table.reloadRowStatus(3);
  EXPECT_EQ(t.fills, fills + 1) << "declined: filled whole";
  EXPECT_EQ(t.shown(3), "renamed");

  // Out of sight, or in a hidden table, the row fills whole once needed.
  accept = true;
  t.names[40] = "far";
  t.table.reloadRowStatus(40);
  t.table.hide();
  t.names[4] = "hidden";
  t.table.reloadRowStatus(4);
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(t.fills, fills + 1);
  t.table.show();
  uikittest::processEvents();
  EXPECT_EQ(t.shown(4), "hidden");
  EXPECT_EQ(t.shown(40), "far");
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(t.table.rowReloadCount(), 4u);
  EXPECT_EQ(t.table.rowFillCount(), 4u);
  // Out of range: nothing.
  t.table.reloadRowStatus(50);
  t.table.reloadRowStatus(-1);
  EXPECT_EQ(t.table.rowReloadCount(), 4u);
}

}  // namespace
