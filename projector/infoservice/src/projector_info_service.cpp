#include "infoservice/projector_info_service.h"

#include <optional>
#include <utility>

#include "foundation/percent_encoding.h"
#include "foundation/url.h"

namespace qmp {

const char kIceServerListPath[] = "/conference/gbc/getIceServerList";
const char kMeetingInfoPath[] = "/conference/api/meetingInfo";
const char kAppointmentDetailPath[] = "/conference/api/v2/detailAppointment";

namespace {

constexpr int kTrackUrl = 2;
constexpr int kInnerRegisterUrl = 4;
constexpr int kRegisterPath = 5;
const char kCaAppId[] = "7668274";

// The pairs go at the end of the query, before any fragment. An unreadable
// URL is sent as is and fails as an unreachable host.
std::string WithQuery(const std::string& base,
                      const std::vector<std::pair<std::string, std::string>>& pairs) {
  const std::optional<foundation::Url> url = foundation::parseUrl(base);
  if (!url || pairs.empty()) return base;
  std::string out = base.substr(0, base.find('#'));
  bool first = !url->hasQuery || url->query.empty();
  if (!url->hasQuery) out += '?';
  for (const auto& p : pairs) {
    if (!first) out += '&';
    first = false;
    out += foundation::percentEncode(p.first) + "=" + foundation::percentEncode(p.second);
  }
  if (url->hasFragment) out += "#" + url->fragment;
  return out;
}

}  // namespace

ProjectorProjectorInfoService::ProjectorProjectorInfoService(UrlTable urls)
    : urls_(std::move(urls)) {}

std::string ProjectorProjectorInfoService::Entry(int key) const {
  auto it = urls_.find(key);
  return it == urls_.end() ? std::string() : it->second;
}

HttpReply ProjectorProjectorInfoService::GetRegister(const std::string& sessionId,
                                                     const std::string& screenCode,
                                                     const std::string& clientversion) {
  HttpReply reply;
  DataExService* service = DataExService::instance();
  if (service->isInnerNet.load()) {
    return service->HTTPSGetRequest(WithQuery(
        Entry(kInnerRegisterUrl),
        {{"sessionId", sessionId}, {"screenCode", screenCode}, {"clientversion", clientversion}}));
  }
  RequestParams params;
  params.set("sessionId", sessionId);
  params.set("screenCode", screenCode);
  params.set("clientversion", clientversion);
  params.set("caAppId", kCaAppId);
  service->HTTPSPostRequestWithSign(Entry(kRegisterPath), params,
                                    [&reply](int32_t status, const std::string& body) {
                                      reply.status = status;
                                      reply.body = body;
                                    });
  return reply;
}

void ProjectorProjectorInfoService::GetIceServerList(const ReplyCallback& callback) {
  DataExService::instance()->HTTPSPostRequestWithSign(kIceServerListPath, RequestParams(),
                                                      callback);
}

void ProjectorProjectorInfoService::GetMeetingInfo(
    const std::string& meetingId, const std::string& meetingClientType,
    const std::string& accessToken, const std::string& clientIdentifiers,
    const std::string& ownerId, const std::string& sysUserId, const std::string& sysUserToken,
    const std::string& iceServers, const ReplyCallback& callback) {
  RequestParams params;
  params.set("meetingId", meetingId);
  if (!iceServers.empty()) params.set("iceServers", iceServers);
  params.set("meetingClientType", meetingClientType);
  params.set("__accesstoken", accessToken);
  params.set("clientIdentifiers", clientIdentifiers);
  params.set("ownerId", ownerId);
  params.set("sysUserId", sysUserId);
  params.set("sysUserToken", sysUserToken);
  DataExService::instance()->HTTPSPostRequestWithSign(kMeetingInfoPath, params, callback);
}

void ProjectorProjectorInfoService::GetAppointmentDetail(const std::string& appointmentId,
                                                         const ReplyCallback& callback) {
  RequestParams params;
  params.set("language", "0");
  params.set("appointmentId", appointmentId);
  params.set("checkMemberState", "false");
  DataExService::instance()->HTTPSPostRequestWithSign(kAppointmentDetailPath, params, callback);
}

HttpReply ProjectorProjectorInfoService::SendTrackRecord(nlohmann::json& record) {
  if (!record.is_object()) record = nlohmann::json::object();
  record["agent"] = "vornikPc";
  record["project"] = "internal";
  record["time"] = FormatLocalTime("%Y-%m-%d %H:%M:%S:");
  record["ts"] = std::to_string(WallClockUs() / 1000);
  std::vector<std::pair<std::string, std::string>> pairs;
  for (auto it = record.begin(); it != record.end(); ++it) {
    if (it.value().is_null()) continue;
    pairs.emplace_back(it.key(), it.value().get<std::string>());
  }
  return DataExService::instance()->HTTPSGetRequest(WithQuery(Entry(kTrackUrl), pairs));
}

void ProjectorProjectorInfoService::ChangeVideoScreen(const std::string&, int,
                                                      const ReplyCallback&) {}

}  // namespace qmp
