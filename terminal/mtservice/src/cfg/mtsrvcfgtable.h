// The name table of the configuration module (module 0): the get requests,
// the set and maintenance commands and the relayed change notifications,
// written once as data. The module registers every name of the three lists
// (439 in all, each once) and walks the rows for its frames.
//
// Names follow from a row's setting word and kind:
//   get, MT setting    "Ev_MT_BLL_Get" + X + "Cfg_Req"     key "emMt_Cfg_" + X
//   get, MT run-time   "Ev_MT_BLL_Get" + X + "Rt_Req"      key "emMt_Rt_" + X
//   get, HD setting    "Ev_MT_BLL_HD_Get" + X + "Cfg_Req"  key "emHD_Cfg_" + X
//   get, HD run-time   "Ev_MT_BLL_HD_Get" + X + "Rt_Req"   key "emHD_Rt_" + X
//   set, MT            "Ev_MT_BLL_Set" + X + "Cfg_Cmd"     key "emMt_Cfg_" + X,
//                      command "Ev_MT_Set" + X + "Cfg_Cmd"
//   set, HD            "Ev_MT_BLL_HD_Set" + X + "Cfg_Cmd"  key "emHD_Cfg_" + X,
//                      command "Ev_HD_Set" + X + "Cfg_Cmd"
// A row's pchKey / pchReq / pchCmd, when set, replace the derived name.
//
// Everything here is constant data and pure functions; any task.
#ifndef MTSERVICE_SRC_CFG_MTSRVCFGTABLE_H
#define MTSERVICE_SRC_CFG_MTSRVCFGTABLE_H

#include <string>
#include <vector>

#include "nex/nextypes.h"

#define MT_CFG_GET_ROW_NUM 179u
#define MT_CFG_GET_MT_NUM 123u  // "Ev_MT_BLL_Get..." requests
#define MT_CFG_GET_HD_NUM 56u   // "Ev_MT_BLL_HD_Get..." requests
#define MT_CFG_SET_ROW_NUM 112u
#define MT_CFG_SET_MT_NUM 96u
#define MT_CFG_SET_HD_NUM 16u
#define MT_CFG_RELAY_MT_NUM 93u
#define MT_CFG_RELAY_HD_NUM 52u
#define MT_CFG_RELAY_NUM (MT_CFG_RELAY_MT_NUM + MT_CFG_RELAY_HD_NUM)
// The three names outside the rows: the communication-enable command,
// restore defaults and the protocol adapter's telnet time-out.
#define MT_CFG_OTHER_NUM 3u
#define MT_CFG_NAME_NUM \
  (MT_CFG_GET_ROW_NUM + MT_CFG_SET_ROW_NUM + MT_CFG_RELAY_NUM + MT_CFG_OTHER_NUM)

#define MT_CFG_COMM_ENABLE_CMD "Ev_MT_BLL_SetCommEnable_Cmd"
#define MT_CFG_COMM_ENABLE_NTF "Ev_MT_BLL_SetCommEnable_Ntf"
#define MT_CFG_RESTORE_CMD "Ev_MT_BLL_RestoreDefaultCfg_Cmd"
#define MT_CFG_PA_TELNET_TIMEOUT_NTF "Ev_Mtpa_PaTelnetTimeOut_Ntf"

enum class EmMtCfgKind : u8 { MtCfg, MtRt, HdCfg, HdRt, Other };

// Extras of a get row beyond the get frame.
enum : u32 {
  MT_CFG_GET_PATH_COPY = 1u << 0,    // the answer carries the request's path
  MT_CFG_GET_POST_RESULT = 1u << 1,  // the handler returns the post's result
  MT_CFG_GET_DCS_STATE = 1u << 2,    // the answer is computed from the login states
};

// Info lines of four get rows.
enum class EmMtCfgGetLog : u8 { None, Wizard, TRtpSamePort, DcsSrvState, RtcSvr };

struct TMtCfgGetRow {
  const char* pchWord;
  EmMtCfgKind emKind;
  const char* pchType;  // full name of the key's message type, "mt.TU32"
  u32 dwExtras;
  EmMtCfgGetLog emLog;
  const char* pchReq;   // null: derived
  const char* pchKey;   // null: derived
};

// What a set row does beyond the set frame.
enum class EmMtCfgSetFx : u8 {
  None,
  Telnet,          // the console switch (run-time key, answers the API itself)
  NetService,      // HTTP / FTP: the command again under pchExtra
  Log,             // logging of all modules before the command goes
  Wizard,          // a body of another type is not handled (also a missing one)
  ViaDispatch,     // the command goes through PostMsgToDispatch
  PostResult,      // the handler returns the command's post result
  Volume,          // codec command pchExtra with a fresh TU32, peer status
  Codec,           // codec command pchExtra with body 0
  Aec,             // codec command and the API's AEC notification
  VidEncQc,        // through PostMsgToDispatch, post result
  IPQoS,           // protocol adapter and codec commands
  Nat,             // protocol adapter's static-NAT command
  Csu,             // address and port filled from the stored record
  Gk,              // mirrored into "emMt_Cfg_CSU" unless the H.323 proxy is on
  RtcSvr,          // switch-only form for rtc_port 0
  Nms,             // network-management login
  Vrs,             // run-time address, login or logout
  SipSvr,          // SIP registration re-evaluated
  SipSvrManu,      // mirrored into "emMt_Cfg_SipSvr"
  SipConnection,   // SIP registration cycled on a change
  LastSuccessAps,  // error line on a failed store write, through dispatch
  AutoCall,        // the call object re-reads the auto call
  CallProtocol,    // the stored protocol is logged beside the new one
  CallBitrate,     // count line and one line per entry
  TerminalName,    // number kept while signed in, re-registration
};

// Where the row's info line goes.
enum class EmMtCfgLogAt : u8 { BeforeStore, AfterStore, AfterPost };
// What the line shows after pchLogText.
enum class EmMtCfgLogArg : u8 { None, U32, Bool, Record, SipEnable };

struct TMtCfgSetRow {
  const char* pchWord;
  bool bHd;
  const char* pchType;
  const char* pchMember;   // the handler name of the log lines
  const char* pchLogText;  // null: no line; else the text after "[Class::Member]"
  EmMtCfgLogArg emLogArg;
  const char* pchLogEnd;   // text after the value ("" or "\n")
  EmMtCfgLogAt emLogAt;
  EmMtCfgSetFx emFx;
  const char* pchExtra;    // a second message name for some effects
  const char* pchKey;      // null: derived
  const char* pchCmd;      // null: derived
};

const TMtCfgGetRow* MtCfgGetRows();
const TMtCfgSetRow* MtCfgSetRows();
// "Ev_MT_Set" + X + "Cfg_Ntf" (93) then "Ev_HD_Set" + X + "Cfg_Ntf" (52).
const char* const* MtCfgRelayNames();
// The three names of MT_CFG_OTHER_NUM.
const char* const* MtCfgOtherNames();

std::string MtCfgGetReqName(const TMtCfgGetRow& tRow);
std::string MtCfgGetKey(const TMtCfgGetRow& tRow);
std::string MtCfgSetReqName(const TMtCfgSetRow& tRow);
std::string MtCfgSetKey(const TMtCfgSetRow& tRow);
std::string MtCfgSetCmdName(const TMtCfgSetRow& tRow);

// The relayed name of a configuration notification: "Ev_MT_BLL_HD_" + the
// rest for an "Ev_HD_" name, "Ev_MT_BLL_" + the rest for an "Ev_MT_" name.
// FALSE (strOut untouched) for a name with neither prefix, a name of no
// more than the prefix, or a result longer than 64 characters.
BOOL32 MtCfgRelayName(const std::string& strIn, std::string& strOut);

// Every registered name once, in ascending byte order: the subscription.
const std::vector<std::string>& MtCfgAllNames();

#endif  // MTSERVICE_SRC_CFG_MTSRVCFGTABLE_H
