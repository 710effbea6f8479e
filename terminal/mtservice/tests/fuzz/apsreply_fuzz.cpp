// The access-point login replies of both dialects: result code, account
// objects, platform attributes and the kind-3 server objects, and the check
// that a success reply carries the servers the sign-in needs.
#include <cstdint>
#include <string>

#include "mtsrvapsjson.h"
#include "mtsrvapsreply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Json::Value root;
  if (!MtSrvApsParseRoot(text, &root)) return 0;
  u32 code = 0;
  MtSrvApsErrorId(root, &code);
  const Json::Value none;
  auto member = [&](const Json::Value& obj, const char* key) -> const Json::Value& {
    const Json::Value* v = MtSrvJsonMember(obj, key);
    return v != nullptr ? *v : none;
  };
  u32 n = 0;
  TMtSrvApsAccount account;
  const TMtSrvApsKeyRow* rows = MtSrvLegacyMtInfoRows(&n);
  MtSrvReadAccount(member(root, "m_tMtInfo"), rows, n, &account);
  rows = MtSrvQenMtInfoRows(&n);
  MtSrvReadAccount(member(root, "mt_info"), rows, n, &account);
  TMtSrvPlatAttr attr;
  MtSrvReadPlatAttr(member(root, "m_tPlatformAttr"), &attr);
  mt::TMTSrvInfoFromAps srv;
  const Json::Value& info = member(root, "server_info");
  ParseQenServerInfo(info, &srv);
  MtSrvApsMissingServers(srv);
  ReadQenApsList(member(info, "aps_backup_list"), &srv);
  return 0;
}
