// The projection side's operations on the projection service: register a
// sender, ICE servers, meeting information, appointment details, track
// records. Each builds one request for DataExService: a GET to a full URL of
// the application's URL table or a signed POST to a service path.
//
// URL table: 2 the track endpoint (with its own query), 4 the inner-network
// register URL, 5 the register path under serviceBaseUrl; a missing entry is
// empty text (the request then fails as an unreachable host, status -1).
//
// Thread safety: every operation may run on any thread; the table is only
// read. All operations are synchronous: callbacks have run on the caller's
// thread when they return.
#ifndef INFOSERVICE_PROJECTOR_INFO_SERVICE_H
#define INFOSERVICE_PROJECTOR_INFO_SERVICE_H

#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "infoservice/data_ex_service.h"

namespace qmp {

using UrlTable = std::map<int, std::string>;

extern const char kIceServerListPath[];      // "/conference/gbc/getIceServerList"
extern const char kMeetingInfoPath[];        // "/conference/api/meetingInfo"
extern const char kAppointmentDetailPath[];  // "/conference/api/v2/detailAppointment"

class ProjectorProjectorInfoService {
 public:
  explicit ProjectorProjectorInfoService(UrlTable urls);

  // isInnerNet: GET entry 4 with sessionId, screenCode and clientversion as
  // query; else a signed POST to entry 5 that also carries caAppId.
  HttpReply GetRegister(const std::string& sessionId, const std::string& screenCode,
                        const std::string& clientversion);
  void GetIceServerList(const ReplyCallback& callback);
  // An empty iceServers sends no "iceServers" pair.
  void GetMeetingInfo(const std::string& meetingId, const std::string& meetingClientType,
                      const std::string& accessToken, const std::string& clientIdentifiers,
                      const std::string& ownerId, const std::string& sysUserId,
                      const std::string& sysUserToken, const std::string& iceServers,
                      const ReplyCallback& callback);
  void GetAppointmentDetail(const std::string& appointmentId, const ReplyCallback& callback);
  // Sets "agent", "project", "time" and "ts" in record, then GETs entry 2
  // with every non-null member as a query pair. A non-null member that is no
  // string throws nlohmann::json::type_error and nothing is sent.
  HttpReply SendTrackRecord(nlohmann::json& record);
  // Accepted and ignored: nothing is sent, the callback is never called.
  void ChangeVideoScreen(const std::string& text, int status, const ReplyCallback& callback);

 private:
  std::string Entry(int key) const;
  const UrlTable urls_;
};

}  // namespace qmp

#endif  // INFOSERVICE_PROJECTOR_INFO_SERVICE_H
