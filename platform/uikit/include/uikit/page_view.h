// A read-only page of rich text (Qt's subset of HTML: headings, paragraphs,
// lists, emphasis, tables) that scrolls when it is longer than the view. The
// page is shown as a person reads it, never as its markup; links are not
// followed and nothing is run.
//
// REQUIRES: the main thread for everything.
#ifndef UIKIT_PAGE_VIEW_H
#define UIKIT_PAGE_VIEW_H

#include <QTextEdit>
#include <string>

#include "uikit/geometry.h"
#include "uikit/view.h"

namespace uikit {

class PageView : public QTextEdit {
  Q_OBJECT

 public:
  explicit PageView(QWidget* parent = nullptr);

  void setFrame(Rect frame) { uikit::setFrame(this, frame); }
  Rect frame() const { return frameOf(this); }

  // utf8 is the page's markup.
  void setPage(const std::string& utf8);
  // The text as the page shows it, without its markup.
  std::string plainText() const;
};

}  // namespace uikit

#endif  // UIKIT_PAGE_VIEW_H
