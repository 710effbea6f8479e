// The strip inside the video area that tells users they are alone in the
// meeting, with two links in its sentence: the first runs what the layout
// chose (the invitation page, or calling the invited members), the second
// copies the meeting's code. A user who is not staff, shown the variant with
// invited members, sees one fixed sentence from then on.
//
// The main video view creates and places it; the layout shows and hides it;
// the toast manager only keeps it. Texts are plain text, never markup.
//
// REQUIRES: the main thread, but for hiddenToastView (any thread).
#ifndef QMVIEWS_QMONEPERSONTOASTVIEW_H
#define QMVIEWS_QMONEPERSONTOASTVIEW_H

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "qmsdk/qmlifetime.h"
#include "qmviews/qmbuttons.h"
#include "qmviews/qmview.h"
#include "uikit/controls.h"
#include "uikit/image_view.h"

struct QMConferenceItemModel;
class QMToastManager;

class QMOnePersonToastView : public QMView {
 public:
  explicit QMOnePersonToastView(QWidget* parent = nullptr);

  // Builds the strip; its owner calls it once.
  void setupView();
  // Stores the flag, sets the texts for it, lays out, shows the strip, then
  // keeps handler and the meeting's details.
  void showToastWithMeetingInfo(std::shared_ptr<QMConferenceItemModel> meetingInfo,
                                bool isOneMember, QMHandler addMemberHandle);
  void updateTextContext(bool isOneMember);
  void hiddenToastView();
  // Places the elements by the language: on the row's lines, one after
  // the other from the row's start, each as wide as its text.
  void layoutContent();

  void addMemberButtonPressed();
  // Puts exactly the meeting's password on the clipboard, queues the copy
  // notice and hides the strip. Without details (or password) the clipboard
  // is left alone.
  void copyButtonPressed();
  void closeButtonPressed();

  // Where the copy notice goes (null: the shared manager). Not owned.
  void setToastManager(QMToastManager* manager) { toasts_ = manager; }

  bool isOneMember() const { return isOneMember_; }
  const std::shared_ptr<QMConferenceItemModel>& meetingInfo() const { return meetingInfo_; }

  uikit::ImageView* infoImageView = nullptr;
  uikit::Label* text1 = nullptr;
  NXFancyButton* addMemberButton = nullptr;
  uikit::Label* text2 = nullptr;
  NXFancyButton* passwordCopyButton = nullptr;
  uikit::Label* text3 = nullptr;
  NXFancyButton* closeButton = nullptr;
  uikit::Label* text_qenmeetingPc = nullptr;

  // The design's frames of the five sentence elements (x, y, width, height,
  // origin at the bottom left), one row per flag and language; the layout
  // takes their lines and the first one's start.
  struct LayoutRow {
    bool isOneMember;
    bool english;
    uikit::Rect text1, addMember, text2, copy, text3;
  };
  static constexpr size_t kLayoutRowCount = 4;
  static const LayoutRow kLayoutRows[kLayoutRowCount];
  static const LayoutRow& layoutRowFor(bool isOneMember, bool english);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QMHandler addMemberBlock_;
  std::shared_ptr<QMConferenceItemModel> meetingInfo_;
  bool isOneMember_ = false;
  QMToastManager* toasts_ = nullptr;
  QMLifetime lifetime_;
};

#endif  // QMVIEWS_QMONEPERSONTOASTVIEW_H
