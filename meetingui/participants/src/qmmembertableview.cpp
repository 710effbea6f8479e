#include "qmparticipants/qmmembertableview.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

#include "qmparticipants/qmmembercellview.h"

QMMemberTableView::QMMemberTableView(QWidget* parent) : QScrollArea(parent), column_(new QWidget) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setWidget(column_);
  setWidgetResizable(false);
  column_->resize(QMMemberCellView::kRowWidth, 0);
  // Rows scrolled or grown into sight are made and filled before they paint.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { fillVisible(); });
  viewport()->installEventFilter(this);
}

void QMMemberTableView::setDataSource(CountRows count, ConfigureRow configure, MakeRow make) {
  count_ = std::move(count);
  configure_ = std::move(configure);
  make_ = std::move(make);
}

void QMMemberTableView::setTableBackground(const QColor& color) {
  QPalette p = palette();
  p.setColor(QPalette::Window, color);
  setPalette(p);
  column_->setPalette(p);
  column_->setAutoFillBackground(true);
  viewport()->setPalette(p);
  viewport()->setAutoFillBackground(true);
}

void QMMemberTableView::reloadData() {
  ++reloads_;
  const size_t wanted = static_cast<size_t>(count_ ? std::max(0, count_()) : 0);
  if (rows_.size() < wanted) {
    rows_.resize(wanted, nullptr);
    stale_.resize(wanted, true);
  }
  waiting_.assign(rows_.size(), false);
  column_->resize(rowWidth(), static_cast<int>(wanted) * QMMemberCellView::kRowHeight);
  for (size_t i = 0; i < rows_.size(); ++i) {
    stale_[i] = true;
    if (i >= wanted && rows_[i] != nullptr) {
      rows_[i]->hide();
      rows_[i]->setClient(nullptr);
    }
  }
  shown_ = wanted;
  fillVisible();
}

// The rows take the visible width, so a panel narrower than the list's own
// window (the meeting window's side panel) cuts none of their controls off;
// before the first layout, the row's own width.
int QMMemberTableView::rowWidth() const {
  const int visible = viewport()->width();
  return visible > 0 ? visible : QMMemberCellView::kRowWidth;
}

std::pair<int, int> QMMemberTableView::visibleRows() const {
  const int top = std::max(0, verticalScrollBar()->value());
  const int height = std::max(0, viewport()->height());
  const int first = top / QMMemberCellView::kRowHeight;
  const int last = (top + height + QMMemberCellView::kRowHeight - 1) / QMMemberCellView::kRowHeight;
  return {std::min(first, static_cast<int>(shown_)), std::min(last, static_cast<int>(shown_))};
}

QMMemberCellView* QMMemberTableView::fill(size_t index) const {
  QMMemberCellView*& row = rows_[index];
  // A row reload waiting for the row is done by this fill.
  const bool waited = waiting_[index];
  const bool made = row == nullptr;
  if (made) {
    row = new QMMemberCellView(column_);
    row->installEventFilter(const_cast<QMMemberTableView*>(this));
    if (make_) make_(*row);
  }
  if (waited) {
    waiting_[index] = false;
    ++rowFills_;
  }
  if (made || stale_[index] || waited) {
    stale_[index] = false;
    const QRect frame(0, static_cast<int>(index) * QMMemberCellView::kRowHeight, rowWidth(),
                      QMMemberCellView::kRowHeight);
    // The same place set again still costs the column a new reckoning of
    // its opaque rows in the next repaint.
    if (row->geometry() != frame) row->setGeometry(frame);
    if (configure_) configure_(*row, static_cast<int>(index));
    row->show();
  }
  return row;
}

void QMMemberTableView::fillVisible() const {
  if (!isVisible()) return;
  const auto [first, last] = visibleRows();
  for (int i = first; i < last; ++i) fill(static_cast<size_t>(i));
}

void QMMemberTableView::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  const int width = rowWidth();
  if (column_->width() != width) {
    column_->resize(width, column_->height());
    for (size_t i = 0; i < shown_; ++i) {
      if (rows_[i] != nullptr) rows_[i]->resize(width, QMMemberCellView::kRowHeight);
    }
  }
  fillVisible();
}

void QMMemberTableView::showEvent(QShowEvent* event) {
  QScrollArea::showEvent(event);
  fillVisible();
}

void QMMemberTableView::reloadRow(int index) {
  if (index < 0 || static_cast<size_t>(index) >= shown_) return;
  ++rowReloads_;
  const size_t at = static_cast<size_t>(index);
  const auto [first, last] = visibleRows();
  waiting_[at] = true;
  // A row nobody sees, not yet made or out of date is filled whole when it
  // is next needed.
  if (isVisible() && index >= first && index < last) fill(at);
}

void QMMemberTableView::reloadRowStatus(int index) {
  if (index < 0 || static_cast<size_t>(index) >= shown_) return;
  const size_t at = static_cast<size_t>(index);
  const auto [first, last] = visibleRows();
  const bool inSight = isVisible() && index >= first && index < last;
  if (inSight && refreshStatus_ && rows_[at] != nullptr && !stale_[at] && !waiting_[at] &&
      refreshStatus_(*rows_[at], index)) {
    ++rowReloads_;
    ++rowFills_;
    return;
  }
  reloadRow(index);
}

QMMemberCellView* QMMemberTableView::rowView(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= shown_) return nullptr;
  return fill(static_cast<size_t>(index));
}

int QMMemberTableView::rowForView(const QWidget* view) const {
  for (const QWidget* at = view; at != nullptr; at = at->parentWidget()) {
    for (size_t i = 0; i < shown_; ++i) {
      if (rows_[i] != nullptr && rows_[i] == at) return static_cast<int>(i);
    }
  }
  return -1;
}

bool QMMemberTableView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == viewport() && event->type() == QEvent::Resize) fillVisible();
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && rowClick_) {
    const int index = rowForView(qobject_cast<QWidget*>(watched));
    if (index >= 0) rowClick_(index);
  }
  return QScrollArea::eventFilter(watched, event);
}
