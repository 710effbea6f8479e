// Readers of the server part of the access-point login JSON: the server
// addresses of "m_tSrvInfo" and the backup access-point lists (the object
// "m_tApsBackupList" and the kind-3 array "aps_backup_list").
//
// The JSON comes from a server: every member is looked up only in an object
// and read only when it has the expected type and range, so no jsoncpp
// exception can leave these functions; a member of another type counts as
// absent. IPv4 texts become network-order values through the utility
// library; a text that is no dotted IPv4 address leaves the address absent
// (logged). Any thread; the Store* functions write the data share.
#ifndef MTSERVICE_SRC_HANDLERS_MTSRVAPSJSON_H
#define MTSERVICE_SRC_HANDLERS_MTSRVAPSJSON_H

#include <json/value.h>

#include <string>

#include "nex/nextypes.h"
#include "structcfg.pb.h"

// One server object O[pchKey] into *ptAddr (members "m_szIpAddr",
// "m_szNetDomainName", "m_wPort", "m_wTlsPort", "sino_tls_port"); nothing
// changes when it is not an object (logged).
void FillSvrInfo(const Json::Value& tObj, const char* pchKey, mt::TMTServerAddress* ptAddr);
// The seventeen server objects of an "m_tSrvInfo" object into *ptOut; each
// field is created even when its object is missing. "nu" is never filled.
void ParseSvrInfoFromAps(const Json::Value& tObj, mt::TMTSrvInfoFromAps* ptOut);

// The backup list of an "m_tApsBackupList" object: its first "m_dwCurSize"
// elements (never more than the array holds, none for a negative or missing
// size) that are objects, sorted by ascending priority and appended to
// aps_list numbered 0, 1, 2 ... with the three flags set. The number of
// elements looked at, or -1 when "m_atArray" is not an array.
int ReadApsBackupList(const Json::Value& tObj, mt::TMTSrvInfoFromAps* ptOut);
// The same for a kind-3 "aps_backup_list" array (members "ip", "domain",
// "port", "tlsport", "priority", "timeout"); -1 when it is not an array.
int ReadQenApsList(const Json::Value& tArr, mt::TMTSrvInfoFromAps* ptOut);

// ReadApsBackupList, then, when at least one element was looked at, the
// stored access-point list replaced by aps_list. TRUE when it was stored.
BOOL32 ParseAPSAddrs(const Json::Value& tObj, mt::TMTSrvInfoFromAps* ptOut);
BOOL32 ParseAndStoreQenAPSAddrs(const Json::Value& tArr, mt::TMTSrvInfoFromAps* ptOut);

// Parses a JSON text (bounded nesting; no exception leaves). TRUE with the
// root in *ptRoot.
BOOL32 MtSrvParseJson(const std::string& strText, Json::Value* ptRoot);

#endif  // MTSERVICE_SRC_HANDLERS_MTSRVAPSJSON_H
