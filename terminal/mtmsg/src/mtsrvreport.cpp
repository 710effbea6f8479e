/*
 * Builds service reports in one reused record whose payloads live beside it in TBodies. Each
 * builder clears the record, fills the payloads and adds pointers to them, so the returned
 * reference shows the latest report only and must be encoded before the next call.
 */
#include "mtmsg/mtsrvreport.h"

#include "mtmsg/mtmsgnames.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

struct CMtSrvReport::TBodies {
  mt::TBOOL32 tResult;
  mt::TSrvKeepLiveInfo tInfo;
  mt::TString tVersion;
  mt::TU32 tAppId;
};

CMtSrvReport::CMtSrvReport() : m_ptBodies(new TBodies) {}
// The payloads are destroyed before m_cMsg, which is harmless because AddBody marked them as not
// owned and the record does not touch them.
CMtSrvReport::~CMtSrvReport() = default;

const CMtMsg& CMtSrvReport::StartResult(BOOL32 bOk, const char* pchAlias, u32 dwAppId,
                                        u32 dwPeriodMs, const char* pchVersion) {
  m_cMsg.Clear();
  m_ptBodies->tResult.set_value(bOk != FALSE);
  // Cleared because the object is reused between reports.
  m_ptBodies->tInfo.Clear();
  m_ptBodies->tInfo.set_sysalias(pchAlias != nullptr ? pchAlias : "");
  m_ptBodies->tInfo.set_mtaid(dwAppId);
  m_ptBodies->tInfo.set_time(dwPeriodMs);
  m_ptBodies->tVersion.set_value(pchVersion != nullptr ? pchVersion : "");
  m_cMsg.SetMsgId(mtmsgname::kSrvStartResultNtf);
  // Receivers find payloads by position, so this order is part of the message.
  m_cMsg.AddBody(&m_ptBodies->tResult);
  m_cMsg.AddBody(&m_ptBodies->tInfo);
  m_cMsg.AddBody(&m_ptBodies->tVersion);
  return m_cMsg;
}

const CMtMsg& CMtSrvReport::KeepAlive(BOOL32 bWithAppId, u32 dwAppId) {
  m_cMsg.Clear();
  m_cMsg.SetMsgId(mtmsgname::kSrvKeepAliveNtf);
  if (bWithAppId) {
    m_ptBodies->tAppId.set_value(dwAppId);
    m_cMsg.AddBody(&m_ptBodies->tAppId);
  }
  return m_cMsg;
}

const CMtMsg& CMtSrvReport::EndResult(BOOL32 bOk, u32 dwAppId) {
  m_cMsg.Clear();
  m_ptBodies->tResult.set_value(bOk != FALSE);
  m_ptBodies->tAppId.set_value(dwAppId);
  m_cMsg.SetMsgId(mtmsgname::kSrvEndResultNtf);
  m_cMsg.AddBody(&m_ptBodies->tResult);
  m_cMsg.AddBody(&m_ptBodies->tAppId);
  return m_cMsg;
}
