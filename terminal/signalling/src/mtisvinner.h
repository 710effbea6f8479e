// Private pieces of the registration client: the receive dispatcher's
// reading, the JSON of the requests, the handler and the instance.
#ifndef SIGNALLING_SRC_MTISVINNER_H
#define SIGNALLING_SRC_MTISVINNER_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mtabstractinstance/mtabstractinstance.h"
#include "signalling/mtisv.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace Json {
class Value;
}

// The fixed seq values of the wire: they carry no identity.
#define MT_ISV_SEQ_REGIST "2454"
#define MT_ISV_SEQ_UNREG "2455"
#define MT_ISV_SEQ_OTHER "112233"

// A request or notice of the terminal: msg_type, token, seq and what fnMore
// adds, in the StyledWriter form.
std::string MtIsvJson(const char* pchType, const std::string& strToken, const char* pchSeq,
                      const std::function<void(Json::Value*)>& fnMore);
// Rows of the receive table.
size_t MtIsvInboundTypeCount();

// Encodes and posts a terminal message as EV_MT_MSG; true when both worked.
bool MtIsvPost(const CMtMsg& cMsg, u32 dwDstIid, u32 dwSrcIid);

// What one text of the service becomes (the receive dispatcher's reading).
struct TMtIsvInbound {
  std::string strName;     // terminal message name
  bool bToInstance = false;  // to the "mtisv" instance, else to "dispatch"
  mt::TBOOL32 tSuc;
  mt::TU32 tErr;
  mt::TString tSeq;
  std::vector<std::unique_ptr<google::protobuf::Message>> vecExtra;
};
// Parses exactly nLen bytes. False (logged "[HandleWssMsg] parse error") for
// text that is no JSON object with a string "msg_type", and for unknown types
// (logged apart); then nothing is posted. Any thread.
bool MtIsvReadServiceText(const char* pchData, size_t nLen, TMtIsvInbound* ptOut);

// The JSON of the terminal's requests (StyledWriter form).
std::string MtIsvRegisterJson(const std::string& strToken, const mt::TMtRegistCsvInfo& tInfo);
std::string MtIsvUnregisterJson(const std::string& strToken);

class CMtIsvIns;

class CMtIsvHandler : public CAbstractMsgHandler {
 public:
  explicit CMtIsvHandler(CAbstractIns* pcIns);
  ~CMtIsvHandler() override;

  u32 OnIsvRegistCmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnIsvUnRegistCmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnIsvRegistNtf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnIsvUnRegistNtf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnJoinConfCmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnGetUserDetailCmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnNtfConfState(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnNtfAudState(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnNtfSharedState(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnInviteUserCmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnWssState_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnToken_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnTokenExpiredNtf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnSetKeepAliveTimerCmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnRegTimeout(CMessage* pcMsg);
  u32 OnSendRegTimeout(CMessage* pcMsg);
  u32 OnIsvKeepAliveTimeout(CMessage* pcMsg);

  // Encodes and posts to "dispatch" from the "mtisv" instance; true when
  // both worked.
  static bool PostToDispatch(const CMtMsg& cMsg);

  // Written on the handler task; tests read it.
  std::atomic<s32> m_emRegState{emIsvRegIdle};
  u32 KeepAliveFired() const { return m_dwKeepAlives.load(); }
  u32 RetryMs() const { return m_dwRetryMs; }
  // The stamp the armed retry's expiry carries (0: none armed).
  u32 RetryStamp() const { return m_cRetryTimer.Stamp(); }
  // The retry and the reply wait: a queued expiry of either is stale after.
  void KillTimers();

 private:
  // Connection, token and wait checks of one login (the stored or a new one).
  void Register(const mt::TNetAddr& tAddr, const mt::TMtRegistCsvInfo& tInfo);
  void NotifyServerState(u32 dwState);
  void PostResult(bool bSuc, u32 dwErr, const mt::TString* ptSeq);
  // True when a worker message belongs to the current connection.
  bool Current(const CMtMsg* pcMsg) const;
  void SendJson(const std::string& strJson);
  void ArmRetry(u32 dwMs);

  std::string m_strToken;
  mt::TNetAddr m_tSvrAddr;   // where to register
  mt::TNetAddr m_tLinkAddr;  // where the websocket goes
  mt::TMtRegistCsvInfo m_tRegInfo;
  bool m_bRegOutstanding = false;
  bool m_bUnregOutstanding = false;
  bool m_bRegVoided = false;          // an account anomaly since the last acceptance
  u32 m_dwRetryMs = MT_ISV_RETRY_MS;  // the refusal backoff's next wait
  u32 m_dwAcceptGen = 0;              // generation of the worker's messages taken; 0: none
  CMtStampedTimer m_cRetryTimer{EV_MTISV_REG_TIMER};
  CMtStampedTimer m_cReplyTimer{EV_MTISV_SENDREG_TIMER};
  std::atomic<u32> m_dwKeepAlives{0};
};

class CMtIsvIns : public CAbstractIns {
 public:
  using CAbstractIns::MessageProc;
  CMtIsvIns();
  ~CMtIsvIns() override;
  BOOL32 InsInit(u32 dwParam) override;
  void InsExit() override;
  BOOL32 MessageProc(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) override;
  BOOL32 MessageProc(CMessage* pcMsg) override;
  CMtIsvHandler* Handler() { return m_pcHandler.get(); }
  // Messages and events handled so far (tests wait on it).
  u32 Handled() const { return m_dwHandled.load(); }

 private:
  std::unique_ptr<CMtIsvHandler> m_pcHandler;
  std::atomic<u32> m_dwHandled{0};
};

typedef zTemplate<CMtIsvIns, 1, CAppNoData, 0> CMtIsvApp;
CMtIsvApp& MtIsvApp();

#endif  // SIGNALLING_SRC_MTISVINNER_H
