/*
 * Table view that logs and accepts each key press without handling it, and ignores keyboard
 * search.
 */
#include "qmviews/qmtableview.h"

#include <QKeyEvent>

#include "qmsdk/qmsdklogging.h"
#include "qmviews_internal.h"

QMTableView::QMTableView(QWidget* parent) : QTableView(parent) {}

void QMTableView::keyPressEvent(QKeyEvent* event) {
  QMLogInfo(qmviews::kModule, "Key Down");
  event->accept();
}

void QMTableView::keyboardSearch(const QString&) {}
