// The server and user information store of the sign-in module: one
// data-share record per server type (the table below, written once as data
// and applied by one writer through the schema's reflection), the user,
// privilege and satellite records, and the classification of a stored
// address.
//
// IPv4 values are in network order everywhere (the first dotted part in the
// lowest-addressed byte), converted only through the utility library's
// address helpers. An address field is left absent rather than filled with a
// value that is no address.
//
// Any task (the data-share client serialises its own calls); the sign-in
// module calls these on the service task. Write failures are not reported to
// the caller (the next login writes again); failed reads start from the
// empty record.
#ifndef MTSERVICE_SRC_HANDLERS_MTSRVSVRINFO_H
#define MTSERVICE_SRC_HANDLERS_MTSRVSVRINFO_H

#include <string>

#include "nex/nextypes.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"

#define MT_SRV_SVR_TYPE_NUM 18u

// Codes of the sign-in module: 140000000 + id (module 14, submodule 0, level 0).
#define MT_SRV_LOGIN_ERR(id) (140000000u + (id))
#define MT_SRV_ADDR_LITERAL MT_SRV_LOGIN_ERR(1)  // the domain text is an IPv4 literal
#define MT_SRV_ADDR_USABLE MT_SRV_LOGIN_ERR(2)   // a usable IPv4 address is stored
#define MT_SRV_ADDR_DOMAIN MT_SRV_LOGIN_ERR(3)   // a name without address: translate it
#define MT_SRV_ADDR_NONE MT_SRV_LOGIN_ERR(4)     // no usable address (or no record)

// Where a record's port comes from.
enum EmMtSrvPortFrom : u8 {
  emPortFromPort = 0,  // the address's port
  emPortFromTls,       // its TLS port
  emPortByPlatform,    // the TLS port on platform kinds 2 and 3, else the port
  emPortZero,          // 0
};

// Extras of a record row.
#define MT_SRV_REC_APS_LIST 0x01u      // appends an entry to the list "srv_list"
#define MT_SRV_REC_SIP_PASSWORD 0x02u  // "Password" = the access-point login password, when given
#define MT_SRV_REC_REST_PORT 0x04u     // "emMt_Rt_RestHttpPort" = the port, written first
#define MT_SRV_REC_READABLE 0x08u      // GetServerAddress supports the type
#define MT_SRV_REC_IP_SETTABLE 0x10u   // SetServerIp supports the type

// One server type: the key and message that SetServerAddress writes, the
// field names it fills, and the record that holds the address for
// GetServerAddress and SetServerIp (the current access point for emAPS).
struct TMtSrvRecordRow {
  u32 dwType;
  const char* pchKey;
  const char* pchKey2;  // the same record also written here, or null
  const char* pchMsg;   // full type name of the record
  const char* pchDomain;
  const char* pchIp;
  const char* pchPort;
  u8 byPortFrom;
  const char* pchTls;  // null: the record has no TLS port
  u8 byTlsFrom;
  u32 dwFlags;
  const char* pchAddrKey;  // null: pchKey
  const char* pchAddrMsg;  // null: pchMsg
};

// The 18 rows, index = server type.
const TMtSrvRecordRow* MtSrvRecordTable();

// The platform kind of the access-point login (EmPlatform, 0 at start): it
// decides which port some records take. Any task.
u32 MtSrvApsPlatform();
void MtSrvSetApsPlatform(u32 emPlatform);

// Writes the record of the type from tAddr (other fields of the record keep
// their values; emAPS appends to the stored list). The SIP record also takes
// the login password when pstrSipPassword is given, and keeps its own
// otherwise. 0, or MT_SRV_ADDR_NONE for a type above 17.
u32 SetServerAddress(u32 dwType, const mt::TMTServerAddress& tAddr,
                     const std::string* pstrSipPassword = nullptr);
// Writes an empty record under the type's key. 0, or MT_SRV_ADDR_NONE above 17.
u32 ClearServerAddress(u32 dwType);
// Reads the type's address into *ptOut (domain text, IPv4 when present) and
// classifies it; a literal domain is then stored as the address. The class,
// or MT_SRV_ADDR_NONE for a type without such a record.
u32 GetServerAddress(u32 dwType, mt::TMTServerAddress* ptOut);
// The class of an address: USABLE with an address stored (a literal domain
// equal to it included), LITERAL (*pdwIp = the literal) when the domain is an
// IPv4 literal that differs from the stored address or there is none, DOMAIN
// for a name without address, NONE without either. An empty text counts as
// absent, and so does the address 0.
u32 ClassifyServerAddress(const mt::TMTServerAddress& tAddr, u32* pdwIp);
// Sets the address field of the type's record. 0, or MT_SRV_ADDR_NONE for
// emNS, emKIS, emWebRtc, emCsv and types above 17.
u32 SetServerIp(u32 dwType, u32 dwIp);

// Stores every server of the reply (an absent one as an empty address; the
// SIP record with the login password), the user record and the terminal name.
void SaveServerAndUserInfoFromApsToDs(const mt::TMTSrvInfoFromAps& tSrv,
                                      const mt::TMTUserInfoFromAps& tUser,
                                      const std::string& strSipPassword);
// Replaces the 22 named privileges by those the list names (each name ended
// by ';'; the walk stops at the first empty name or where no ';' follows),
// keeping selfbuilt, portmedia and emConfType; writes the satellite flags
// when the list named at least one privilege.
void SaveUserPrevilegeToDs(const std::string& strList);
// emConfType from a comma-separated text ("0" media, "1" port), of which the
// first 16 characters are read.
void SplitSupportConfType(const std::string& strText, mt::TMTUserPrevilege* ptPrev);
// The 22 privilege names the list may carry, in the record's field order.
const char* const* MtSrvPrevilegeNames(u32* pdwNum);

// Replaces the stored access-point list ("emMt_Rt_APS") by the aps_list of
// tSrv (logged under the reader's name pchWho). 1 stored, 0 not.
BOOL32 MtSrvStoreApsList(const mt::TMTSrvInfoFromAps& tSrv, const char* pchWho);

#endif  // MTSERVICE_SRC_HANDLERS_MTSRVSVRINFO_H
