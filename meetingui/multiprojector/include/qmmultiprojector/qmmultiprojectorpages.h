// The invite page's and the share confirmation's windows: floating,
// frameless, centred on the main screen at their first show and kept where
// the user leaves them. Each draws its controller (qmmultiprojectorinvite.h,
// qmmultiprojectorconfirm.h) and hands it the presses; the controllers keep
// every piece of state.
//
// REQUIRES: the main thread; the controllers outlive the windows.
#ifndef QMMULTIPROJECTOR_QMMULTIPROJECTORPAGES_H
#define QMMULTIPROJECTOR_QMMULTIPROJECTORPAGES_H

#include <vector>

#include "qmmultiprojector/qmmultiprojectorconfirm.h"
#include "qmmultiprojector/qmmultiprojectorinvite.h"
#include "qmparticipants/qmsearchresults.h"
#include "qmviews/qmbuttons.h"
#include "qmviews/qmview.h"
#include "uikit/controls.h"
#include "uikit/window.h"

class QVBoxLayout;

class QMMultiProjectorInvitePageWidget : public QMView {
 public:
  static constexpr int kWidth = 440;
  static constexpr int kHeight = 560;
  explicit QMMultiProjectorInvitePageWidget(QMMultiProjectorInviteViewController& page,
                                            QWidget* parent = nullptr);
  ~QMMultiProjectorInvitePageWidget() override;
  void refresh();

  // These pointers start null and, being raw, delete nothing when this object goes. Qt deletes a
  // child widget together with its parent, so a copy of one of them must not be kept past the
  // page's life.
  uikit::Label* titleLabel = nullptr;
  uikit::Label* tipsLabel = nullptr;
  QMSearchField* searchTextField = nullptr;
  NXFancyButton* searchCloseButton = nullptr;
  QWidget* searchResultView = nullptr;
  uikit::Label* selectedLabel = nullptr;
  QWidget* labelInitView = nullptr;
  QMRoundBox* dialogView = nullptr;
  uikit::Label* dialogTitle = nullptr;
  QMRoundButton* dialogConfirmButton = nullptr;
  uikit::CheckBox* selectCallPhoneButton = nullptr;
  NXFancyButton* callDescButton = nullptr;
  QMRoundView* confirmShareView = nullptr;
  NXFancyButton* confirmShareButton = nullptr;
  QMRoundView* cancelView = nullptr;
  NXFancyButton* cancelButton = nullptr;
  NXFancyButton* closeButton = nullptr;

  // Returns the member itself, not a copy, so a rebuild of the list changes what a held reference
  // shows and can invalidate iterators into it.
  const std::vector<QMSearchResultCellView*>& resultRows() const { return resultRows_; }
  const std::vector<QMSearchResultCellView*>& selectedRows() const { return selectedRows_; }

 private:
  // Serves both lists, so layout and rows must belong together: resultsLayout_ with resultRows_,
  // selectedLayout_ with selectedRows_. rows is taken by reference because the caller's member is
  // updated in place.
  void rebuild(QVBoxLayout* layout, std::vector<QMSearchResultCellView*>& rows, bool selected);
  void clearSearchText();
  QMMultiProjectorInviteViewController& page_;
  QVBoxLayout* resultsLayout_ = nullptr;
  QVBoxLayout* selectedLayout_ = nullptr;
  // Plain pointers to the row widgets: clearing the vector destroys no widget, and deleting a
  // widget leaves its entry dangling. Both have to change together.
  std::vector<QMSearchResultCellView*> resultRows_;
  std::vector<QMSearchResultCellView*> selectedRows_;
};

class QMMultiProjectorConfirmRowView : public QMView {
 public:
  explicit QMMultiProjectorConfirmRowView(QWidget* parent = nullptr);
  uikit::CheckBox* checkBox = nullptr;
  uikit::Label* name = nullptr;
  uikit::Label* desc = nullptr;
  uikit::Label* statusLabel = nullptr;
  NXFancyButton* deleteButton = nullptr;
};

class QMMultiProjectorConfirmPageWidget : public QMView {
 public:
  static constexpr int kWidth = 400;
  static constexpr int kHeight = 460;
  explicit QMMultiProjectorConfirmPageWidget(QMMultiProjectorConfirmViewController& page,
                                             QWidget* parent = nullptr);
  void refresh();

  uikit::Label* titleLabel = nullptr;
  uikit::Label* tipsLabel = nullptr;
  uikit::CheckBox* selectAllButton = nullptr;
  QMRoundView* confirmShareView = nullptr;
  NXFancyButton* confirmShareButton = nullptr;
  QMRoundView* cancelShareView = nullptr;
  NXFancyButton* cancelButton = nullptr;
  NXFancyButton* closeButton = nullptr;
  const std::vector<QMMultiProjectorConfirmRowView*>& rows() const { return rows_; }

 private:
  QMMultiProjectorConfirmViewController& page_;
  QVBoxLayout* rowsLayout_ = nullptr;
  // Non-owning, like the invite page's row lists: an entry must go when its widget does, since
  // rows() hands these pointers out.
  std::vector<QMMultiProjectorConfirmRowView*> rows_;
};

// One of the two pages' windows; page is the widget's controller.
template <class Page, class Widget>
class QMMultiProjectorPageWindowController : public uikit::WindowController {
 public:
  // Only binds the reference; view_ is still null afterwards, and neither window nor view is made
  // here.
  explicit QMMultiProjectorPageWindowController(Page& page) : page_(page) {}
  // This body runs before the base class is torn down, so the view goes first. Qt takes a deleted
  // child out of its parent, which keeps a parent destroyed later from deleting it again. With no
  // view made, view_ is null and the delete does nothing.
  ~QMMultiProjectorPageWindowController() override {
    delete view_;
    view_ = nullptr;
  }
  // window() is called for its effect, not its result: view_ is null until the window has loaded.
  // The controller keeps ownership of the returned widget, so callers must not delete it.
  Widget* pageView() {
    window();
    return view_;
  }
  void show();
  // Testing isWindowLoaded() first keeps a close before the first show from reaching window(). The
  // window is hidden, not destroyed, so view_ stays valid for the next show.
  void close() {
    if (isWindowLoaded()) window()->hide();
  }
  // window() is not called through a const object here, hence the cast. The && stops at an
  // unloaded window: a page that was not opened yet answers false without touching window().
  bool isShown() const {
    auto* self = const_cast<QMMultiProjectorPageWindowController*>(this);
    return isWindowLoaded() && self->window()->isVisible();
  }

 protected:
  // The unique_ptr passes ownership of the new window to the caller.
  std::unique_ptr<uikit::Window> loadWindow() override;
  void windowDidLoad() override;

 private:
  Page& page_;
  // Owned here and deleted in the destructor; null until the view exists.
  Widget* view_ = nullptr;
};

using QMMultiProjectorInviteWindowController =
    QMMultiProjectorPageWindowController<QMMultiProjectorInviteViewController,
                                         QMMultiProjectorInvitePageWidget>;
using QMMultiProjectorConfirmWindowController =
    QMMultiProjectorPageWindowController<QMMultiProjectorConfirmViewController,
                                         QMMultiProjectorConfirmPageWidget>;

#endif  // QMMULTIPROJECTOR_QMMULTIPROJECTORPAGES_H
