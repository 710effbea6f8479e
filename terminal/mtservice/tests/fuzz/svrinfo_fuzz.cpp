// The server information of a login or keep-alive reply ("m_tSrvInfo" and
// its seventeen server objects), and the texts of the reply that are read as
// an address or a list of conference kinds.
#include <cstdint>
#include <string>

#include "mtsrvapsjson.h"
#include "mtsrvsvrinfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  mt::TMTUserPrevilege prev;
  SplitSupportConfType(text, &prev);
  mt::TMTServerAddress named;
  named.set_domain(text);
  u32 ip = 0;
  ClassifyServerAddress(named, &ip);
  Json::Value root;
  if (!MtSrvParseJson(text, &root)) return 0;
  mt::TMTSrvInfoFromAps srv;
  ParseSvrInfoFromAps(root, &srv);
  if (root.isObject()) ParseSvrInfoFromAps(root["m_tSrvInfo"], &srv);
  mt::TMTServerAddress one;
  FillSvrInfo(root, "m_tSipAddrInfo", &one);
  return 0;
}
