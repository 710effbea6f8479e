// The meeting-information and phone-join popovers.
//
// Information: the meeting's name, time, code, password and link, each with a
// copy button, and a button that copies a whole invitation text. Internal
// users see the appointment the conference service fetched (it wins once
// set); external users the host's interface options, whose empty rows hide.
// A copy tells the host (when it answers), empties the clipboard and writes
// the copied text, closes the popover and shows the row's toast.
//
// Phone join: six dial-in lines "<country>    <number>" from list positions
// 0 to 5 (lines past the list's end are empty), and a button that opens the
// service's page of every number on the web host setting.
//
// REQUIRES: the main thread for everything but the web host setting.
#ifndef QMPARTICIPANTS_QMMEETINGINFO_H
#define QMPARTICIPANTS_QMMEETINGINFO_H

#include <array>
#include <cstddef>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "qmparticipants/qmmeetinghost.h"
#include "qmviews/qmbuttons.h"
#include "qmviews/qmpopoverviewmanager.h"
#include "qmviews/qmroundviews.h"
#include "uikit/controls.h"
#include "uikit/geometry.h"

class QMFeedClient;
class QMToastManager;
struct QMConferenceItemModel;

class QMMeetingInfoViewController : public QMPopoverContentViewController {
 public:
  static constexpr const char* kClassName = "QMMeetingInfoViewController";
  enum class CopyRow { kCode, kPassword, kLink, kInvitation };

  QMMeetingInfoViewController(const std::string& nibName, std::shared_ptr<QMBundle> bundle);
  ~QMMeetingInfoViewController() override;

  void setMeetingInfo(std::shared_ptr<QMConferenceItemModel> info);
  void setMeetingGuiConfig(const std::optional<QMMeetingGuiTexts>& config);
  void setPublisher(std::shared_ptr<QMFeedClient> publisher) { publisher_ = std::move(publisher); }
  void setDelegate(std::shared_ptr<QMMeetingHostDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  // Null: the shared one.
  void setToastManager(QMToastManager* toasts) { toasts_ = toasts; }

  void setupView();
  void updateLayout();

  void copyPasswordButtonPressed() { copy(CopyRow::kCode); }
  void meetingSecretButtonPressed() { copy(CopyRow::kPassword); }
  void urlButtonPressed() { copy(CopyRow::kLink); }
  void meetingShareButtonPressed() { copy(CopyRow::kInvitation); }
  void copy(CopyRow row);
  // What a row's copy button copies now; nothing for an absent value.
  std::optional<std::string> copiedText(CopyRow row) const;
  // The invitation text: the options' share text, or the eight texts of
  // the appointment joined.
  std::string invitationText() const;

  // The popover's size once laid out, and the rows' background.
  uikit::Size contentSize() const { return contentSize_; }
  uikit::Rect idAndLinkBackFrame() const;

  uikit::Label* meetingNameLabel = nullptr;
  uikit::Label* timeLabel = nullptr;
  uikit::Label* startEndTextField = nullptr;
  uikit::Label* passwordLabel = nullptr;
  uikit::Label* passwordTextField = nullptr;
  NXFancyButton* passwordCopyButton = nullptr;
  uikit::Label* meetingSecretLabel = nullptr;
  uikit::Label* meetingSecret = nullptr;
  NXFancyButton* meetingSecretCopyButton = nullptr;
  QWidget* meetingSecretImg = nullptr;
  uikit::Label* linkLabel = nullptr;
  uikit::Label* meetingLinkUrl = nullptr;
  NXFancyButton* meetingUrlButton = nullptr;
  QWidget* meetingUrlImg = nullptr;
  uikit::Label* linkCpoyTips = nullptr;
  NXFancyButton* shareMeetingInfoButton = nullptr;
  QMRoundView* idAndLinkBackView = nullptr;
  QMRoundBox* hovLine = nullptr;

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  std::shared_ptr<QMConferenceItemModel> meetingInfo_;
  std::optional<QMMeetingGuiTexts> guiConfig_;
  std::shared_ptr<QMFeedClient> publisher_;
  std::shared_ptr<QMMeetingHostDelegate> delegate_;
  QMToastManager* toasts_ = nullptr;
  uikit::Size contentSize_{318, 236};
};

class QMPhoneEnterViewController : public QMPopoverContentViewController {
 public:
  static constexpr const char* kClassName = "QMPhoneEnterViewController";
  static constexpr size_t kLines = 6;
  static constexpr const char* kPhonePagePath = "/qenmeeting/web/webvc/conferencePhone";

  QMPhoneEnterViewController(const std::string& nibName, std::shared_ptr<QMBundle> bundle);
  ~QMPhoneEnterViewController() override;

  void setDailPhoneList(const std::optional<nlohmann::json>& list);
  void setupView();
  // Opens "https://<web host><kPhonePagePath>"; without a web host, a log
  // line and nothing opens.
  void morePhoneButtonPressed();

  // A dial-in line of list position i ("" past the list); entries that are
  // no dictionary, or whose texts are missing or no texts, give empty parts.
  static std::string lineText(const std::optional<nlohmann::json>& list, size_t i, bool english);
  std::string line(size_t i) const;

  // The service's web host (host and port only); "" turns the page off.
  // False (logged) for anything else. Any thread.
  static bool setWebHost(const std::string& host);
  static std::string webHost();

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  std::optional<nlohmann::json> list_;
  std::array<uikit::Label*, kLines> lines_{};
  uikit::Label* phoneTitleLabel_ = nullptr;
  uikit::Label* phoneDescLabel_ = nullptr;
  NXFancyButton* morePhone_ = nullptr;
};

#endif  // QMPARTICIPANTS_QMMEETINGINFO_H
