#include "qmmultiprojector/qmmultiprojectorconfirm.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmconference/qmfeedclient.h"
#include "qmmultiprojector/qmmultiprojectorreplies.h"
#include "qmsdk/qmmessagemode.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmsdkmeetingapiprotocol.h"

namespace {
constexpr const char* kConfirmLog = QMMultiProjectorConfirmViewController::kLog;
}  // namespace

QMMultiProjectorConfirmViewController::QMMultiProjectorConfirmViewController(Manager manager)
    : manager_(std::move(manager)) {}

void QMMultiProjectorConfirmViewController::showMultiProjectorConfirmDialogWithList(
    const std::vector<Feed>& list, bool selectedDefault, bool roomBusy, bool openAudio) {
  selectedDefault_ = selectedDefault;
  roomBusy_ = roomBusy;
  openAudio_ = openAudio;
  invited_.clear();
  selected_.clear();
  for (const Feed& member : list) {
    if (!member) continue;
    invited_.push_back(member);
  }
  if (selectedDefault_) selected_ = invited_;
}

bool QMMultiProjectorConfirmViewController::isRoomSelected(const Feed& member) const {
  if (!member) return false;
  return std::any_of(selected_.begin(), selected_.end(),
                     [&](const Feed& f) { return f->uuid == member->uuid; });
}

bool QMMultiProjectorConfirmViewController::skippedBySelectAll(const Feed& member) const {
  return roomBusy_ && !QMRoomStatusChoosable(member->roomBusyStatusForMultiProjector);
}

bool QMMultiProjectorConfirmViewController::isAllSelected() const {
  if (invited_.empty()) return false;
  for (const Feed& member : invited_) {
    if (skippedBySelectAll(member)) continue;
    if (!isRoomSelected(member)) return false;
  }
  return true;
}

bool QMMultiProjectorConfirmViewController::isRowEnabled(size_t row) const {
  return row < invited_.size() && !skippedBySelectAll(invited_[row]);
}

std::string QMMultiProjectorConfirmViewController::statusTextKey(size_t row) const {
  if (!roomBusy_ || row >= invited_.size()) return "";
  const QMRoomStatusRow* status = QMRoomStatusFor(invited_[row]->roomBusyStatusForMultiProjector);
  return status ? status->textKey : "";
}

void QMMultiProjectorConfirmViewController::unchoose(const Feed& member) {
  selected_.erase(std::remove_if(selected_.begin(), selected_.end(),
                                 [&](const Feed& f) { return f->uuid == member->uuid; }),
                  selected_.end());
}

void QMMultiProjectorConfirmViewController::roomCheckPressed(size_t row) {
  // A disabled box cannot be ticked.
  if (row < invited_.size() && isRowEnabled(row)) {
    const Feed& member = invited_[row];
    if (isRoomSelected(member)) {
      unchoose(member);
    } else {
      selected_.push_back(member);
    }
  }
}

void QMMultiProjectorConfirmViewController::selectedAllButtonPressed() {
  if (isAllSelected()) {
    selected_.clear();
    return;
  }
  for (const Feed& member : invited_) {
    if (skippedBySelectAll(member)) {
      QMLogInfo(kConfirmLog, "can not rob for %s because room status id %s", member->display().c_str(),
                member->roomBusyStatusForMultiProjector.value_or("").c_str());
      continue;
    }
    if (!isRoomSelected(member)) selected_.push_back(member);
  }
}

void QMMultiProjectorConfirmViewController::deleteMemberButtonPressed(size_t row) {
  if (row >= invited_.size()) return;
  const Feed member = invited_[row];
  invited_.erase(invited_.begin() + long(row));
  // Out of the list is out of the choice, so it is never sent.
  unchoose(member);
}

void QMMultiProjectorConfirmViewController::confirmButtonPressed() {
  QMMessageMode::sharedInstance().actionLog("confirm-dialog-share-button");
  if (selected_.empty()) return;
  std::vector<std::string> rooms;
  for (const Feed& member : selected_)
    if (member->participant && member->participant->memberType.value_or(0) == 2)
      rooms.push_back(member->uuid);
  const std::string uuids =
      QMMultiProjectorJoinUuids(QMMultiProjectorUuidList(QMMultiProjectorJoinUuids(rooms), "confirm"));
  auto api = manager_ ? manager_->meetingApi() : nullptr;
  if (!uuids.empty() && api) {
    if (roomBusy_) {
      api->multiScreenRobRoomWithAppointmentId(
          manager_->appointmentId(), uuids, openAudio_,
          [](const std::optional<nlohmann::json>&) { QMLogInfo(kConfirmLog, "multiScreenRobRoom success"); },
          [](const std::optional<std::string>&, const std::optional<std::string>&) {
            QMLogInfo(kConfirmLog, "multiScreenRobRoom failed");
          });
    } else {
      api->shareMultiScreenMemberForMemberUuid(
          uuids, int64_t(1), true, false,
          [](const std::optional<nlohmann::json>&) {
            QMLogInfo(kConfirmLog, "share for mutliProjector success");
          },
          [](const std::optional<std::string>&, const std::optional<std::string>&) {
            QMLogInfo(kConfirmLog, "share for mutliProjector failed");
          });
    }
  }
  closeButtonPressed();
}

void QMMultiProjectorConfirmViewController::cancelButtonPressed() {
  QMMessageMode::sharedInstance().actionLog("confirm-dialog-cancel-button");
  closeButtonPressed();
}

void QMMultiProjectorConfirmViewController::closeButtonPressed() {
  if (close_) close_();
}
