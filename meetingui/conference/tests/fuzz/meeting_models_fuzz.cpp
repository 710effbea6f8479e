// Member dictionaries and meeting-detail replies as the meeting service
// sends them, read into members, appointments, user objects and feeds: no
// crash, and a member always has the numbers the requests write. The input
// is a JSON text: an object is read as a member and as an appointment, an
// array as a member list.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "foundation/log.h"
#include "qmconference/qmconferenceitemmodel.h"
#include "qmconference/qmfeedclient.h"
#include "qmconference/qmsdkmeetinguser.h"
#include "qmsdk/qmdictionary.h"

namespace {

void readMember(const nlohmann::json& d) {
  auto p = std::make_shared<QMParticipant>(d);
  if (!p->memberType || !p->memberId || !p->appointmentId || !p->joinType) std::abort();
  const QMSDKMeetingUser fromMember(*p);
  const QMSDKMeetingUser fromDictionary(d);
  QMFeedClient feed;
  feed.uuid = p->memberUUID.value_or("");
  feed.participant = p;
  (void)feed.display();
  (void)feed.qenName();
  (void)feed.empId();
  (void)feed.participantUUID();
  (void)feed.isOnline();
  (void)feed.isCisioRoom();
  (void)feed.isMultiProjectorAudioOpen();
  (void)feed.isExtensionAndCellPhoneOnline();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    foundation::setLogSink([](foundation::LogLevel, std::string_view) {});
    return true;
  }();
  (void)quiet;
  const std::optional<nlohmann::json> parsed =
      QM_JSONObject(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed) return 0;
  if (parsed->is_array()) {
    for (const nlohmann::json& element : *parsed) readMember(element);
    return 0;
  }
  readMember(*parsed);
  const QMConferenceItemModel appointment(*parsed);
  if (appointment.memberList) {
    for (const QMParticipant& p : *appointment.memberList) {
      if (!p.memberType) std::abort();
    }
  }
  return 0;
}
