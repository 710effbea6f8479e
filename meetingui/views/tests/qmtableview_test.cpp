// The keyless table view: keys neither move the selection nor type-select.
#include "qmviews/qmtableview.h"

#include <gtest/gtest.h>

#include <QStandardItemModel>

#include "qmsdktest/sdk_log.h"
#include "uikit/window.h"
#include "uikittest/kit_test.h"

namespace {

TEST(TableView, DropsEveryKeyAndLogsIt) {
  qmsdktest::SdkLog log;
  uikittest::KitRunLoop loop;
  uikit::Window w(uikit::Size{300, 200});
  auto* table = new QMTableView(&w);
  table->setGeometry(0, 0, 300, 200);
  QStandardItemModel model(4, 1);
  for (int r = 0; r < 4; r++) model.setItem(r, 0, new QStandardItem(QString("row %1").arg(r)));
  table->setModel(&model);
  w.makeKeyAndOrderFront();
  table->setFocus();
  table->setCurrentIndex(model.index(1, 0));
  loop.runUntilIdle();
  // The count is taken once the setup has run to idle, so the check at the end measures just the
  // keys pressed after this point.
  const size_t before = log.settledCount("Key Down");
  for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Return, Qt::Key_End})
    uikittest::pressKey(table, key);
  uikittest::typeText(table, "row 3");
  EXPECT_EQ(table->currentIndex(), model.index(1, 0));
  // Four named keys plus the five characters of "row 3", its space included, give nine entries. A
  // stock item view would have left row 1 on Down or End, or gone to row 3 by its keyboard search.
  EXPECT_EQ(log.settledCount("Key Down"), before + 4 + 5);
  table->setKeyDownDelegate(std::make_shared<QMTableViewKeyDownDelegate>());
  EXPECT_NE(table->keyDownDelegate(), nullptr);
}

}  // namespace
