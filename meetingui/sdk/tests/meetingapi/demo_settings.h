// The meeting library pointed at cloudsim's demo meeting from the lines its
// start prints (meeting_demo.h), as the run script exports them: the test
// CA, the resolve list and the meeting API's addresses and keys; and back to
// the defaults.
#ifndef MEETINGAPI_DEMO_SETTINGS_H
#define MEETINGAPI_DEMO_SETTINGS_H

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "http_stack/lohttp.h"
#include "qmsdk/qmsdkmeetingapicontext.h"
#include "qmsdk/qmsdknetworksettings.h"

namespace meetingapitest {

inline void useDemoMeetingSettings(const std::map<std::string, std::string>& lines,
                                   const std::string& caFile) {
  QMSDKNetworkSettings::setCaFile(caFile);
  loHttpSetCaFile(caFile.c_str());
  std::vector<std::string> resolve;
  const std::string& entries = lines.at("resolve");
  for (size_t start = 0, end;; start = end + 1) {
    end = entries.find(';', start);
    resolve.push_back(entries.substr(start, end - start));
    if (end == std::string::npos) break;
  }
  QMSDKNetworkSettings::setResolveList(resolve);
  QMSDKMeetingApiSettings s;
  s.baseAddress = lines.at("meeting_api_url");
  s.signingKey = lines.at("meeting_api_signing_key");
  s.apiKey = lines.at("meeting_api_key");
  s.appSecret = lines.at("meeting_api_secret");
  s.itMonitorBaseAddress = lines.at("it_monitor_url");
  s.usageSalt = lines.at("it_monitor_salt");
  QMSDKMeetingApiSettings::set(s);
}

inline void clearDemoMeetingSettings() {
  QMSDKMeetingApiSettings::set(QMSDKMeetingApiSettings());
  QMSDKNetworkSettings::setResolveList({});
  QMSDKNetworkSettings::setCaFile(std::nullopt);
  loHttpSetCaFile(nullptr);
}

}  // namespace meetingapitest

#endif  // MEETINGAPI_DEMO_SETTINGS_H
