// The member list's tables: a scrolling column of member rows, filled from
// a data source by row number. A row's view is made and filled only once it
// scrolls into sight or a caller asks for it, so a meeting of hundreds costs
// what its visible rows cost; a full reload refills the rows in sight and
// leaves the others to be filled when they come into it. Rows are kept and
// reused, as a table recycles them; a row reload touches one, and of a row
// nobody sees (the table hidden, the row scrolled away) waits until the row
// comes into sight or is asked for: a member's every mute passes here, in a
// meeting of hundreds. A status reload of a row in sight and up to date
// refreshes only the row's status, by the status source; any other row it
// leaves to a whole fill as a row reload does. Both reloads count (a status
// reload as a row reload), so a caller can tell which one a change caused.
//
// REQUIRES: the main thread for everything.
#ifndef QMPARTICIPANTS_QMMEMBERTABLEVIEW_H
#define QMPARTICIPANTS_QMMEMBERTABLEVIEW_H

#include <QScrollArea>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class QMMemberCellView;

class QMMemberTableView : public QScrollArea {
 public:
  // Fills the given row for its row number.
  using ConfigureRow = std::function<void(QMMemberCellView& row, int index)>;
  using CountRows = std::function<int()>;
  // A new row: wire its buttons once.
  using MakeRow = std::function<void(QMMemberCellView& row)>;
  // Refreshes the status of the filled row for its row number; false when
  // the row needs a whole fill instead.
  using RefreshStatus = std::function<bool(QMMemberCellView& row, int index)>;

  explicit QMMemberTableView(QWidget* parent = nullptr);
  void setDataSource(CountRows count, ConfigureRow configure, MakeRow make);
  void setStatusSource(RefreshStatus refresh) { refreshStatus_ = std::move(refresh); }
  // Runs on a click on a row's free area.
  void setRowClickHandler(std::function<void(int index)> handler) { rowClick_ = std::move(handler); }

  void reloadData();
  // Nothing for a row outside the table.
  void reloadRow(int index);
  // A row reload for a change of the row's status alone.
  void reloadRowStatus(int index);
  int numberOfRows() const { return static_cast<int>(shown_); }
  // Null outside the rows shown; a row out of sight is made or filled now.
  QMMemberCellView* rowView(int index) const;
  // The row of a view inside a row (a button); -1 for none.
  int rowForView(const QWidget* view) const;
  uint64_t reloadCount() const { return reloads_; }
  uint64_t rowReloadCount() const { return rowReloads_; }
  // The rows filled by row reloads, waiting ones as they are done; a status
  // refresh counts as a fill.
  uint64_t rowFillCount() const { return rowFills_; }
  void setTableBackground(const QColor& color);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  int rowWidth() const;
  // The rows [first, last) the viewport shows.
  std::pair<int, int> visibleRows() const;
  // Makes, places and fills the row if it lacks its view or its content.
  QMMemberCellView* fill(size_t index) const;
  // The rows in sight of a shown table.
  void fillVisible() const;

  QWidget* column_;
  // By row number; null until the row was first needed. Mutable: asking for
  // a row (rowView) makes it.
  mutable std::vector<QMMemberCellView*> rows_;
  // Rows whose content predates the last full reload.
  mutable std::vector<bool> stale_;
  // Rows with a row reload waiting for them to come into sight.
  mutable std::vector<bool> waiting_;
  size_t shown_ = 0;
  CountRows count_;
  ConfigureRow configure_;
  MakeRow make_;
  RefreshStatus refreshStatus_;
  std::function<void(int)> rowClick_;
  uint64_t reloads_ = 0;
  uint64_t rowReloads_ = 0;
  mutable uint64_t rowFills_ = 0;
};

#endif  // QMPARTICIPANTS_QMMEMBERTABLEVIEW_H
