// CMtVod: life cycle, the commands, the getters and the handlers.
#include "mtvod.h"

#include <algorithm>
#include <cstring>

#include "mtconvert/mtconverttool.h"
#include "mtlog/mtlog.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"

namespace {

// Translates between the video-on-demand calls of the API and the named messages of the session.
// Commands wrap their arguments in message bodies and post them; incoming messages reach a handler
// through this table, which Init registers name by name. A handler checks the body types, converts
// the bodies to API records and reports a numbered event to the observer, returning 0 without an
// event when a needed body is missing or of another type. The last play status and the list of
// running plays are also kept under m_cObjLock for the getters; the other records are working
// storage of the handlers.
const TMtVodRow kVodRows[MT_VOD_ROW_NUM] = {
    {"Ev_MT_BLL_VrsLogin_Ntf", 2125, &CMtVod::OnVrsLogin_Ntf},
    {"Ev_MT_BLL_VrsLogout_Ntf", 2127, &CMtVod::OnVrsLogout_Ntf},
    {"Ev_MT_BLL_VrsGetFolderInfo_Ntf", 2128, &CMtVod::OnFolders_Ntf},
    {"Ev_MT_BLL_VrsGetFolderInfo_Fin_Ntf", 2129, &CMtVod::OnFin_Ntf},
    {"Ev_MT_BLL_VrsGetPrgsInfo_Ntf", 2130, &CMtVod::OnPrgs_Ntf},
    {"Ev_MT_BLL_VrsGetPrgsDetailInfo_Ntf", 2131, &CMtVod::OnPrgsDetail_Ntf},
    {"Ev_MT_BLL_VrsGetPrgsInfo_Fin_Ntf", 2132, &CMtVod::OnFin_Ntf},
    {"Ev_MT_BLL_VrsGetRoomListInfo_Ntf", 2133, &CMtVod::OnRooms_Ntf},
    {"Ev_MT_BLL_VrsGetRoomListInfo_Fin_Ntf", 2134, &CMtVod::OnFin_Ntf},
    {"Ev_MT_BLL_VrsGetReserveRoomListInfo_Ntf", 2135, &CMtVod::OnReserveRooms_Ntf},
    {"Ev_MT_BLL_VrsGetReserveRoomListInfo_Fin_Ntf", 2136, &CMtVod::OnFin_Ntf},
    {"Ev_MT_BLL_VODPlay_Ntf", 2137, &CMtVod::OnVODPlay_Ntf},
    {"Ev_MT_BLL_VODStatus_Ntf", 2138, &CMtVod::OnVODStatus_Ntf},
    {"Ev_MT_BLL_GetRunVODInfo_Rsp", 2139, &CMtVod::OnGetRunVODInfo_Rsp},
    {"Ev_MT_BLL_GetVODInfo_Rsp", 2140, &CMtVod::OnGetVODInfo_Rsp},
    {"Ev_MT_BLL_VODOver_Ntf", 2141, &CMtVod::OnTwoValues},
    {"Ev_MT_BLL_VODPause_Ntf", 2142, &CMtVod::OnTwoValues},
    {"Ev_MT_BLL_VODResume_Ntf", 2143, &CMtVod::OnTwoValues},
    {"Ev_MT_BLL_VODChangeSpeed_Ntf", 2144, &CMtVod::OnTwoValues},
    {"Ev_MT_BLL_VODChangeProcess_Ntf", 2145, &CMtVod::OnTwoValues},
    {"Ev_MT_BLL_VODStreamPlay_Ntf", 2146, &CMtVod::OnStream},
    {"Ev_MT_BLL_VODStreamStatus_Ntf", 2147, &CMtVod::OnVODStreamStatus_Ntf},
    {"Ev_MT_BLL_GetVODStreamInfo_Rsp", 2148, &CMtVod::OnGetVODStreamInfo_Rsp},
    {"Ev_MT_BLL_VODStreamOver_Ntf", 2149, &CMtVod::OnStream},
};

// Lets one handler serve several rows: it finds the event by the name of the message, so
// Ev_MT_BLL_VODPause_Ntf gives 2142. The handlers are registered from the same table, so a message
// that arrives through it has a row; 0 stands for a name without one.
u32 VodEventOf(const CMtMsg* pcMsg) {
  for (const TMtVodRow& t : kVodRows) {
    if (pcMsg->GetMsgId() == t.pchName) return t.dwEvent;
  }
  return 0;
}

// The bounded copy of the login record: at most N-1 characters, with the
// lines of the platform's bounded copy; the text itself is never printed.
template <size_t N>
void VodBoundedCopy(char (&achDst)[N], const std::string& strSrc) {
  SAFE_MEMCPY(achDst, static_cast<u32>(N - 1), strSrc.data(), static_cast<u32>(strSrc.size()));
  // The text is copied without its terminator. A full-length text ends at this byte, a shorter one
  // at the zeros the caller's record held before, so the target must be zeroed first.
  achDst[N - 1] = '\0';
}

}  // namespace

const TMtVodRow* MtVodRows() { return kVodRows; }

// The records live on the heap and are reused from message to message. The empty parentheses
// value-initialise them, so they do not start with random content. m_ptStatus and m_ptRunInfo are
// what the getters read; the two Out records are the copies given to the observer.
CMtVod::CMtVod()
    : m_ptStatus(new TVodPlayInfo_Api()),
      m_ptRunInfo(new TMultiVodPlayInfo_Api()),
      m_ptStatusOut(new TVodPlayInfo_Api()),
      m_ptRunInfoOut(new TMultiVodPlayInfo_Api()),
      m_ptFolders(new TVodFoldersInfo_Api()),
      m_ptPrgs(new TVodPrgsBaseInfo_Api()),
      m_ptPrgsDetail(new TVodPrgsDetailInfo_Api()),
      m_ptRooms(new TVodRoomsState_Api()),
      m_ptReserve(new TVodRoomsCfg_Api()) {}

CMtVod::~CMtVod() = default;

u32 CMtVod::Init(const u32*) {
  SetErrSubModule(MT_VC_ERR_SUBMODULE);
  SetModuleTag(MT_VC_LOG_TAG);
  RegisterMsgHandlers();
  // The getters may run on other threads, so the reset takes the same lock. After Init they return
  // zeroed records until the next status or run-info message.
  CAutoLock cLock(&m_cObjLock);
  std::memset(m_ptStatus.get(), 0, sizeof(TVodPlayInfo_Api));
  std::memset(m_ptRunInfo.get(), 0, sizeof(TMultiVodPlayInfo_Api));
  return 0;
}

u32 CMtVod::Uninit() {
  ClearMsgMap();
  return 0;
}

u32 CMtVod::QueryInterface(const TMtApiGuid& tIID, IMtApiIF** ppOut, u32) {
  return QueryOwn(MtVcIID(emMtVcCls_Vod), tIID, ppOut);
}

void CMtVod::RegisterMsgHandlers() {
  // A handler shared by several rows is registered once under each of their names.
  for (const TMtVodRow& t : kVodRows) RegMsgHandler(t.pchName, t.pfHandler);
}

// ---- Commands ----------------------------------------------------------------------------

u32 CMtVod::VrsLoginCmd(const TVrsLoginInfo_Api* ptLogin) {
  // A null record is refused with 1 before anything is posted; the other commands that take a
  // pointer do the same.
  if (ptLogin == nullptr) return 1;
  mt::TVrsLoginInfo tLogin;
  CConvertTool::Struct2Proto(ptLogin, &tLogin);
  return PostCmd("Ev_MT_BLL_VrsLogin_Cmd", {&tLogin});
}

u32 CMtVod::VrsGetFolderInfoCmd(s32 nValue) {
  mt::TS32 t = mtvcdev::S32(nValue);
  return PostCmd("Ev_MT_BLL_VrsGetFolderInfo_Cmd", {&t});
}

u32 CMtVod::VrsGetPrgsInfoCmd(const TVodGetPrgsReq_Api* ptReq) {
  if (ptReq == nullptr) return 1;
  mt::TVrsGetPrgsReq tReq;
  CConvertTool::Struct2Proto(ptReq, &tReq);
  return PostCmd("Ev_MT_BLL_VrsGetPrgsInfo_Cmd", {&tReq});
}

u32 CMtVod::VrsGetRoomListInfoCmd() { return PostCmd("Ev_MT_BLL_VrsGetRoomListInfo_Cmd"); }
u32 CMtVod::VrsGetReserveRoomListInfoCmd() { return PostCmd("Ev_MT_BLL_VrsGetReserveRoomListInfo_Cmd"); }

u32 CMtVod::VODPlayCmd(const char* pchUrl) {
  if (pchUrl == nullptr) return 1;
  mt::TString t;
  // set_value builds a string from the pointer, which must not be null, hence the test above. The
  // address goes out at full length; only the one coming back in OnVODPlay_Ntf is cut to a fixed
  // size.
  t.set_value(pchUrl);
  return PostCmd("Ev_MT_BLL_VODPlay_Cmd", {&t});
}

u32 CMtVod::GetRunVODInfoReq() { return PostCmd("Ev_MT_BLL_GetRunVODInfo_Req"); }

// Shared by the commands whose only body is the play id; they differ just in the message name.
u32 CMtVod::PostIdCmd(const char* pchName, u32 dwVodId) {
  mt::TU32 t = mtvcdev::U32(dwVodId);
  return PostCmd(pchName, {&t});
}

u32 CMtVod::GetVODInfoReq(u32 dwVodId) { return PostIdCmd("Ev_MT_BLL_GetVODInfo_Req", dwVodId); }
u32 CMtVod::VODOverCmd(u32 dwVodId) { return PostIdCmd("Ev_MT_BLL_VODOver_Cmd", dwVodId); }
u32 CMtVod::VODPauseCmd(u32 dwVodId) { return PostIdCmd("Ev_MT_BLL_VODPause_Cmd", dwVodId); }
u32 CMtVod::VODResumeCmd(u32 dwVodId) { return PostIdCmd("Ev_MT_BLL_VODResume_Cmd", dwVodId); }

u32 CMtVod::VODChangeSpeedCmd(u32 dwVodId, s8 chSpeed) {
  mt::TU32 t0 = mtvcdev::U32(dwVodId);
  // The speed travels as a signed 8-bit body, so a negative value keeps its sign.
  mt::TS8 t1;
  t1.set_value(chSpeed);
  // The order in the list is the order of the bodies: the id is body 0, the speed body 1.
  return PostCmd("Ev_MT_BLL_VODChangeSpeed_Cmd", {&t0, &t1});
}

u32 CMtVod::VODChangeProcessCmd(u32 dwVodId, u32 dwPos) {
  mt::TU32 t0 = mtvcdev::U32(dwVodId);
  mt::TU32 t1 = mtvcdev::U32(dwPos);
  return PostCmd("Ev_MT_BLL_VODChangeProcess_Cmd", {&t0, &t1});
}

// Shared by the three stream commands: body 0 is the 32-bit id, body 1 the stream as an 8-bit
// value.
u32 CMtVod::PostStreamCmd(const char* pchName, u32 dwVodId, u8 byStream) {
  mt::TU32 t0 = mtvcdev::U32(dwVodId);
  mt::TU8 t1 = mtvcdev::U8(byStream);
  return PostCmd(pchName, {&t0, &t1});
}

u32 CMtVod::VODStreamPlayCmd(u32 dwVodId, u8 byStream) {
  return PostStreamCmd("Ev_MT_BLL_VODStreamPlay_Cmd", dwVodId, byStream);
}
u32 CMtVod::GetVODStreamInfoReq(u32 dwVodId, u8 byStream) {
  return PostStreamCmd("Ev_MT_BLL_GetVODStreamInfo_Req", dwVodId, byStream);
}
u32 CMtVod::VODStreamOverCmd(u32 dwVodId, u8 byStream) {
  return PostStreamCmd("Ev_MT_BLL_VODStreamOver_Cmd", dwVodId, byStream);
}

// ---- Getters -----------------------------------------------------------------------------

void CMtVod::GetVODStatus(TVodPlayInfo_Api* ptOut) {
  if (ptOut == nullptr) return;
  // Held for the whole copy, so the caller does not get a record that OnVODStatus_Ntf has half
  // rewritten.
  CAutoLock cLock(&m_cObjLock);
  *ptOut = *m_ptStatus;
}

void CMtVod::GetRunVODInfo(TMultiVodPlayInfo_Api* ptOut) {
  if (ptOut == nullptr) return;
  // Same rule as in GetVODStatus, here against OnGetRunVODInfo_Rsp.
  CAutoLock cLock(&m_cObjLock);
  *ptOut = *m_ptRunInfo;
}

// ---- Handlers ----------------------------------------------------------------------------

u32 CMtVod::OnVrsLogin_Ntf(CMtMsg* pcMsg, u32, u32) {
  MtLogInfo(GetModuleTag(), "[CMtVod::OnVrsLogin_Ntf] ..... ");
  u32 dwResult = 0;
  const auto* ptUser = mtvcdev::BodyAs<mt::TMtVrsUserInfo>(pcMsg, 1);
  // Both bodies are required before the first event, so even a refused login is reported only if
  // the message carries the user record.
  if (!mtvcdev::Value32(pcMsg, 0, &dwResult) || ptUser == nullptr) return 0;
  PostMsgToObserver(2125, &dwResult, nullptr, sizeof dwResult, 0);
  // A result other than 0 ends with event 2125 alone. On 0 two more follow in this order: 2126
  // with the rights mask and 2213 with the user's token and ids.
  if (dwResult != 0) return 1;
  const s32 nRights = ptUser->rightmask();
  PostMsgToObserver(2126, &nRights, nullptr, sizeof nRights, 0);
  // Zeroed because VodBoundedCopy writes no terminator directly behind a short text.
  TMTVrsUserInfo_Api tInfo{};
  VodBoundedCopy(tInfo.achToken, ptUser->token());
  VodBoundedCopy(tInfo.achUserDomainId, ptUser->userdomainstid());
  VodBoundedCopy(tInfo.achUserId, ptUser->userstid());
  PostMsgToObserver(2213, &tInfo, nullptr, sizeof tInfo, 0);
  return 1;
}

u32 CMtVod::OnVrsLogout_Ntf(CMtMsg* pcMsg, u32, u32) {
  MtLogInfo(GetModuleTag(), "[CMtVod::OnVrsLogout_Ntf] ..... ");
  u32 dwValue = 0;
  if (!mtvcdev::Value32(pcMsg, 0, &dwValue)) return 0;
  PostMsgToObserver(2127, &dwValue, nullptr, sizeof dwValue, 0);
  return 1;
}

u32 CMtVod::OnFolders_Ntf(CMtMsg* pcMsg, u32, u32) {
  u32 dwValue = 0;
  const auto* pt = mtvcdev::BodyAs<mt::TVrsFoldersInfo>(pcMsg, 1);
  if (!mtvcdev::Value32(pcMsg, 0, &dwValue) || pt == nullptr) return 0;
  // Zeroed before each conversion, so a shorter folder list does not leave entries of the previous
  // message behind it.
  std::memset(m_ptFolders.get(), 0, sizeof(TVodFoldersInfo_Api));
  CConvertTool::Proto2Struct(pt, m_ptFolders.get());
  // The event has two parts: the value of body 0, then the whole record, each with its size.
  PostMsgToObserver(2128, &dwValue, m_ptFolders.get(), sizeof dwValue, sizeof(TVodFoldersInfo_Api));
  return 1;
}

// Serves the four end-of-list messages, events 2129, 2132, 2134 and 2136. No body is looked at,
// and the event carries no data.
u32 CMtVod::OnFin_Ntf(CMtMsg* pcMsg, u32, u32) {
  PostMsgToObserver(VodEventOf(pcMsg), nullptr, nullptr, 0, 0);
  return 1;
}

// The event needs three pieces (value, program list and the request it answers), one more than the
// two-pointer form takes, so they are packed into one block.
u32 CMtVod::OnPrgs_Ntf(CMtMsg* pcMsg, u32, u32) {
  u32 dwValue = 0;
  const auto* ptList = mtvcdev::BodyAs<mt::TVrsPrgsBaseInfo>(pcMsg, 1);
  const auto* ptReq = mtvcdev::BodyAs<mt::TVrsGetPrgsReq>(pcMsg, 2);
  if (!mtvcdev::Value32(pcMsg, 0, &dwValue) || ptList == nullptr || ptReq == nullptr) return 0;
  std::memset(m_ptPrgs.get(), 0, sizeof(TVodPrgsBaseInfo_Api));
  CConvertTool::Proto2Struct(ptList, m_ptPrgs.get());
  TVodGetPrgsReq_Api tReq{};
  CConvertTool::Proto2Struct(ptReq, &tReq);
  // Put appends at the current length, so without Clear this message would land behind the
  // previous one.
  m_cPacked.Clear();
  m_cPacked.Put(&dwValue, sizeof dwValue);
  // The pieces lie back to back without padding: the value at offset 0, the list at 4, the request
  // at 4 plus the size of the list. Whoever unpacks the block depends on this order. Put leaves
  // out a whole piece that would pass MT_API_NOTIFY_BUF_LEN.
  m_cPacked.Put(m_ptPrgs.get(), sizeof(TVodPrgsBaseInfo_Api));
  m_cPacked.Put(&tReq, sizeof tReq);
  PostMsgToObserver(2130, m_cPacked.get());
  return 1;
}

// Works like OnPrgs_Ntf with the detailed list and event 2131. Both use the same block, which is
// possible because handlers run one at a time.
u32 CMtVod::OnPrgsDetail_Ntf(CMtMsg* pcMsg, u32, u32) {
  u32 dwValue = 0;
  const auto* ptList = mtvcdev::BodyAs<mt::TVrsPrgsDetailInfo>(pcMsg, 1);
  const auto* ptReq = mtvcdev::BodyAs<mt::TVrsGetPrgsReq>(pcMsg, 2);
  if (!mtvcdev::Value32(pcMsg, 0, &dwValue) || ptList == nullptr || ptReq == nullptr) return 0;
  std::memset(m_ptPrgsDetail.get(), 0, sizeof(TVodPrgsDetailInfo_Api));
  CConvertTool::Proto2Struct(ptList, m_ptPrgsDetail.get());
  TVodGetPrgsReq_Api tReq{};
  CConvertTool::Proto2Struct(ptReq, &tReq);
  m_cPacked.Clear();
  m_cPacked.Put(&dwValue, sizeof dwValue);
  m_cPacked.Put(m_ptPrgsDetail.get(), sizeof(TVodPrgsDetailInfo_Api));
  m_cPacked.Put(&tReq, sizeof tReq);
  PostMsgToObserver(2131, m_cPacked.get());
  return 1;
}

u32 CMtVod::OnRooms_Ntf(CMtMsg* pcMsg, u32, u32) {
  u32 dwValue = 0;
  const auto* pt = mtvcdev::BodyAs<mt::TVrsRoomsState>(pcMsg, 1);
  if (!mtvcdev::Value32(pcMsg, 0, &dwValue) || pt == nullptr) return 0;
  // The record is reused, so rooms of an earlier, longer list have to be wiped first.
  std::memset(m_ptRooms.get(), 0, sizeof(TVodRoomsState_Api));
  CConvertTool::Proto2Struct(pt, m_ptRooms.get());
  PostMsgToObserver(2133, &dwValue, m_ptRooms.get(), sizeof dwValue, sizeof(TVodRoomsState_Api));
  return 1;
}

u32 CMtVod::OnReserveRooms_Ntf(CMtMsg* pcMsg, u32, u32) {
  u32 dwValue = 0;
  const auto* pt = mtvcdev::BodyAs<mt::TVrsRoomsCfg>(pcMsg, 1);
  if (!mtvcdev::Value32(pcMsg, 0, &dwValue) || pt == nullptr) return 0;
  // Same reuse as in OnRooms_Ntf, with a separate record for the reserved rooms.
  std::memset(m_ptReserve.get(), 0, sizeof(TVodRoomsCfg_Api));
  CConvertTool::Proto2Struct(pt, m_ptReserve.get());
  PostMsgToObserver(2135, &dwValue, m_ptReserve.get(), sizeof dwValue, sizeof(TVodRoomsCfg_Api));
  return 1;
}

u32 CMtVod::OnVODPlay_Ntf(CMtMsg* pcMsg, u32, u32) {
  const auto* ptUrl = mtvcdev::BodyAs<mt::TString>(pcMsg, 0);
  u32 dwValue = 0;
  // Here the text is body 0 and the value body 1; the event turns them round and puts the value
  // first.
  if (ptUrl == nullptr || !mtvcdev::Value32(pcMsg, 1, &dwValue)) return 0;
  char achUrl[MT_VOD_URL_LEN] = {};
  // At most MT_VOD_URL_LEN - 1 bytes are copied into the zeroed array, so a terminator always
  // remains, however long the address is.
  std::memcpy(achUrl, ptUrl->value().data(), std::min<size_t>(ptUrl->value().size(), MT_VOD_URL_LEN - 1));
  // The length leaves out the terminator: an address of 20 characters is reported with 20, an
  // empty one with 0.
  PostMsgToObserver(2137, &dwValue, achUrl, sizeof dwValue, static_cast<u32>(strnlen(achUrl, sizeof achUrl)));
  return 1;
}

u32 CMtVod::OnVODStatus_Ntf(CMtMsg* pcMsg, u32, u32) {
  const auto* pt = mtvcdev::BodyAs<mt::TVodPlayInfo>(pcMsg, 0);
  if (pt == nullptr) return 0;
  {
    // Not zeroed first: entries beyond the new count keep what they held.
    CAutoLock cLock(&m_cObjLock);
    // Updates the record GetVODStatus reads, then copies it to the Out record while the lock still
    // keeps the two in step.
    CConvertTool::Proto2Struct(pt, m_ptStatus.get());
    *m_ptStatusOut = *m_ptStatus;
  }
  // Posted from the copy once the lock is released, so m_cObjLock is not held while the observer
  // is being told. Only handlers touch the Out record, so it needs no lock.
  PostMsgToObserver(2138, m_ptStatusOut.get(), nullptr, sizeof(TVodPlayInfo_Api), 0);
  return 1;
}

u32 CMtVod::OnGetRunVODInfo_Rsp(CMtMsg* pcMsg, u32, u32) {
  const auto* pt = mtvcdev::BodyAs<mt::TMultiVodPlayInfo>(pcMsg, 0);
  if (pt == nullptr) return 0;
  {
    CAutoLock cLock(&m_cObjLock);
    // Also converted over the old content without zeroing, then copied for the observer as in
    // OnVODStatus_Ntf.
    CConvertTool::Proto2Struct(pt, m_ptRunInfo.get());
    *m_ptRunInfoOut = *m_ptRunInfo;
  }
  PostMsgToObserver(2139, m_ptRunInfoOut.get(), nullptr, sizeof(TMultiVodPlayInfo_Api), 0);
  return 1;
}

u32 CMtVod::OnGetVODInfo_Rsp(CMtMsg* pcMsg, u32, u32) {
  const auto* pt = mtvcdev::BodyAs<mt::TVodPlayInfo>(pcMsg, 0);
  // Body 1 only has to be present; its type and value are not used.
  if (pt == nullptr || pcMsg->GetBody(1) == nullptr) return 0;
  // The Out record may still hold the last status notification, so it is wiped. The answer goes to
  // the observer only: m_ptStatus, and with it GetVODStatus, stays unchanged.
  std::memset(m_ptStatusOut.get(), 0, sizeof(TVodPlayInfo_Api));
  CConvertTool::Proto2Struct(pt, m_ptStatusOut.get());
  // The id in the first part of the event comes from the converted record, so both parts name the
  // same play.
  const u32 dwVodId = m_ptStatusOut->dwVodId;
  PostMsgToObserver(2140, &dwVodId, m_ptStatusOut.get(), sizeof dwVodId, sizeof(TVodPlayInfo_Api));
  return 1;
}

// Serves over, pause, resume, speed and progress notifications, events 2141 to 2145, which all
// carry two 32-bit values. A signed body passes as its bit pattern: -1 arrives as 4294967295.
u32 CMtVod::OnTwoValues(CMtMsg* pcMsg, u32, u32) {
  u32 dw0 = 0, dw1 = 0;
  if (!mtvcdev::Value32(pcMsg, 0, &dw0) || !mtvcdev::Value32(pcMsg, 1, &dw1)) return 0;
  PostMsgToObserver(VodEventOf(pcMsg), &dw0, &dw1, sizeof dw0, sizeof dw1);
  return 1;
}

// Serves the stream start and stream end notifications, events 2146 and 2149. Body 2 becomes the
// first part of the event, bodies 0 and 1 form the stream record: bodies 7, 2, 0 give the value 0
// and the record {7, 2}.
u32 CMtVod::OnStream(CMtMsg* pcMsg, u32, u32) {
  u32 dw0 = 0, dw1 = 0, dw2 = 0;
  if (!mtvcdev::Value32(pcMsg, 0, &dw0) || !mtvcdev::Value32(pcMsg, 1, &dw1) ||
      !mtvcdev::Value32(pcMsg, 2, &dw2)) {
    return 0;
  }
  const TMTVodStream_Api tStream = {dw0, dw1};
  PostMsgToObserver(VodEventOf(pcMsg), &dw2, &tStream, sizeof dw2, sizeof tStream);
  return 1;
}

u32 CMtVod::OnVODStreamStatus_Ntf(CMtMsg* pcMsg, u32, u32) {
  u32 dwValue = 0;
  const auto* pt = mtvcdev::BodyAs<mt::TStreamInfo>(pcMsg, 1);
  if (!mtvcdev::Value32(pcMsg, 0, &dwValue) || pt == nullptr) return 0;
  // Starts zeroed, so fields the conversion does not set are not random stack content.
  TStreamInfo_Api tInfo{};
  CConvertTool::Proto2Struct(pt, &tInfo);
  PostMsgToObserver(2147, &dwValue, &tInfo, sizeof dwValue, sizeof tInfo);
  return 1;
}

// As in OnStream, body 2 leads the event. Body 0 moves into the record next to the converted
// stream info, so the observer gets all three bodies in two parts.
u32 CMtVod::OnGetVODStreamInfo_Rsp(CMtMsg* pcMsg, u32, u32) {
  u32 dw0 = 0, dw2 = 0;
  const auto* pt = mtvcdev::BodyAs<mt::TStreamInfo>(pcMsg, 1);
  if (!mtvcdev::Value32(pcMsg, 0, &dw0) || pt == nullptr || !mtvcdev::Value32(pcMsg, 2, &dw2)) return 0;
  TMTVodStreamInfo_Api tInfo{};
  tInfo.dwValue = dw0;
  CConvertTool::Proto2Struct(pt, &tInfo.tStreamInfo);
  PostMsgToObserver(2148, &dw2, &tInfo, sizeof dw2, sizeof tInfo);
  return 1;
}
