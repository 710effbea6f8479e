// The frame every module of the terminal API stands on (meeting management,
// contact management, diagnosis): the module's process-wide state, its
// module object and per-session function sets, the session hooks, the
// subscription of each session, the class factory, the entry-point frame,
// and the two halves of a member object's work as data: requests built from
// caller records and replies turned into observer events.
//
// A module is its constants (TMtModuleDef: version, debug command, log tag,
// hook labels, error submodules, class ids, member table, subscription
// list) and one CMtModuleFrame built from them; its C functions are thin
// wrappers of the frame's (the base API keys its hooks by function, so each
// module brings its own).
//
// Threads: Create, Destroy, the hooks and message delivery are serialised by
// the API lock (the hooks and delivery run with it held). Entry points run
// on any thread without it: they read an immutable snapshot of the session
// map that keeps its function sets alive until the call is done, so a
// session closing meanwhile cannot free what a call uses.
#ifndef MTMEETINGMGRAPI_MTMODFRAME_H
#define MTMEETINGMGRAPI_MTMODFRAME_H

#include <atomic>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "mtbaseapi/mtbaseapi.h"
#include "mtconvert/mtconverttool.h"
#include "mtmeetingmgrapi/mtmgrecords.h"

namespace google {
namespace protobuf {
class Message;
}  // namespace protobuf
}  // namespace google

// ---- Ids ----------------------------------------------------------------------------------

namespace mtapiid {
constexpr u8 GuidNibble(char c) {
  return static_cast<u8>(c >= '0' && c <= '9'   ? c - '0'
                         : c >= 'a' && c <= 'f' ? c - 'a' + 10
                         : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                : 0xFF);
}
constexpr u8 GuidByte(const char* pch, int i) {
  return static_cast<u8>((GuidNibble(pch[i]) << 4) | GuidNibble(pch[i + 1]));
}
// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" as a GUID is stored: the first three
// groups little-endian, the last two in text order.
constexpr TMtApiGuid FromGuidText(const char (&achText)[37]) {
  TMtApiGuid g{};
  for (int i = 0; i < 4; i++) g.abyData[3 - i] = GuidByte(achText, 2 * i);
  for (int i = 0; i < 2; i++) g.abyData[5 - i] = GuidByte(achText, 9 + 2 * i);
  for (int i = 0; i < 2; i++) g.abyData[7 - i] = GuidByte(achText, 14 + 2 * i);
  for (int i = 0; i < 2; i++) g.abyData[8 + i] = GuidByte(achText, 19 + 2 * i);
  for (int i = 0; i < 6; i++) g.abyData[10 + i] = GuidByte(achText, 24 + 2 * i);
  return g;
}
}  // namespace mtapiid

// Shared by every module: the module object (IMtApi), the function set
// (IMtFSet) and the generic id every object accepts (the API core's
// MT_IID_GENERIC, in its text form).
constexpr TMtApiGuid MT_IID_MODULE_API = mtapiid::FromGuidText("F6E0184C-800B-4B93-8119-7544EFC9FF54");
constexpr TMtApiGuid MT_IID_MODULE_FSET = mtapiid::FromGuidText("5CF43261-0CA4-4EF5-B7A0-827AF3B15973");
constexpr TMtApiGuid MT_IID_MODULE_GENERIC = mtapiid::FromGuidText("28175898-4447-4453-8259-1E22EF9E8832");

// ---- A module's constants -----------------------------------------------------------------

// A new member object (reference count 0); its Init and QueryInterface are
// the factory's.
typedef IMtApiIF* (*MtModNewObject)();

// One entry of the function set's member table, in table order. A member
// whose class is not built has no pfNew: the factory answers 1 for it, its
// entry stays null and its entry points give 1.
struct TMtModMember {
  const char* pchClass;
  TMtApiGuid tClsId;
  const char* pchInterface;
  TMtApiGuid tIID;
  MtModNewObject pfNew;
};

#define MT_MOD_MAX_FSETS 128
#define MT_MOD_ERR_NOT_CREATED 1
// Create or destroy on the thread that holds the API lock (the observer).
#define MT_MOD_ERR_LOCK_HELD 15
// A request whose argument cannot be sent (a type outside its enum).
#define MT_MOD_ERR_BAD_ARG 12

struct TMtModuleDef {
  const char* pchVersion;       // "mtmeetingmgrapi-1.1.20140317"
  const char* pchVerCmd;        // debug command printing the version
  const char* pchLogTag;        // "MDL_MTAPI_MG"
  const char* pchLogName;       // "mtapi_mg"
  const char* pchCreateLabel;   // label of the session-create hook
  const char* pchDestroyLabel;  // label of the session-destroy hook
  u8 byEntrySub;                // error submodule of the module's C functions
  u8 byObjSub;                  // error submodule of its objects
  const char* pchApiClass;
  TMtApiGuid tApiClsId;
  const char* pchFSetClass;
  TMtApiGuid tFSetClsId;
  const TMtModMember* ptMembers;
  u32 dwMemberNum;
  const char* const* ppchSubs;  // the names the function set subscribes, in order
  u32 dwSubsNum;
  // The module's own functions around the frame.
  MtApiSessionHook pfCreateHook;
  MtApiSessionHook pfDestroyHook;
  MtApiModuleMsgFunc pfMsgCallback;
  s32 (*pfPrintVersion)();
};

// Sets an object of the module up as Init does: error submodule and log tag.
void MtModInitObject(IMtObject& tObj, const TMtModuleDef& tDef);

// ---- The frame ---------------------------------------------------------------------------

class CMtModuleFrame {
 public:
  explicit CMtModuleFrame(const TMtModuleDef& tDef);
  CMtModuleFrame(const CMtModuleFrame&) = delete;
  CMtModuleFrame& operator=(const CMtModuleFrame&) = delete;

  const TMtModuleDef& Def() const { return m_tDef; }
  // MtMakeErrCode(1, byEntrySub, wId, 0).
  u32 ErrCode(u16 wId) const;

  // 0 when created; 0 at once, keeping everything, when it already is;
  // ErrCode(15) on the thread holding the API lock; the failing step's code.
  // Every session the base API holds gets its function set, in ascending id.
  u32 Create();
  // 0; ErrCode(1) when not created; ErrCode(15) on the lock-holding thread.
  u32 Destroy();
  u32 IsCreated() const { return m_dwCreated.load(); }

  // REQUIRES: the API lock held (the base API's session opening and closing,
  // or Create and Destroy). ErrCode(1) when not created; CreateFSet's 1 for
  // a second set of a session or a 129th; 0 otherwise. Session 0 gets a
  // function set in the module object and nothing else.
  u32 SessionCreateHook(u32 dwSessionId);
  u32 SessionDestroyHook(u32 dwSessionId);
  // REQUIRES: the API lock held (the API application's delivery).
  u32 MsgCallback(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode, u32 dwSessionId);
  // ErrCode(1) when not created; 0 when the session has a function set; 1.
  u32 CheckSession(u32 dwSessionId) const;
  // Takes the API lock. ErrCode(1) when not created; 1 for a null callback.
  u32 SetNotifyCallback(MtNotifyCallback pfCallback);
  // REQUIRES: the API lock held. 0 when the session's function set took them.
  u32 SetRouteInfo(u32 dwRouteValue, u32 dwSrcIID, u32 dwDstNode, u32 dwDstIID, u32 dwSessionId);
  // The class factory: *ppOut null first; 0 with one reference; 1 for a
  // class id it does not know or a member class not built.
  u32 CreateObject(const TMtApiGuid& tClsId, IMtApiIF** ppOut, u32 dwParam);
  // The debug command: the version line, to the screen only.
  void PrintVersion() const;

  // The entry-point frame: check, look the session's function set up in the
  // snapshot (no entry is added), ask it for tIID, call fn(interface),
  // release. 1 when any step fails; fn's result otherwise.
  template <class I, class F>
  u32 Call(u32 dwSessionId, const TMtApiGuid& tIID, F&& fn) const {
    if (CheckSession(dwSessionId) != 0) return 1;
    std::shared_ptr<const CMtApiSessionSnap> ptSnap = Snapshot();
    IMtFSet* pcFSet = ptSnap ? ptSnap->Find(dwSessionId) : nullptr;
    I* pcIf = MtApiQuery<I>(pcFSet, tIID, 0);
    if (pcIf == nullptr) return 1;
    const u32 dwRet = fn(pcIf);
    pcIf->Release();
    return dwRet;
  }

  // The session map as entry points see it (never null).
  std::shared_ptr<const CMtApiSessionSnap> Snapshot() const;
  // REQUIRES: the API lock held. Borrowed; null when not created.
  IMtApi* ModuleObject() const { return m_pcApi.load(); }

 private:
  void PublishLocked();
  void RegisterWithBaseLocked();

  const TMtModuleDef& m_tDef;
  std::atomic<u32> m_dwCreated{0};
  std::atomic<IMtApi*> m_pcApi{nullptr};
  // Under the API lock; one reference per function set.
  std::map<u32, IMtFSet*> m_mapSession;
  mutable std::mutex m_cSnapLock;
  std::shared_ptr<const CMtApiSessionSnap> m_ptSnap;
};

// ---- Requests ------------------------------------------------------------------------------

// Whether every text member that the record sends holds its terminator
// within its array (counted entries of arrays, nested records included).
bool MtModTextsBounded(const TMtRecordDesc& tDesc, const void* pvRec);

// Builds the message (bodies in order, not owned), posts it through the
// object and returns the post's result. Every text field of the bodies whose
// name looks secret (mtlog/mtredact.h's rule) is overwritten and cleared once
// the message is sent.
u32 MtModPost(IMtObject& tObj, const char* pchMsgId, std::initializer_list<google::protobuf::Message*> lstBodies);
// The error line of a request refused before anything was built.
void MtModLogRefused(IMtObject& tObj, const char* pchMsgId);

// A record's request: 1 and nothing sent for a null record, a text that fills
// its array without a terminator, or a record its converter refuses.
template <class M, class R>
u32 MtModSendRecord(IMtObject& tObj, const char* pchMsgId, const R* ptRec) {
  if (ptRec == nullptr || !MtModTextsBounded(MtRecordDescOf(ptRec), ptRec)) {
    MtModLogRefused(tObj, pchMsgId);
    return 1;
  }
  std::unique_ptr<M> ptMsg(new M);
  if (CConvertTool::Struct2Proto(ptRec, ptMsg.get()) != 1) {
    MtModLogRefused(tObj, pchMsgId);
    return 1;
  }
  return MtModPost(tObj, pchMsgId, {ptMsg.get()});
}
// A text's request into a message of one string field (mt::TString and the
// single-key messages): 1 and nothing sent for a null text.
template <class M>
u32 MtModSendText(IMtObject& tObj, const char* pchMsgId, const char* pchText) {
  if (pchText == nullptr) {
    MtModLogRefused(tObj, pchMsgId);
    return 1;
  }
  std::unique_ptr<M> ptMsg(new M);
  CConvertTool::Struct2Proto(pchText, ptMsg.get());
  return MtModPost(tObj, pchMsgId, {ptMsg.get()});
}
u32 MtModSendU32(IMtObject& tObj, const char* pchMsgId, u32 dwValue);
u32 MtModSendNone(IMtObject& tObj, const char* pchMsgId);

// ---- Replies ------------------------------------------------------------------------------

// How a reply becomes an observer event. "E" is the error record
// (TRestErrorInfo_Api from body 0), "P" the pair (TMgErrKeyPair_Api: the
// error and a key, 0 unless the row says), V a 32-bit value, T a text
// (length + 1 with its terminator), R the row's record. Kinds that read body
// 1 "on success" test body 0's error id for 1000 before fetching it.
enum EmMtModReply : u8 {
  emMtModRpE = 0,   // E
  emMtModRpEV,      // E, body 1's value on success else 0
  emMtModRpET,      // E, body 1's text on success else ""
  emMtModRpER,      // E, the record filled from body 1 on success
  emMtModRpP,       // P
  emMtModRpPK,      // P, key body 1's value on success else 0 (as data 2)
  emMtModRpPR,      // P, the record as ER
  emMtModRpV,       // body 0's value
  emMtModRpT,       // body 0's text
  emMtModRpR,       // the record from body 0
  emMtModRpEnd,     // nothing, whatever the bodies
  emMtModRpERAll,   // E and the record from body 1; both required, any error id
  emMtModRpPRAll,   // P and the record from body 1; both required, any error id
  emMtModRpET32All, // E and body 1's text in 33 bytes (32 and a zero); both required
  emMtModRpET32,    // E and 33 bytes, zero unless success: body 1's text cut to 32
  emMtModRpT32,     // body 0's text in 33 bytes
  emMtModRpVV,      // bodies 0 and 1 as two 32-bit values; both required
  emMtModRpVR,      // body 0's value and the record from body 1; both required
  emMtModRpEV64,    // E, body 1's 64-bit value (a TU64) on success else 0
  emMtModRpSpecial, // the module's own code
};

enum EmMtModReplyFlag : u16 {
  emMtModFlagValBool = 1u << 0,    // the value body of EV (V: body 0) is a TBOOL32
  emMtModFlagValBool0 = 1u << 1,   // VV: body 0 is a TBOOL32
  emMtModFlagOpenMode = 1u << 2,   // the record's open mode ("safeConf") starts at 1
  emMtModFlagObsResult = 1u << 3,  // the handler's result is the observer's
  emMtModFlagKeyParam = 1u << 4,   // PK: on failure the key is the first error parameter
  emMtModFlagZeroOk = 1u << 5,     // error id 0 is success too
  emMtModFlagText128 = 1u << 6,    // ET: the text cut to 128 characters
};

// Info lines of a handler under the object's tag, and screen lines.
struct TMtModReplyLog {
  const char* pchEnter;       // on entry
  const char* pchBeforeConv;  // before body 1 is converted (success only)
  const char* pchAfterConv;   // after that conversion
  const char* pchBeforeObs;   // before the observer call
  const char* pchAfterObs;    // after it
  const char* pchScrBegin;    // screen: before body 0 is fetched
  const char* pchScrEnd;      // screen: after the conversion
  const char* pchScrBeforeObs;  // screen: before the observer call
  bool bBodyText;             // pchBeforeConv takes body 1's text form (redacted)
};

typedef BOOL32 (*MtModConv)(const google::protobuf::Message& tMsg, void* pvRec);
// A record and the body type it is filled from ("mt.TMTShortRooms").
struct TMtModRecType {
  const char* pchRecord;
  const char* pchMessage;
  u32 dwSize;
  MtModConv pfConv;
};
template <class M, class R>
BOOL32 MtModConvOf(const google::protobuf::Message& tMsg, void* pvRec) {
  return CConvertTool::Proto2Struct(static_cast<const M*>(&tMsg), static_cast<R*>(pvRec));
}
// A record type for the rows: MT_MOD_REC(TMTShortRooms_Api, TMTShortRooms).
#define MT_MOD_REC(R, M) \
  TMtModRecType { #R, "mt." #M, static_cast<u32>(sizeof(R)), &MtModConvOf<mt::M, R> }

struct TMtModReplyRow {
  const char* pchMsg;
  u32 dwEvent;
  u8 byKind;                   // EmMtModReply
  const TMtModRecType* ptRec;  // the row's record, or null
  u16 wFlags;                  // EmMtModReplyFlag
  const TMtModReplyLog* ptLog;
};

// The rows of a member by message name.
class CMtModReplyTable {
 public:
  CMtModReplyTable(const TMtModReplyRow* ptRows, u32 dwNum);
  const TMtModReplyRow* Find(const std::string& strMsg) const;
  const TMtModReplyRow* Rows() const { return m_ptRows; }
  u32 Num() const { return m_dwNum; }

 private:
  const TMtModReplyRow* m_ptRows;
  u32 m_dwNum;
  std::unordered_map<std::string, const TMtModReplyRow*> m_mapRows;
};

// Runs a row of the common kinds: 1 after the observer call (its result with
// emMtModFlagObsResult), 0 when a body the row needs is missing or of
// another type (nothing delivered). Special rows give 0.
u32 MtModRunReply(IMtObject& tObj, const TMtModReplyRow& tRow, const CMtMsg& cMsg);

// Helpers of the rows and of modules' own code.
// Body i when it is of the full type name given, else null.
const google::protobuf::Message* MtModBody(const CMtMsg& cMsg, u32 dwIndex, const char* pchType);
// Zeroed heap storage for one record (records reach megabytes: never on a
// stack).
struct TMtModFree {
  void operator()(void* pv) const;
};
typedef std::unique_ptr<u8, TMtModFree> TMtModRecBuf;
TMtModRecBuf MtModNewRec(u32 dwSize);
// The error record of body 0 (null when missing) into *ptErr.
bool MtModError(const CMtMsg& cMsg, TRestErrorInfo_Api* ptErr);
// A text copied into a buffer of dwSize bytes, cut to dwSize - 1, always terminated.
void MtModCopyText(char* pchDst, u32 dwSize, const std::string& strText);
// Writes 1 into the record's open-mode member (the one filled from "safeConf").
bool MtModPresetOpenMode(const char* pchRecord, u8* pbyRec);
// The info and screen lines of a row's step.
void MtModLogLine(IMtObject& tObj, const char* pchText);
void MtModScreenLine(const char* pchText);

// ---- A module's C functions ----------------------------------------------------------------

// The frame's functions under a module's names: MT_MOD_DECLARE_FRAME_FUNCS(MG)
// declares VtxMt_MGSessionCreateHook .. VtxMt_MGCreateObject, and
// MT_MOD_DEFINE_ENTRY_POINTS(MG, MtMgFrame) defines them with the module's
// create, destroy, is-created and version functions.
#define MT_MOD_DECLARE_FRAME_FUNCS(P)                                                              \
  u32 VtxMt_##P##SessionCreateHook(u32 dwSessionId);                                               \
  u32 VtxMt_##P##SessionDestroyHook(u32 dwSessionId);                                              \
  u32 VtxMt_##P##MsgCallback(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode, u32 dwSessionId);         \
  u32 VtxMt_##P##CheckSession(u32 dwSessionId);                                                    \
  u32 VtxMt_##P##SetNotifyCallback(MtNotifyCallback pfCallback);                                   \
  u32 VtxMt_##P##SetRouteInfo(u32 dwRouteValue, u32 dwSrcIID, u32 dwDstNode, u32 dwDstIID,         \
                              u32 dwSessionId);                                                    \
  u32 VtxMt_##P##CreateObject(const TMtApiGuid& tClsId, IMtApiIF** ppOut, u32 dwParam)

#define MT_MOD_DEFINE_ENTRY_POINTS(P, FRAME)                                                       \
  u32 VtxMt_##P##CreateInstance() { return FRAME().Create(); }                                     \
  u32 VtxMt_##P##DestoryInstance() { return FRAME().Destroy(); }                                   \
  u32 VtxMt_##P##IsCreated() { return FRAME().IsCreated(); }                                       \
  u32 VtxMt_##P##SessionCreateHook(u32 dwSessionId) {                                              \
    return FRAME().SessionCreateHook(dwSessionId);                                                 \
  }                                                                                                \
  u32 VtxMt_##P##SessionDestroyHook(u32 dwSessionId) {                                             \
    return FRAME().SessionDestroyHook(dwSessionId);                                                \
  }                                                                                                \
  u32 VtxMt_##P##MsgCallback(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode, u32 dwSessionId) {        \
    return FRAME().MsgCallback(pcMsg, dwSrcIID, dwSrcNode, dwSessionId);                           \
  }                                                                                                \
  u32 VtxMt_##P##CheckSession(u32 dwSessionId) { return FRAME().CheckSession(dwSessionId); }       \
  u32 VtxMt_##P##SetNotifyCallback(MtNotifyCallback pfCallback) {                                  \
    return FRAME().SetNotifyCallback(pfCallback);                                                  \
  }                                                                                                \
  u32 VtxMt_##P##SetRouteInfo(u32 dwRouteValue, u32 dwSrcIID, u32 dwDstNode, u32 dwDstIID,         \
                              u32 dwSessionId) {                                                   \
    return FRAME().SetRouteInfo(dwRouteValue, dwSrcIID, dwDstNode, dwDstIID, dwSessionId);         \
  }                                                                                                \
  u32 VtxMt_##P##CreateObject(const TMtApiGuid& tClsId, IMtApiIF** ppOut, u32 dwParam) {           \
    return FRAME().CreateObject(tClsId, ppOut, dwParam);                                           \
  }                                                                                                \
  s32 VtxMt_##P##PrintVersion() {                                                                  \
    FRAME().PrintVersion();                                                                        \
    return 0;                                                                                      \
  }

// ---- A member object -----------------------------------------------------------------------

// What every member object does alike: Init, Uninit, QueryInterface and one
// handler for all its reply rows. D gives static ModuleDef(), Replies() and
// InterfaceId(); its Special rows go to D::OnSpecial.
template <class D, class I>
class CMtModMemberObject : public I {
 public:
  u32 Init(const u32*) override {
    MtModInitObject(*this, D::ModuleDef());
    RegisterMsgHandlers();
    return 0;
  }
  u32 Uninit() override {
    this->ClearMsgMap();
    return 0;
  }
  u32 QueryInterface(const TMtApiGuid& tIID, IMtApiIF** ppOut, u32) override {
    return this->QueryOwn(D::InterfaceId(), tIID, ppOut);
  }
  void RegisterMsgHandlers() override {
    const CMtModReplyTable& tTable = D::Replies();
    for (u32 i = 0; i < tTable.Num(); i++) {
      this->RegMsgHandler(tTable.Rows()[i].pchMsg, &CMtModMemberObject::OnReply);
    }
  }

 protected:
  u32 OnSpecial(const TMtModReplyRow&, const CMtMsg&) { return 0; }

 private:
  u32 OnReply(CMtMsg* pcMsg, u32, u32) {
    if (pcMsg == nullptr) return 0;
    const TMtModReplyRow* ptRow = D::Replies().Find(pcMsg->GetMsgId());
    if (ptRow == nullptr) return 0;
    if (ptRow->byKind != emMtModRpSpecial) return MtModRunReply(*this, *ptRow, *pcMsg);
    return static_cast<D*>(this)->OnSpecial(*ptRow, *pcMsg);
  }
};

#endif  // MTMEETINGMGRAPI_MTMODFRAME_H
