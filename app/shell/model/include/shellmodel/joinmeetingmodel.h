// The join-meeting model: listens to the four cloud-meeting events (created
// conference 4120, join parameters 2218, invitation 2221, will end 2224),
// turns their records into plain values for the join window's three blocks,
// and sends the cloud road's two requests: join a meeting (optionally with a
// password) and "the terminal is in / has left the meeting".
//
// Thread safety: the bridge calls the handlers on its delivery queues; each
// copies its record there and runs the rest on the main queue, in arrival
// order. So meetingE164, the requests and every block call belong to the
// main thread. Construct, call and destroy on the main thread.
#ifndef SHELLMODEL_JOINMEETINGMODEL_H
#define SHELLMODEL_JOINMEETINGMODEL_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "mtconvert/mtapirecords.h"
#include "shellmodel/nimboqenmodel.h"

namespace foundation {
struct Notification;
}

// A cloud meeting's join parameters, as the signalling service hands them.
class QenJoinMeetingData {
 public:
  std::string meetingDomain;
  std::string meetingCode;
  std::string memberUUID;
  std::string meetingUUID;
  std::string clientAppID;
  std::string meetingAppID;
  std::string meetingToken;  // a secret: never logged
  std::string userID;
  std::string meetingName;
};

struct QenMeetingWillEnd {
  uint64_t timeLimit = 0;  // seconds
  bool experience = false;
};

struct QenMeetingInvitation {
  std::string number;
  std::string name;
};

// The readers of the three records, from their raw bytes: nothing when the
// size is not the record's. Texts end at their first NUL or the array's end
// and keep only their longest valid UTF-8 prefix.
std::optional<QenJoinMeetingData> ReadQenJoinConfParam(const void* bytes, size_t size);
// The flag counts by its low byte only.
std::optional<QenMeetingWillEnd> ReadQenConfWillEndInfo(const void* bytes, size_t size);
std::optional<QenMeetingInvitation> ReadInvitedFromCsvParam(const void* bytes, size_t size);

class JoinMeetingModel : public NimboQenModel {
 public:
  // The password field of the join record holds this many bytes of UTF-8.
  static constexpr size_t kPasswordMaxBytes = 32;
  static constexpr size_t kNumberMaxBytes = 32;
  static constexpr uint32_t kCreateSuccess = 1000;

  JoinMeetingModel();
  ~JoinMeetingModel() override;

  // Called on the main thread; data is null on failure.
  std::function<void(bool success, uint64_t code, std::shared_ptr<const QenJoinMeetingData> data)>
      joinQenMeetingResultBlock;
  std::function<void(uint64_t seconds, bool experience)> qenMeetingWillEndBlock;
  std::function<void(const std::string& number, const std::string& name)> qenMeetingInvitedBlock;

  // The number most recently asked to join.
  const std::string& meetingE164() const { return meetingE164_; }

  // Joins the signed-in user's personal meeting room.
  void createQenMeeting();
  // False when nothing was sent: the stack has not started, or (the second
  // form) the password does not fit the record's 32 bytes, which would cut it
  // into a wrong one.
  bool joinQenMeeting(const std::string& number);
  bool joinQenMeeting(const std::string& number, const std::string& password);
  // 1: the terminal is in the meeting of meetingE164; 0: it has left.
  void notifyCsvConfState(uint8_t state);

  static void translateTQenJoinConfParam(const TQenJoinConfParam_Api& record, QenJoinMeetingData* data);

 private:
  bool sendJoin(const std::string& number, const std::string& password);
  void createConferenceResponse(uint32_t errorId, const std::string& number);
  void joinQenConfParamResult(bool success, uint32_t code, std::shared_ptr<const QenJoinMeetingData> data);
  void qenConfWillEndNotify(QenMeetingWillEnd info);
  void rcvInvitedFromCsvNotify(const QenMeetingInvitation& invitation);

  std::string meetingE164_;
  std::shared_ptr<bool> alive_;
};

#endif  // SHELLMODEL_JOINMEETINGMODEL_H
