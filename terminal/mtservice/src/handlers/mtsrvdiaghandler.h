// Module 6, CMtServiceDiagnoseHandler: answers the diagnosis requests of the
// terminal API (run time, terminal information, codec statistics, ports in
// use, servers) from the data share and the call objects, and turns the
// loop-back and ribbon test commands into internal commands.
//
// Every request gets an answer: the report, or an error answer
// (MT_SRV_ERR_NO_DATA) when the data it needs cannot be read.
// Service task only (GetInstance also from the console).
#ifndef MTSERVICE_SRC_HANDLERS_MTSRVDIAGHANDLER_H
#define MTSERVICE_SRC_HANDLERS_MTSRVDIAGHANDLER_H

#include "mtservice/mtsrvmodule.h"

#define MT_SRV_DIAG_SUBS_NUM 7u

class CMtServiceDiagnoseHandler : public CMtServiceAbstractHandler {
 public:
  static CMtServiceDiagnoseHandler* GetInstance();
  // Registers the seven members and subscribes their names.
  void Init() override;
  void Destroy() override;

  static const char* const* SubsNames();

 private:
  CMtServiceDiagnoseHandler();
  ~CMtServiceDiagnoseHandler() override;
  void RegisterMsgHandlers();
  u32 GetMTRunTimeReq(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 GetTerInfoReq(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 GetCodecStatisReq(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 GetMTPortInfo(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 GetMTSrvInfo(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 LoopBackTestCmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 CodecRibbonTestCmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  void PostTestCmd(const char* pchName);
};

#endif  // MTSERVICE_SRC_HANDLERS_MTSRVDIAGHANDLER_H
