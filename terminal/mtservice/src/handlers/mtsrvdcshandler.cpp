// Module 14: data conference.
#include "mtsrvdcshandler.h"

#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtservice/mtservice.h"
#include "structdcs.pb.h"

namespace {

const char kClass[] = "CMtServiceDcsHandler";

CMtSrvSingleton<CMtServiceDcsHandler>& Module() {
  static CMtSrvSingleton<CMtServiceDcsHandler> s_cModule;
  return s_cModule;
}

// Field 1 of the result record (TMTDCSResult, TDCSConnectResult, or any of
// that shape); false when payload 0 holds no such boolean.
bool FirstBool(const google::protobuf::Message* pcBody, bool* pbValue) {
  if (pcBody == nullptr) return false;
  const google::protobuf::FieldDescriptor* ptField = pcBody->GetDescriptor()->FindFieldByNumber(1);
  if (ptField == nullptr || ptField->is_repeated() ||
      ptField->cpp_type() != google::protobuf::FieldDescriptor::CPPTYPE_BOOL) {
    return false;
  }
  *pbValue = pcBody->GetReflection()->GetBool(*pcBody, ptField);
  return true;
}

}  // namespace

BOOL32 MtSrvDcsReadState(mt::TDCSSrvState* ptState) {
  ptState->Clear();
  if (MtDssIsDisabled() != 0) {
    MtLogWarn(MT_SRV_LOG_TAG, "[%s] data share off, %s not updated\n", kClass, MT_SRV_DCS_STATE_KEY);
    return FALSE;
  }
  if (mtDscGetData(MT_SRV_DCS_STATE_KEY, ptState) == 0) return TRUE;
  ptState->Clear();
  // Tell a missing key (defaults) from one whose bytes do not parse.
  char chProbe = 0;
  u32 dwLen = sizeof(chProbe);
  const int nRet = GetData(MT_SRV_DCS_STATE_KEY, &chProbe, &dwLen);
  if (nRet == 1) return TRUE;
  MtLogWarn(MT_SRV_LOG_TAG, "[%s] %s unreadable (%d), not updated\n", kClass, MT_SRV_DCS_STATE_KEY,
            nRet);
  return FALSE;
}

CMtServiceDcsHandler::CMtServiceDcsHandler(CAbstractIns*)
    : CMtSrvFwdModule(MtSrvFwdTable(emMtSrvModDcs)) {}

CMtServiceDcsHandler::~CMtServiceDcsHandler() = default;

CMtServiceDcsHandler* CMtServiceDcsHandler::GetInstance() { return Module().Get(nullptr); }

CMtServiceAbstractHandler* MtSrvGetDcsModule(CAbstractIns*) {
  return CMtServiceDcsHandler::GetInstance();
}

void CMtServiceDcsHandler::Destroy() { delete Module().Take(); }

u32 CMtServiceDcsHandler::OnStep(const TMtSrvFwdRow& tRow, CMtMsg* pcMsg) {
  // The record is the terminal's: a remote node's service does not set it.
  if (DropRemote(tRow, *pcMsg)) return 1;
  MtSrvFwdPost(Table(), tRow, pcMsg);
  const google::protobuf::Message* pcBody = pcMsg->GetBody(0);
  const mt::TDCSCreateConfResult* ptCreate = MtSrvBodyAs<mt::TDCSCreateConfResult>(pcMsg, 0);
  bool bSuccess = false;
  if (tRow.byStep == emStepDcsCreateConf ? ptCreate == nullptr : !FirstBool(pcBody, &bSuccess)) {
    MtLogWarn(MT_SRV_LOG_TAG, "[%s::%s] no result in payload 0\n", kClass, tRow.pchHandler);
    return 0;
  }
  mt::TDCSSrvState tState;
  if (!MtSrvDcsReadState(&tState)) return 1;
  switch (tRow.byStep) {
    case emStepDcsCreateConf:
      tState.set_conf_e164(ptCreate->confe164());
      if (ptCreate->success()) {
        tState.set_in_conf(true);
      } else if (ptCreate->errorcode() == MT_SRV_DCS_ERR_IN_CONF_1 ||
                 ptCreate->errorcode() == MT_SRV_DCS_ERR_IN_CONF_2) {
        MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnDcsCreateConfRsp] errorcode[%d]\n", kClass,
                  static_cast<int>(ptCreate->errorcode()));
        tState.set_in_conf(true);
      } else {
        tState.set_in_conf(false);
        tState.set_conf_e164("");
      }
      break;
    case emStepDcsQuitConf:
      MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnDcsQuitConfRsp] success[%d]\n", kClass, bSuccess ? 1 : 0);
      tState.set_in_conf(!bSuccess);
      if (bSuccess) tState.set_conf_e164("");
      break;
    default:
      MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnDcsConfConnectedNtf] success[%d]\n", kClass,
                bSuccess ? 1 : 0);
      tState.set_in_conf(bSuccess);
      if (!bSuccess) tState.set_conf_e164("");
      break;
  }
  mtDscSetData(MT_SRV_DCS_STATE_KEY, &tState);
  return 1;
}
