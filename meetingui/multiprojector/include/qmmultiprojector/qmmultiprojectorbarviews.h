// The sharing bar's widgets: the bar with its tool strip and fold-out
// panels, the two-button dialog, the room call panel, the member panel and
// its outline rows. Each draws a model of qmmultiprojectorviewbar.h,
// qmmultiprojectordialogs.h or qmmultiprojectormemberlist.h and hands its
// presses to it; none keeps meeting state of its own.
//
// Frames come from the models in bottom-left coordinates and are turned
// into the kit's here, once.
//
// REQUIRES: the main thread; the models outlive their widgets.
#ifndef QMMULTIPROJECTOR_QMMULTIPROJECTORBARVIEWS_H
#define QMMULTIPROJECTOR_QMMULTIPROJECTORBARVIEWS_H

#include <memory>
#include <string>
#include <vector>

#include "qmmultiprojector/qmmultiprojectordialogs.h"
#include "qmmultiprojector/qmmultiprojectormemberlist.h"
#include "qmmultiprojector/qmmultiprojectorviewbar.h"
#include "qmsdk/qmlifetime.h"
#include "qmviews/qmbuttons.h"
#include "qmviews/qmview.h"
#include "uikit/controls.h"
#include "uikit/image_view.h"
#include "uikit/key_monitor.h"

class QMFeedClient;
class QVBoxLayout;

// Whether the widget shows once its parent does.
bool QMMultiProjectorShown(const QWidget* widget);

class QMMultiProjectorDialogWidget : public QMRoundView {
 public:
  QMMultiProjectorDialogWidget(QMMultiProjectorDialogView& model, QWidget* parent);
  // Texts, colours and the frames for the interface language.
  void refresh();

  uikit::Label* title = nullptr;
  uikit::Label* desc = nullptr;
  QMRoundButton* firstButton = nullptr;
  QMRoundButton* secondButton = nullptr;
  NXFancyButton* closeButton = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QMMultiProjectorDialogView& model_;
};

class QMMultiProjectorCallAllWidget : public QMRoundView {
 public:
  QMMultiProjectorCallAllWidget(QMMultiProjectorCallAllView& model, QWidget* parent);
  void layoutSubviews();

  uikit::Label* inRoomLabel = nullptr;
  QMRoundView* inRoomRoundView = nullptr;
  uikit::Label* callOtherLabel = nullptr;
  NXFancyButton* callOtherButton = nullptr;
  uikit::ImageView* callOtherImageView = nullptr;
  uikit::Label* callOtherTips = nullptr;
  uikit::Label* notInRoomLabel = nullptr;
  QMRoundView* notInRoomRoundView = nullptr;
  uikit::Label* callAllLabel = nullptr;
  NXFancyButton* callAllButton = nullptr;
  QMRoundBox* splitLine = nullptr;
  uikit::Label* callTipsLabel = nullptr;
  NXFancyButton* closeButton = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QMMultiProjectorCallAllView& model_;
};

// One member of the panel's outline, 64 high.
class QMOutlineMemberView : public QMView {
 public:
  static constexpr int kWidth = 360;
  explicit QMOutlineMemberView(QWidget* parent = nullptr);
  ~QMOutlineMemberView() override;

  // Set before setClient.
  bool isOpenAudioMeeting = false;
  // Shows the member; staff users see a room's city and business unit.
  void setClient(const std::shared_ptr<QMFeedClient>& client, bool staff);
  // The controls and texts from the member's current state.
  void callingTips();
  const std::shared_ptr<QMFeedClient>& client() const { return client_; }

  uikit::ImageView* avator = nullptr;
  QMRoundView* avatorView = nullptr;
  uikit::Label* name = nullptr;
  uikit::Label* desc = nullptr;
  QMRoundBox* splitLine = nullptr;
  QMRoundView* buttonHoverBox = nullptr;
  NXFancyButton* callButton = nullptr;
  NXFancyButton* microphoneButton = nullptr;
  QMRoundView* inviteOrDeleteView = nullptr;
  uikit::Label* inviteOrDeleteLabel = nullptr;
  NXFancyButton* inviteOrDeleteButton = nullptr;
  QMRoundView* callOnlineTipsView = nullptr;
  QMRoundView* hangupBackView = nullptr;
  uikit::Label* callingAudioLabel = nullptr;
  uikit::Label* inviteCallingLabel = nullptr;
  uikit::Label* callRejectLabel = nullptr;

 private:
  std::shared_ptr<QMFeedClient> client_;
  QMLifetime lifetime_;
};

class QMOutlineHeaderView : public QMView {
 public:
  explicit QMOutlineHeaderView(const std::string& title, QWidget* parent = nullptr);
  uikit::Label* headerTitle = nullptr;
};

// The member panel: the outline above the mute-all bar (shown with the
// audio meeting open) and the add button.
class QMMultiProjectorMemberPanelWidget : public QMView {
 public:
  QMMultiProjectorMemberPanelWidget(QMMultiProjectorMemberListViewController& model, QWidget* parent);
  // Rebuilds the rows from the model's outline.
  void reloadData();

  // Row views in outline order: a header or a member row.
  const std::vector<QWidget*>& rows() const { return rows_; }
  QMOutlineMemberView* memberRow(size_t row) const;
  QWidget* outline() const { return outline_; }
  QMView* bottomBar() const { return bottomBar_; }
  NXFancyButton* muteAllButton() const { return muteAll_; }
  NXFancyButton* addButton() const { return add_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutSubviews();
  // The confirmation the last press asked for, in the popover manager's
  // dialog beside the button.
  void showDialogAt(QWidget* button);
  QMMultiProjectorMemberListViewController& model_;
  QWidget* scroll_ = nullptr;
  QWidget* outline_ = nullptr;
  QVBoxLayout* rowsLayout_ = nullptr;
  std::vector<QWidget*> rows_;
  QMView* bottomBar_ = nullptr;
  uikit::Label* allMemberLabel_ = nullptr;
  NXFancyButton* muteAll_ = nullptr;
  NXFancyButton* add_ = nullptr;
};

class QMMultiProjectorViewBarWidget : public QMRoundView {
 public:
  // The status after the name ("is projecting"): its size, and the smallest
  // it is drawn at to fit beside a name.
  static constexpr int kSharingTextSize = 14;
  static constexpr int kSharingTextSmallest = 11;

  // Draws bar and hands it its presses; bar must outlive the widget.
  QMMultiProjectorViewBarWidget(QMMultiProjectorViewBar& bar, QWidget* parent = nullptr);
  ~QMMultiProjectorViewBarWidget() override;
  // Sizes, texts and visibility from the bar.
  void refresh();

  QMRoundView* shareToolBarView = nullptr;
  QMRoundView* memberView = nullptr;
  QMRoundView* callAllView = nullptr;
  QMMultiProjectorDialogWidget* dialogView = nullptr;
  QMMultiProjectorDialogWidget* callAllDialogView = nullptr;
  QMMultiProjectorCallAllWidget* callAllWithRoomView = nullptr;
  QMMultiProjectorMemberPanelWidget* memberPanel = nullptr;

  QMRoundView* shareBarIconBackView = nullptr;
  uikit::ImageView* shareImageIcon = nullptr;
  uikit::Label* shareOwnTextField = nullptr;
  uikit::Label* shareingTextField = nullptr;
  uikit::Label* shareTimerTextField = nullptr;
  QWidget* showMemberBackView = nullptr;
  QWidget* showCallBackView = nullptr;
  QMRoundView* stopBackView = nullptr;
  uikit::ImageView* showMemberIcon = nullptr;
  NXFancyButton* showTipsButton = nullptr;
  uikit::ImageView* memberButtonClickedImageView = nullptr;
  QMRoundView* memberCountBackView = nullptr;
  uikit::Label* memberCountLabel = nullptr;
  NXFancyButton* memberViewButton = nullptr;
  uikit::ImageView* callButtonClickedImageView = nullptr;
  uikit::ImageView* showCallIcon = nullptr;
  NXFancyButton* callAllButton = nullptr;
  uikit::Label* stopShareLabel = nullptr;
  NXFancyButton* stopShareButton = nullptr;

 private:
  void shareBarFrame();
  void placeSharingText();
  QMMultiProjectorViewBar& bar_;
  // Escape closes the member panel as it closes a popover; the bar's window
  // never takes the keyboard, so the press is watched application-wide.
  std::unique_ptr<uikit::KeyDownMonitor> escape_;
  QMMultiProjectorMemberListViewController* memberModel_ = nullptr;
};

#endif  // QMMULTIPROJECTOR_QMMULTIPROJECTORBARVIEWS_H
