#include "mtchanmgr.h"

#include <algorithm>
#include <cstdio>

#include "mtcall.h"

namespace {
CMtChanMgr* g_pcChanMgr = nullptr;
}  // namespace

CMtChanMgr::CMtChanMgr(CAbstractIns* pcIns, CMtCall* pcCall) : CMtServiceAbstractHandler(pcIns), m_pcCall(pcCall) {}

CMtChanMgr::~CMtChanMgr() = default;

CMtChanMgr* CMtChanMgr::GetInstance(CAbstractIns* pcIns, CMtCall* pcCall) {
  if (g_pcChanMgr == nullptr) g_pcChanMgr = new CMtChanMgr(pcIns, pcCall);
  return g_pcChanMgr;
}

void CMtChanMgr::DestroyInstance() {
  delete g_pcChanMgr;
  g_pcChanMgr = nullptr;
}

u32 CMtChanMgr::InitChannels() { return 1; }

void CMtChanMgr::Release() { m_wSndTotalMaxBitrate = MT_CALL_MAX_RATE; }

void CMtChanMgr::SetSndTotalMaxBitrate() {
  const u16 wUp = m_pcCall != nullptr ? m_pcCall->GetUpBitrate() : 0;
  m_wSndTotalMaxBitrate = static_cast<u16>(std::min<u32>(wUp == 0 ? MT_CALL_MAX_RATE : wUp, MT_CALL_MAX_RATE));
}

u32 CMtChanMgr::HandleNexEvent(CMessage*) { return 0; }

std::string CMtChanMgr::Show() const {
  char achLine[96];
  snprintf(achLine, sizeof achLine, "chanmgr: channels=0, snd_total_max=%u, vidchanoff=%d", m_wSndTotalMaxBitrate,
           m_bVidChanOff);
  return achLine;
}
