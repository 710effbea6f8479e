#include "uikit/page_view.h"

#include "qt_convert.h"
#include "uikit/main_thread.h"

namespace uikit {

PageView::PageView(QWidget* parent) : QTextEdit(parent) {
  UIKIT_REQUIRE_MAIN_THREAD();
  setReadOnly(true);
  // Selectable for copying; links are text like any other. No keyboard
  // selection: it would show a caret in a page nobody edits.
  setTextInteractionFlags(Qt::TextSelectableByMouse);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void PageView::setPage(const std::string& utf8) {
  UIKIT_REQUIRE_MAIN_THREAD();
  setHtml(toQString(utf8));
}

std::string PageView::plainText() const { return toUtf8(toPlainText()); }

}  // namespace uikit
