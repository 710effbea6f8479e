// A table view without keyboard handling: every key press is taken, logged
// ("Key Down") and dropped, so no keyboard selection or type-select.
//
// REQUIRES: the main thread for everything.
#ifndef QMVIEWS_QMTABLEVIEW_H
#define QMVIEWS_QMTABLEVIEW_H

#include <QTableView>
#include <memory>

// Declares nothing; kept for the owners that set one.
class QMTableViewKeyDownDelegate {
 public:
  virtual ~QMTableViewKeyDownDelegate() = default;
};

class QMTableView : public QTableView {
 public:
  explicit QMTableView(QWidget* parent = nullptr);

  void setKeyDownDelegate(std::shared_ptr<QMTableViewKeyDownDelegate> delegate) {
    keyDownDelegate_ = std::move(delegate);
  }
  const std::shared_ptr<QMTableViewKeyDownDelegate>& keyDownDelegate() const {
    return keyDownDelegate_;
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // Type-select goes through here too.
  void keyboardSearch(const QString& search) override;

 private:
  std::shared_ptr<QMTableViewKeyDownDelegate> keyDownDelegate_;
};

#endif  // QMVIEWS_QMTABLEVIEW_H
