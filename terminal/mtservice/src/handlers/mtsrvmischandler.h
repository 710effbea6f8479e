// Module 12, CMtServiceMiscHandler: network information from the API (a new
// address makes the registrations start again), system hints and bandwidth
// test results; hands network information and bandwidth results to the
// agent module.
//
// Service task only (GetInstance also from the console).
#ifndef MTSERVICE_SRC_HANDLERS_MTSRVMISCHANDLER_H
#define MTSERVICE_SRC_HANDLERS_MTSRVMISCHANDLER_H

#include "mtservice/mtsrvmodule.h"

#define MT_SRV_NETINFO_KEY "emMt_Rt_NetUsedInfo"

class CMtServiceMiscHandler : public CMtServiceAbstractHandler {
 public:
  static CMtServiceMiscHandler* GetInstance();
  // Registers the three handlers and subscribes the same three names.
  void Init() override;
  void Destroy() override;

  static const char* const* SubsNames();  // three names

 private:
  CMtServiceMiscHandler();
  ~CMtServiceMiscHandler() override;
  void RegisterMsgHandlers();
  u32 OnNetInfoNtf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnSysHintNtf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnBandwidthTestResultNtf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
};

#endif  // MTSERVICE_SRC_HANDLERS_MTSRVMISCHANDLER_H
