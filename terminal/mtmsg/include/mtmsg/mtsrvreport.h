// The three reports a service sends system control about itself. Each record
// holds its payloads, so it can be encoded and posted as it is; how it is
// posted (through "dispatch" or straight to system control) is the service's.
// Not shared between threads.
#ifndef MTMSG_MTSRVREPORT_H
#define MTMSG_MTSRVREPORT_H

#include <memory>

#include "mtmsg/mtmsg.h"

class CMtSrvReport {
 public:
  CMtSrvReport();
  ~CMtSrvReport();
  CMtSrvReport(const CMtSrvReport&) = delete;
  CMtSrvReport& operator=(const CMtSrvReport&) = delete;

  // "Ev_MT_SrvStartResult_Ntf": the result, the keep-alive record (alias,
  // application id, period) and the version text.
  const CMtMsg& StartResult(BOOL32 bOk, const char* pchAlias, u32 dwAppId, u32 dwPeriodMs,
                            const char* pchVersion);
  // "Ev_MT_SrvKeepAlive_Ntf": with the application id when bWithAppId, else
  // without a payload (dispatch's own form).
  const CMtMsg& KeepAlive(BOOL32 bWithAppId, u32 dwAppId);
  // "Ev_MT_SrvEndtResult_Ntf": the result and the application id.
  const CMtMsg& EndResult(BOOL32 bOk, u32 dwAppId);

 private:
  // The payloads the record points at.
  struct TBodies;
  CMtMsg m_cMsg;
  std::unique_ptr<TBodies> m_ptBodies;
};

#endif  // MTMSG_MTSRVREPORT_H
