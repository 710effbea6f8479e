#include "mtmsg/mtsrvreport.h"

#include "mtmsg/mtmsgnames.h"

const CMtMsg& CMtSrvReport::StartResult(BOOL32 bOk, const char* pchAlias, u32 dwAppId,
                                        u32 dwPeriodMs, const char* pchVersion) {
  m_cMsg.Clear();
  m_tResult.set_value(bOk != FALSE);
  m_tInfo.Clear();
  m_tInfo.set_sysalias(pchAlias != nullptr ? pchAlias : "");
  m_tInfo.set_mtaid(dwAppId);
  m_tInfo.set_time(dwPeriodMs);
  m_tVersion.set_value(pchVersion != nullptr ? pchVersion : "");
  m_cMsg.SetMsgId(mtmsgname::kSrvStartResultNtf);
  m_cMsg.AddBody(&m_tResult);
  m_cMsg.AddBody(&m_tInfo);
  m_cMsg.AddBody(&m_tVersion);
  return m_cMsg;
}

const CMtMsg& CMtSrvReport::KeepAlive(BOOL32 bWithAppId, u32 dwAppId) {
  m_cMsg.Clear();
  m_cMsg.SetMsgId(mtmsgname::kSrvKeepAliveNtf);
  if (bWithAppId) {
    m_tAppId.set_value(dwAppId);
    m_cMsg.AddBody(&m_tAppId);
  }
  return m_cMsg;
}

const CMtMsg& CMtSrvReport::EndResult(BOOL32 bOk, u32 dwAppId) {
  m_cMsg.Clear();
  m_tResult.set_value(bOk != FALSE);
  m_tAppId.set_value(dwAppId);
  m_cMsg.SetMsgId(mtmsgname::kSrvEndResultNtf);
  m_cMsg.AddBody(&m_tResult);
  m_cMsg.AddBody(&m_tAppId);
  return m_cMsg;
}
