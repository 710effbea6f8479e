#include "mtconfctrl.h"

#include <cstdio>

#include "mtlog/mtlog.h"
#include "mtlog/mtredact.h"
#include "mtsrvhandlerutil.h"
#include "structbase.pb.h"

namespace {

CMtConfCtrl* g_pcConfCtrl = nullptr;
const char* const kTag = MT_SRV_CONF_LOG_TAG;

// Commands of the API relayed to the signalling client under its names.
struct TCsvRelayRow {
  const char* pchIn;
  const char* pchHandler;
  const char* pchOut;
};
constexpr TCsvRelayRow kRelayRows[] = {
    {"Ev_MT_BLL_Conf_NotifyCsvConfState_Cmd", "OnNotifyCsvConfStateCmd", "Ev_MtIsv_NotifyCsvConfState_Ntf"},
    {"Ev_MT_BLL_Conf_NotifyCsvVoiceState_Cmd", "OnNotifyCsvVoiceStateCmd", "Ev_MtIsv_NotifyCsvAudState_Ntf"},
    {"Ev_MT_BLL_Conf_NotifyCsvShareState_Cmd", "OnNotifyCsvShareStateCmd", "Ev_MtIsv_NotifyCsvSharedState_Ntf"},
    {"Ev_MT_BLL_Conf_NotifyCsvAddUsers_Cmd", "OnNotifyCsvAddUsersCmd", "Ev_MtIsv_InviteUser_Cmd"},
    {"Ev_MT_BLL_Conf_GetQenTerDetail_Cmd", "OnGetQenTerDetailCmd", "Ev_MtIsv_GetUserDetail_Cmd"},
};
constexpr size_t kRelayNum = sizeof(kRelayRows) / sizeof(kRelayRows[0]);

const char* const kNames[MT_CONFCTRL_NAME_NUM] = {
    kRelayRows[0].pchIn, kRelayRows[1].pchIn, kRelayRows[2].pchIn, kRelayRows[3].pchIn, kRelayRows[4].pchIn,
    "Ev_MtIsv_GetUserDetailRst_Ntf", "Ev_MtIsv_ConfWillEnd_Ntf",
};

// The three leading bodies of every result of the signalling client.
bool HasCsvHead(const CMtMsg* pcMsg) {
  return MtSrvBodyAs<mt::TBOOL32>(pcMsg, 0) != nullptr && MtSrvBodyAs<mt::TU32>(pcMsg, 1) != nullptr &&
         MtSrvBodyAs<mt::TString>(pcMsg, 2) != nullptr;
}

}  // namespace

CMtConfCtrl::CMtConfCtrl(CAbstractIns* pcIns, CMtCall* pcCall) : CMtServiceAbstractHandler(pcIns), m_pcCall(pcCall) {}

CMtConfCtrl::~CMtConfCtrl() = default;

CMtConfCtrl* CMtConfCtrl::GetInstance(CAbstractIns* pcIns, CMtCall* pcCall) {
  if (g_pcConfCtrl == nullptr) g_pcConfCtrl = new CMtConfCtrl(pcIns, pcCall);
  return g_pcConfCtrl;
}

void CMtConfCtrl::DestroyInstance() {
  delete g_pcConfCtrl;
  g_pcConfCtrl = nullptr;
}

const char* const* CMtConfCtrl::Names() { return kNames; }

u32 CMtConfCtrl::RegisterMsgHandlers() {
  static_assert(kRelayNum + 2 == MT_CONFCTRL_NAME_NUM, "relay rows and notifications");
  for (const TCsvRelayRow& t : kRelayRows) RegMsgHandler(t.pchIn, &CMtConfCtrl::OnRelayToCsv);
  RegMsgHandler(kNames[5], &CMtConfCtrl::OnGetQenUserDetailRstNtf);
  RegMsgHandler(kNames[6], &CMtConfCtrl::OnQenConfWillEndNtf);
  mt::TSubsMsgID tList;
  for (const char* pchName : kNames) tList.add_msgid(pchName);
  SubscribeMsg(tList);
  return 1;
}

u32 CMtConfCtrl::HandleNexEvent(CMessage*) { return 0; }

void CMtConfCtrl::ResetConfInfo() {
  m_tConfInfo.Clear();
  m_bChair = 0;
}

void CMtConfCtrl::SetConfInfo(const mt::TMtConfInfo& tInfo) {
  m_tConfInfo = tInfo;
  MtSrvWriteKey("emMt_Rt_TConfinfo", m_tConfInfo);
  mt::TMtConfInfo tBody(m_tConfInfo);
  CMtMsg cMsg;
  cMsg.SetMsgId("Ev_MT_BLL_Conf_ConfInfo_Ntf");
  cMsg.AddBody(&tBody);
  PostTo(&cMsg, MT_SRV_PATH_KEEP);
}

std::string CMtConfCtrl::Show() const {
  char achLine[160];
  snprintf(achLine, sizeof achLine, "confctrl: conf_e164=%s, chair=%d", m_tConfInfo.conf_e164().c_str(), m_bChair);
  return achLine;
}

u32 CMtConfCtrl::OnRelayToCsv(CMtMsg* pcMsg, u32, u32) {
  for (const TCsvRelayRow& t : kRelayRows) {
    if (pcMsg->GetMsgId() != t.pchIn) continue;
    MtLogInfo(kTag, "[CMtConfCtrl::%s] ...", t.pchHandler);
    pcMsg->SetMsgId(t.pchOut);
    PostTo(pcMsg, MT_SRV_PATH_KEEP);
    return 1;
  }
  return 0;
}

u32 CMtConfCtrl::OnGetQenUserDetailRstNtf(CMtMsg* pcMsg, u32, u32) {
  const mt::TRpQenUserDetail* ptDetail = MtSrvBodyAs<mt::TRpQenUserDetail>(pcMsg, 3);
  if (!HasCsvHead(pcMsg) || ptDetail == nullptr) return 0;
  MtLogInfo(kTag, "[CMtConfCtrl::OnGetQenUserDetailRstNtf] ...");
  mt::TBOOL32 tSuc(*MtSrvBodyAs<mt::TBOOL32>(pcMsg, 0));
  mt::TU32 tErr(*MtSrvBodyAs<mt::TU32>(pcMsg, 1));
  mt::TRpQenUserDetail tDetail(*ptDetail);
  MtLogInfo(kTag, "[CMtConfCtrl::OnGetQenUserDetailRstNtf] suc=%d, err=%u, detail=%s", tSuc.value() ? 1 : 0,
            tErr.value(), MtRedactedShortDebugString(tDetail).c_str());
  CMtMsg cMsg;
  cMsg.SetMsgId("Ev_MT_BLL_Conf_GetQenUserDetail_Ntf");
  cMsg.AddBody(&tSuc);
  cMsg.AddBody(&tErr);
  cMsg.AddBody(&tDetail);
  PostTo(&cMsg, MT_SRV_PATH_KEEP);
  return 1;
}

u32 CMtConfCtrl::OnQenConfWillEndNtf(CMtMsg* pcMsg, u32, u32) {
  const mt::TQenConfWillEndInfo* ptInfo = MtSrvBodyAs<mt::TQenConfWillEndInfo>(pcMsg, 3);
  if (!HasCsvHead(pcMsg) || ptInfo == nullptr) return 0;
  MtLogInfo(kTag, "[CMtConfCtrl::OnQenConfWillEndNtf] ...");
  mt::TQenConfWillEndInfo tInfo(*ptInfo);
  MtLogInfo(kTag, "[CMtConfCtrl::OnQenConfWillEndNtf] %s", MtRedactedShortDebugString(tInfo).c_str());
  CMtMsg cMsg;
  cMsg.SetMsgId("Ev_MT_BLL_Conf_QenConfWillEnd_Ntf");
  cMsg.AddBody(&tInfo);
  PostTo(&cMsg, MT_SRV_PATH_KEEP);
  return 1;
}
