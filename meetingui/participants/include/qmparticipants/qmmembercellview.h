// One row of the member list: paints one member in its normal look (also
// what the list applies right after configuring the row) and its hover
// look. The buttons are the list's to wire; the row changes nothing in the
// meeting.
//
// REQUIRES: the main thread for everything.
#ifndef QMPARTICIPANTS_QMMEMBERCELLVIEW_H
#define QMPARTICIPANTS_QMMEMBERCELLVIEW_H

#include <functional>
#include <memory>
#include <string>

#include "qmparticipants/qmavrowview.h"
#include "qmparticipants/qmnamedimageview.h"
#include "qmviews/qmbuttons.h"
#include "qmviews/qmview.h"
#include "uikit/controls.h"
#include "uikit/image_view.h"

class QMFeedClient;
class QMConferenceManagerProtocol;

// A button's picture by its name in the library's bundle; the name is kept
// as the button's "imageName" property.
void QMSetButtonImageNamed(QMTitledButton* button, const std::string& name);
std::string QMButtonImageName(const QWidget* button);

class QMMemberCellView : public QMAVRowView {
 public:
  static constexpr const char* kIdentifier = "QMMemberCellView";
  static constexpr int kRowHeight = 56;
  static constexpr int kRowWidth = 300;
  // The width budget of an offline member's name.
  static constexpr int kOfflineNameBitWidth = 13;

  explicit QMMemberCellView(QWidget* parent = nullptr);
  ~QMMemberCellView() override;

  // The fixed look; it takes the place of the base's.
  void awakeFromNib() override;

  // Painted at the next mouseExited or mouseEntered.
  void setClient(std::shared_ptr<QMFeedClient> client) {
    client_ = std::move(client);
    paintedOnline_ = false;
  }
  const std::shared_ptr<QMFeedClient>& client() const { return client_; }
  void setIsRequestForMasterMode(bool value) { isRequestForMasterMode_ = value; }
  bool isRequestForMasterMode() const { return isRequestForMasterMode_; }
  void setRightMouseClickHandler(std::function<void()> handler) {
    rightMouseClickHandler_ = std::move(handler);
  }

  void mouseExited() override;
  void mouseEntered() override;
  void showCallButton();
  void descStr();
  // Repaints only the microphone, in the look the row is in (normal or
  // hover); false when the row does not show its member's microphone (not
  // painted for it, or painted as offline): it needs a whole paint then.
  bool showMicrophoneState();

  // Whether this user may act on the member's microphone (the host images).
  bool userMayControlMember() const;

  // Outlets.
  uikit::ImageView* avator() const { return avator_; }
  QMRoomBackView* avatorView() const { return avatorView_; }
  uikit::Label* roomTips() const { return roomTips_; }
  QMRoundView* ownRoundView() const { return ownRoundView_; }
  uikit::Label* ownTips() const { return ownTips_; }
  uikit::Label* name() const { return name_; }
  uikit::Label* desc() const { return desc_; }
  QMRoundBox* hoverLine() const { return hoverLine_; }
  QMRoundView* microphoneView() const { return microphoneView_; }
  NXFancyButton* microphoneButton() const { return microphoneButton_; }
  QMNamedImageView* microphoneImageView() const { return microphoneImageView_; }
  QMRoundView* hangupBackView() const { return hangupBackView_; }
  NXFancyButton* hangupButton() const { return hangupButton_; }
  QMRoundView* itemMoreView() const { return itemMoreView_; }
  NXFancyButton* itemMoreButton() const { return itemMoreButton_; }
  QMNamedImageView* itemMoreImageView() const { return itemMoreImageView_; }
  NXFancyButton* lockButton() const { return lockButton_; }
  QMRoundView* callBackView() const { return callBackView_; }
  NXFancyButton* callExtPhoneButton() const { return callExtPhoneButton_; }
  NXFancyButton* callCellPhoneButton() const { return callCellPhoneButton_; }
  uikit::Label* callStatus() const { return callStatus_; }
  QMRoundView* callStaffBackView() const { return callStaffBackView_; }
  NXFancyButton* callStaffExtPhoneButton() const { return callStaffExtPhoneButton_; }
  QMRoundBox* callStaffLine() const { return callStaffLine_; }
  QMImageButton* callDetailButton() const { return callDetailButton_; }

  // Shown as in the meeting (the user always is), with its microphone and
  // more-actions controls, not the call ones.
  bool shownOnline() const;
  // Where the name and the description stand, from the bottom left of the
  // text column.
  uikit::Point nameOrigin() const { return nameOrigin_; }
  uikit::Point descOrigin() const { return descOrigin_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // An online member has the microphone, more-actions and pin controls, an
  // offline one the call controls; a recycled row never keeps the others.
  void showControlsOf(bool online, bool hover);
  void showPicture();
  void showHostBadge();
  void setRowBackground(const QMColor& color);
  void setMicrophoneImage(const std::string& name);
  void showMicrophone(int64_t mute, bool hover);
  void placeText(uikit::Label* label, uikit::Point origin);
  QPoint textOrigin(int labelHeight, uikit::Point origin) const;
  void layoutOutlets();
  void fitTextColumn();
  std::shared_ptr<QMConferenceManagerProtocol> manager() const;

  std::shared_ptr<QMFeedClient> client_;
  bool isRequestForMasterMode_ = false;
  // The last look painted: under the pointer or not, and of an online member.
  bool hovered_ = false;
  bool paintedOnline_ = false;
  std::function<void()> rightMouseClickHandler_;
  uikit::Point nameOrigin_{0, 20};
  uikit::Point descOrigin_{0, 10};

  uikit::ImageView* avator_;
  QMRoomBackView* avatorView_;
  uikit::ImageView* roomImageView_;
  QMRoundView* roomRoundView_;
  uikit::Label* roomTips_;
  QMRoundView* ownRoundView_;
  uikit::Label* ownTips_;
  uikit::View* textColumn_;
  uikit::Label* name_;
  uikit::Label* desc_;
  QMRoundBox* hoverLine_;
  uikit::ImageView* shareIconImage_;
  QMRoundView* microphoneView_;
  NXFancyButton* microphoneButton_;
  QMNamedImageView* microphoneImageView_;
  QMRoundView* hangupBackView_;
  NXFancyButton* hangupButton_;
  NXFancyButton* hangupTransprantButton_;
  QMRoundView* itemMoreView_;
  NXFancyButton* itemMoreButton_;
  QMNamedImageView* itemMoreImageView_;
  NXFancyButton* lockButton_;
  QMRoundView* callBackView_;
  NXFancyButton* callExtPhoneButton_;
  NXFancyButton* callCellPhoneButton_;
  uikit::Label* callStatus_;
  QMRoundView* callStaffBackView_;
  NXFancyButton* callStaffExtPhoneButton_;
  QMRoundBox* callStaffLine_;
  QMImageButton* callDetailButton_;
};

#endif  // QMPARTICIPANTS_QMMEMBERCELLVIEW_H
