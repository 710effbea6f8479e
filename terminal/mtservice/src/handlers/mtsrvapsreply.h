// Readers of the access-point login JSON apart from the server lists
// (mtsrvapsjson.h): the result code, the account objects of both dialects,
// the platform attributes, the kind-3 server objects and the keep-alive and
// registration replies.
//
// The account and attribute keys are one table per dialect (key, JSON type,
// target), walked by one reader; tests build their fixture bodies from the
// same tables. A key of another type than its row says counts as absent.
//
// Pure functions of their input: no state, no data share, no log of a value
// that may be a secret. Any thread; no exception leaves them.
#ifndef MTSERVICE_SRC_HANDLERS_MTSRVAPSREPLY_H
#define MTSERVICE_SRC_HANDLERS_MTSRVAPSREPLY_H

#include <json/value.h>

#include <string>

#include "nex/nextypes.h"
#include "structcfg.pb.h"

// JSON types of the format tables.
enum class EmMtSrvJsonType : u8 {
  kText,     // a JSON string
  kInteger,  // a JSON integer within the signed 32-bit range
  kBool,     // a JSON boolean only
  kObject,
};

// What a key of an account object sets.
enum class EmMtSrvApsTarget : u8 {
  kUserField,     // the TMTUserInfoFromAps field named in the row
  kGuestFlag,     // isGuest = (value is 1)
  kToken,         // the session token
  kKeepAliveSec,  // the keep-alive period, in seconds
  kPrivileges,    // the privilege list text
};

struct TMtSrvApsKeyRow {
  const char* pchKey;
  EmMtSrvJsonType emType;
  EmMtSrvApsTarget emTarget;
  const char* pchField;  // kUserField: the field of TMTUserInfoFromAps
};

// The account keys of "m_tMtInfo" (legacy dialect) and of "mt_info" (kind 3).
const TMtSrvApsKeyRow* MtSrvLegacyMtInfoRows(u32* pdwNum);
const TMtSrvApsKeyRow* MtSrvQenMtInfoRows(u32* pdwNum);

// An account object read by its table.
struct TMtSrvApsAccount {
  mt::TMTUserInfoFromAps tUser;
  std::string strToken;      // empty when the key is absent
  u32 dwKeepAliveMs = 0;     // 0 when absent, negative or out of range
  std::string strPrivileges;
};
void MtSrvReadAccount(const Json::Value& tObj, const TMtSrvApsKeyRow* ptRows, u32 dwNum,
                      TMtSrvApsAccount* ptOut);

// "m_dwErrorId" read without a type check: absent 0, a boolean 0 or 1, a
// number within the signed 32-bit range its integer part (as u32). False
// when it is a number beyond that range or of another type (text, array,
// object): such a reply is not taken.
bool MtSrvApsErrorId(const Json::Value& tRoot, u32* pdwCode);

// Parses a reply body; false when it is no JSON or its root is no object.
bool MtSrvApsParseRoot(const std::string& strBody, Json::Value* ptRoot);

// The member when tObj is an object and has it, else null.
const Json::Value* MtSrvJsonMember(const Json::Value& tObj, const char* pchKey);
// Present with another type than an object.
bool MtSrvJsonNotObject(const Json::Value& tObj, const char* pchKey);

// "m_tPlatformAttr".
struct TMtSrvPlatAttr {
  std::string strVersion;
  u32 emResourceType = 2;   // 1 -> 0 (LimitP), 2 -> 1 (LimitPR), else 2 (None)
  bool bHasSelfBuilt = false;  // m_bSelfBuilt is a JSON boolean
  bool bSelfBuilt = false;
  bool bPortMedia = false;     // m_bSupportPortMedia as a boolean of any type
  bool bHasConfType = false;   // m_szSupportConfType is text
  std::string strConfType;
};
void MtSrvReadPlatAttr(const Json::Value& tObj, TMtSrvPlatAttr* ptOut);

// One kind-3 server object ("ip", "domain", "port", "tlsport"); nothing
// changes when tObj[pchKey] is no object (logged).
void FillQenSvrInfo(const Json::Value& tObj, const char* pchKey, mt::TMTServerAddress* ptAddr);
// "plat_api", "sus" and "cvs" of a server_info object into plat_api, sus, csv.
void ParseQenServerInfo(const Json::Value& tObj, mt::TMTSrvInfoFromAps* ptOut);

// What a success reply must carry for the sign-in to go on: the platform API
// (account token and platform login go to its address) and the signalling
// service (the registration goes to its TLS port), each with an IPv4 address
// and a port. Empty when both are there, else the names of what is missing
// ("plat_api address, cvs tls port"), for a log line.
std::string MtSrvApsMissingServers(const mt::TMTSrvInfoFromAps& tSrv);

#endif  // MTSERVICE_SRC_HANDLERS_MTSRVAPSREPLY_H
