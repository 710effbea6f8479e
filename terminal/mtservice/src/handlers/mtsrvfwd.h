// The forwarding engine of the five table-driven handler modules (instant
// messaging 2, video on demand 4, media processing 5, address book and call
// records 10, data conference 14). Each module's message table is constant
// data (mtsrvfwdtable.cpp): per incoming name its outgoing name, form, post
// primitive and path mode, whether Init subscribes it and whether a handler
// of the module's own does more than rename. One engine walks a row; the
// modules add only their own steps.
//
// Forms (what happens to the session string and the request path):
//   as received    both left as received                      PostTo 2
//   in place       session string emptied                     PostTo 2 / dispatch 2
//   request in pl. the asker pushed as a hop, session emptied PostTo 2 / dispatch 0
//   answer in pl.  the newest hop becomes the session string  PostTo 2 / 1, dispatch 1
//   fresh          a new record: the outgoing name and the chosen payloads only
//   fresh request  fresh, its path one hop: the asker
//   fresh answer   fresh, its session string the popped hop of the received path
//
// Threads: the service task (the tables are constant; the name index is
// built once, thread-safe).
#ifndef MTSERVICE_SRC_HANDLERS_MTSRVFWD_H
#define MTSERVICE_SRC_HANDLERS_MTSRVFWD_H

#include <string>
#include <unordered_map>
#include <vector>

#include "mtmsg/mtmsg.h"
#include "mtservice/mtsrvmodule.h"
#include "nex/nextypes.h"

enum EmMtSrvFwdForm : u8 {
  emFwdAsReceived = 0,
  emFwdInPlace,
  emFwdReqInPlace,
  emFwdAnsInPlace,
  emFwdFresh,
  emFwdFreshReq,
  emFwdFreshAns,
};

enum EmMtSrvFwdPrim : u8 {
  emFwdPostTo = 0,    // CMtServiceAbstractHandler::PostTo
  emFwdDispatch = 1,  // ::PostMsgToDispatch, hop flag 0
};

// Rows whose handler does more than rename (each module handles its own).
enum EmMtSrvFwdStep : u8 {
  emStepNone = 0,
  emStepImMemberPage,
  emStepImMemberAdded,
  emStepImMemberMoved,
  emStepImSelfState,
  emStepImMemberJoined,
  emStepImMemberDeleted,
  emStepImBatchAdded,
  emStepImDisconnected,
  emStepImOfflineFileOverflow,
  emStepVodPlay,
  emStepVodVrsLoginCmd,
  emStepVodVrsLoginNtf,
  emStepVodVrsLogoutNtf,
  emStepVodStreamStart,
  emStepVodStreamSwitch,
  emStepVodStreamStop,
  emStepVodPrgsInfo,
  emStepMpQuiet,
  emStepMpMute,
  emStepMpSetHwnd,
  emStepMpClearWindow,
  emStepMpMobilLogo,
  emStepRecInit,
  emStepRecSetPath,
  emStepRecAdded,
  emStepRecDeleted,
  emStepRecLoaded,
  emStepDcsCreateConf,
  emStepDcsQuitConf,
  emStepDcsConfResult,
};

struct TMtSrvFwdRow {
  const char* pchIn;
  const char* pchOut;  // null: the module's own step chooses what it posts
  u8 byForm;           // EmMtSrvFwdForm
  u8 byPrim;           // EmMtSrvFwdPrim
  u8 byMode;           // path mode handed to the primitive
  u8 bySub;            // 1: Init subscribes the name
  u8 byStep;           // 0: plain rename; else the module's own step
  u8 byFresh;          // fresh forms: bit i takes payload i
  const char* pchHandler;  // member name of the log lines; null: none given
};

struct TMtSrvFwdTable {
  const char* pchClass;
  const TMtSrvFwdRow* ptRows;
  u32 dwNum;
  BOOL32 bEntryLine;  // every handler writes "[Class::Handler]...\n" first
};

// The five tables (module slot 2, 4, 5, 10, 14); null for another slot.
const TMtSrvFwdTable* MtSrvFwdTable(u32 dwSlot);
// The row of an incoming name (exact, case-sensitive); null when none.
const TMtSrvFwdRow* MtSrvFwdFind(const TMtSrvFwdTable& tTable, const std::string& strName);
// Subscribed names, in table order.
std::vector<std::string> MtSrvFwdSubscribed(const TMtSrvFwdTable& tTable);

// Renames *pcMsg by the row and posts it by the row's form, primitive and
// mode; fresh forms build and post a new record instead (*pcMsg unchanged).
// The post's result: 1 posted; a fresh row whose chosen payload is missing
// posts nothing and gives 0 (check MtSrvFwdFreshReady first).
u32 MtSrvFwdPost(const TMtSrvFwdTable& tTable, const TMtSrvFwdRow& tRow, CMtMsg* pcMsg);
// FALSE (logged) when a fresh row's chosen payload is missing; TRUE otherwise.
BOOL32 MtSrvFwdFreshReady(const TMtSrvFwdTable& tTable, const TMtSrvFwdRow& tRow,
                          const CMtMsg& tMsg);
// The same with another outgoing name.
u32 MtSrvFwdPostAs(const TMtSrvFwdTable& tTable, const TMtSrvFwdRow& tRow, const char* pchOut,
                   CMtMsg* pcMsg);
// A new record (empty session string and path, sequence id 0) named strName
// with the payloads, posted with PostTo mode keep. The record refers to the
// payloads without owning them. 1 posted.
u32 MtSrvPostFresh(const std::string& strName,
                   const std::vector<google::protobuf::Message*>& vecBodies);

// True when the session string the bus wrote names an instance of this node;
// service-side state comes only from those.
BOOL32 MtSrvFromLocalNode(const CMtMsg& tMsg);

// The base of the five modules: registers every row under OnFwdMsg,
// subscribes the rows marked so, writes the entry line and hands rows with
// a step to OnStep. Service task only.
class CMtSrvFwdModule : public CMtServiceAbstractHandler {
 public:
  // Registration, the module's start state (InitState), one subscription.
  void Init() override;
  // The one member every row is registered under. 1 handled, 0 not (the
  // row's step says when).
  u32 OnFwdMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  const TMtSrvFwdTable& Table() const { return *m_ptTable; }
  // The names Init's one subscription lists: the table's subscribed rows in
  // order unless a module orders them otherwise.
  virtual std::vector<std::string> SubscriptionNames() const { return MtSrvFwdSubscribed(*m_ptTable); }

 protected:
  explicit CMtSrvFwdModule(const TMtSrvFwdTable* ptTable)
      : CMtServiceAbstractHandler(nullptr), m_ptTable(ptTable) {}
  virtual void InitState() {}
  // A row with byStep != 0; the entry line is written already.
  virtual u32 OnStep(const TMtSrvFwdRow& tRow, CMtMsg* pcMsg) = 0;
  // Drops the copy of a remote node (logged); TRUE when dropped.
  BOOL32 DropRemote(const TMtSrvFwdRow& tRow, const CMtMsg& tMsg) const;
  void RegisterMsgHandlers();

 private:
  const TMtSrvFwdTable* m_ptTable;
};

#endif  // MTSERVICE_SRC_HANDLERS_MTSRVFWD_H
