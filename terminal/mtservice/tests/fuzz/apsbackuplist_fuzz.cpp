// Backup access-point lists as a server sends them: the object of a login or
// keep-alive reply ("m_tApsBackupList") and the kind-3 array
// ("aps_backup_list"), read wherever they stand in the body.
#include <cstdint>
#include <string>

#include "mtsrvapsjson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Json::Value root;
  if (!MtSrvParseJson(text, &root)) return 0;
  mt::TMTSrvInfoFromAps srv;
  ReadApsBackupList(root, &srv);
  ReadQenApsList(root, &srv);
  if (root.isObject()) {
    const Json::Value& info = root["m_tSrvInfo"];
    if (info.isObject()) ReadApsBackupList(info["m_tApsBackupList"], &srv);
    const Json::Value& qen = root["server_info"];
    if (qen.isObject()) ReadQenApsList(qen["aps_backup_list"], &srv);
  }
  return 0;
}
