// The call-staff popover of an offline staff member's row: call the person
// the default way (the extension first, else the mobile phone) or the
// mobile phone directly. Closing gives the row's detail button its normal
// picture back.
//
// REQUIRES: the main thread for everything.
#ifndef QMPARTICIPANTS_QMCALLSTAFFVIEWCONTROLLER_H
#define QMPARTICIPANTS_QMCALLSTAFFVIEWCONTROLLER_H

#include <QPointer>
#include <memory>
#include <string>

#include "qmsdk/qmlifetime.h"
#include "qmviews/qmpopoverviewmanager.h"

class QMFeedClient;
class QMImageButton;
class QMRoundView;
class QMRoundBox;
class NXFancyButton;
namespace uikit {
class Label;
}

class QMCallStaffViewController : public QMPopoverContentViewController {
 public:
  static constexpr const char* kClassName = "QMCallStaffViewController";

  QMCallStaffViewController(const std::string& nibName, std::shared_ptr<QMBundle> bundle);
  uikit::Size preferredContentSize() const override { return uikit::Size{220, 121}; }

  void setClient(std::shared_ptr<QMFeedClient> client) { client_ = std::move(client); }
  const std::shared_ptr<QMFeedClient>& client() const { return client_; }
  void setDetailButton(QMImageButton* button) { detailButton_ = button; }
  QMImageButton* detailButton() const { return detailButton_; }

  void callExtensionButtonPressed();
  void callCellPhoneButtonPressed();
  void popoverDidClose();

  // Outlets (null before the view loads).
  uikit::Label* callExtensionLabel() const { return callExtensionLabel_; }
  uikit::Label* callExtensionDesc() const { return callExtensionDesc_; }
  uikit::Label* callExtensionDescEn() const { return callExtensionDescEn_; }
  uikit::Label* callCellPhoneLabel() const { return callCellPhoneLabel_; }
  uikit::Label* callCellPhoneDesc() const { return callCellPhoneDesc_; }

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  void setupView();

  std::shared_ptr<QMFeedClient> client_;
  QPointer<QMImageButton> detailButton_;
  QMLifetime lifetime_;
  QMRoundBox* callStaffLine_ = nullptr;
  QMRoundView* callExtensionView_ = nullptr;
  QMRoundView* callCellPhoneView_ = nullptr;
  uikit::Label* callExtensionLabel_ = nullptr;
  uikit::Label* callExtensionDesc_ = nullptr;
  uikit::Label* callExtensionDescEn_ = nullptr;
  uikit::Label* callCellPhoneLabel_ = nullptr;
  uikit::Label* callCellPhoneDesc_ = nullptr;
};

#endif  // QMPARTICIPANTS_QMCALLSTAFFVIEWCONTROLLER_H
