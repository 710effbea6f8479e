#include "qmparticipants/qmmembertableview.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QResizeEvent>

#include "qmparticipants/qmmembercellview.h"

QMMemberTableView::QMMemberTableView(QWidget* parent) : QScrollArea(parent), column_(new QWidget) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setWidget(column_);
  setWidgetResizable(false);
  column_->resize(QMMemberCellView::kRowWidth, 0);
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
  const int wanted = count_ ? std::max(0, count_()) : 0;
  const int width = rowWidth();
  while (rows_.size() < static_cast<size_t>(wanted)) {
    auto* row = new QMMemberCellView(column_);
    row->installEventFilter(this);
    if (make_) make_(*row);
    rows_.push_back(row);
  }
  column_->resize(width, wanted * QMMemberCellView::kRowHeight);
  for (size_t i = 0; i < rows_.size(); ++i) {
    QMMemberCellView* row = rows_[i];
    if (i < static_cast<size_t>(wanted)) {
      row->setGeometry(0, static_cast<int>(i) * QMMemberCellView::kRowHeight, width,
                       QMMemberCellView::kRowHeight);
      if (configure_) configure_(*row, static_cast<int>(i));
      row->show();
    } else {
      row->hide();
      row->setClient(nullptr);
    }
  }
  shown_ = static_cast<size_t>(wanted);
  waiting_.assign(rows_.size(), false);
}

// The rows take the visible width, so a panel narrower than the list's own
// window (the meeting window's side panel) cuts none of their controls off;
// before the first layout, the row's own width.
int QMMemberTableView::rowWidth() const {
  const int visible = viewport()->width();
  return visible > 0 ? visible : QMMemberCellView::kRowWidth;
}

void QMMemberTableView::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  const int width = rowWidth();
  if (column_->width() != width) {
    column_->resize(width, column_->height());
    for (size_t i = 0; i < shown_; ++i) rows_[i]->resize(width, QMMemberCellView::kRowHeight);
  }
  fillSeenRows();
}

void QMMemberTableView::reloadRow(int index) {
  if (index < 0 || static_cast<size_t>(index) >= shown_) return;
  ++rowReloads_;
  const auto at = static_cast<size_t>(index);
  if (rowSeen(at)) {
    fillRow(at);
  } else {
    waiting_[at] = true;
  }
}

QMMemberCellView* QMMemberTableView::rowView(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= shown_) return nullptr;
  const auto at = static_cast<size_t>(index);
  if (waiting_[at]) fillRow(at);
  return rows_[at];
}

bool QMMemberTableView::rowSeen(size_t index) const {
  return isVisible() && !rows_[index]->visibleRegion().isEmpty();
}

void QMMemberTableView::fillRow(size_t index) const {
  waiting_[index] = false;
  ++rowFills_;
  if (configure_) configure_(*rows_[index], static_cast<int>(index));
}

void QMMemberTableView::fillSeenRows() {
  for (size_t i = 0; i < shown_; ++i) {
    if (waiting_[i] && rowSeen(i)) fillRow(i);
  }
}

void QMMemberTableView::showEvent(QShowEvent* event) {
  QScrollArea::showEvent(event);
  fillSeenRows();
}

void QMMemberTableView::scrollContentsBy(int dx, int dy) {
  QScrollArea::scrollContentsBy(dx, dy);
  fillSeenRows();
}

int QMMemberTableView::rowForView(const QWidget* view) const {
  for (const QWidget* at = view; at != nullptr; at = at->parentWidget()) {
    for (size_t i = 0; i < shown_; ++i) {
      if (rows_[i] == at) return static_cast<int>(i);
    }
  }
  return -1;
}

bool QMMemberTableView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && rowClick_) {
    const int index = rowForView(qobject_cast<QWidget*>(watched));
    if (index >= 0) rowClick_(index);
  }
  return QScrollArea::eventFilter(watched, event);
}
