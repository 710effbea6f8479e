// The renaming table of the REST bridge (module 3): one row per operation,
// each with up to three entries (kind, route, marks). The API posts
// "Ev_MT_BLL_" + operation + "_" + kind, the REST application takes and
// answers "Ev_MT_" + operation + "_" + kind; the bridge only swaps the prefix.
//
// The rows are constant data; MtSrvRestNames expands them once into the 299
// names the module registers (thread-safe, built on first use).
#ifndef MTSERVICE_SRC_HANDLERS_MTSRVRESTTABLE_H
#define MTSERVICE_SRC_HANDLERS_MTSRVRESTTABLE_H

#include <string>
#include <vector>

#include "nex/nextypes.h"

// Kinds: the first two travel towards the REST application, the others back.
enum EmMtSrvRestKind : u8 {
  emRestReq = 0,
  emRestCmd,
  emRestRsp,
  emRestFinRsp,
  emRestNtf,
  emRestFinNtf,
  emRestNoKind = 0xFF,  // an unused entry of a row
};

// How the renamed message is posted.
enum EmMtSrvRestRoute : u8 {
  emRestKeep = 0,  // session string and request path as received
  emRestPush,      // the session string becomes the newest hop and is emptied
  emRestPop,       // the newest hop becomes the session string
};

// Marks of an entry.
#define MT_SRV_REST_INFO 0x01u        // an info line before renaming
#define MT_SRV_REST_SCREEN 0x02u      // a screen line before renaming
#define MT_SRV_REST_CLEARED 0x04u     // the session string is emptied first
#define MT_SRV_REST_BY_SESSION 0x08u  // comes back by session string: not subscribed

// Entries whose handler does more than rename.
enum EmMtSrvRestStep : u8 {
  emRestStepNone = 0,
  emRestStepTokenReq,       // account-token request: trace of the platform address
  emRestStepTokenRsp,       // account-token reply: info line after the post
  emRestStepUserInfo,       // user information reply: also to the instant-messaging module
  emRestStepCreateConfReq,  // create-conference request: call state check and guard timer
  emRestStepCreateConfRsp,  // create-conference reply: id to the call object
  emRestStepPublicGroup,    // one handler for the "_Rsp" and "_Fin_Rsp" names
};

struct TMtSrvRestEntry {
  u8 byKind = emRestNoKind;
  u8 byRoute = emRestKeep;
  u8 byMarks = 0;
  u8 byStep = emRestStepNone;
  const char* pchLog = nullptr;  // info line of its own instead of the usual one
};

struct TMtSrvRestOp {
  const char* pchOp;
  TMtSrvRestEntry atEntry[3];
};

#define MT_SRV_REST_TABLE_NUM 3u
#define MT_SRV_REST_NAME_NUM 299u
#define MT_SRV_REST_HANDLER_NUM 297u
#define MT_SRV_REST_SUBS_NUM 257u

// Table dwTable (0..2) and its row count; null for another index.
const TMtSrvRestOp* MtSrvRestTable(u32 dwTable, u32* pdwNum);

// "Req", "Cmd", "Rsp", "Fin_Rsp", "Ntf", "Fin_Ntf"; "" for anything else.
const char* MtSrvRestKindText(u8 byKind);

// One registered name.
struct TMtSrvRestName {
  std::string strIn;       // the name taken
  std::string strOut;      // the name posted
  std::string strHandler;  // member name shown in log lines ("OnRestGetVConfListReq")
  u32 dwHandler;           // handler number; the public-group pairs share one
  u32 dwTable;
  const TMtSrvRestEntry* ptEntry;
  BOOL32 bFromApi;  // "Ev_MT_BLL_" name taken
};

// The names in table order (299 of them).
const std::vector<TMtSrvRestName>& MtSrvRestNames();
// The entry of an incoming name (exact, case-sensitive); null when none.
const TMtSrvRestName* MtSrvRestFind(const std::string& strName);

#endif  // MTSERVICE_SRC_HANDLERS_MTSRVRESTTABLE_H
