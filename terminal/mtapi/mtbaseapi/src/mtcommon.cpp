// The common object: the CA certificate store, the strong authentication's
// dynamic password, the national-cipher self test, system hints and the
// network in use. Certificate details and self-test results are dumped
// through the redacting printer; the dynamic password is never logged.
#include <cstring>
#include <string>

#include "mtapipb.h"
#include "mtapiutil.h"
#include "mtbaseapi/mtbaseobjs.h"
#include "mtconvert/mtconverttool.h"
#include "mtlog/mtlog.h"
#include "mtlog/mtredact.h"

namespace {

// Turns calls into named messages sent with PostCmd, and turns the messages that come back into
// numbered events for the observer. A flat VtxMt_ function reaches the session's object through
// Common and calls the method of the same name, which packs its arguments into protobuf bodies.
// The return value speaks for the request alone; the answer comes later, in a handler bound by
// RegisterMsgHandlers. Init therefore has to run before answers can be handled, and Uninit takes
// the handlers away. The last self-test result is the one thing kept here: its handler stores it
// under the object lock and a getter copies it out.
#define MT_API_SEC_ERR_EXISTS 0x8010048

// The certificate id after the length byte (the length is not used).
std::string CertId(const TMtSecCerId_Api& tId) {
  // Takes MT_API_CERT_ID_LEN bytes whatever the id's own length, so zero bytes inside an id
  // survive; a shorter id is sent together with the bytes that follow it in the array.
  return std::string(reinterpret_cast<const char*>(tId.abyId), MT_API_CERT_ID_LEN);
}

class CMtCommon : public IMtCommon {
 public:
  // Cleared here so that a result read before any self test shows a count of zero and not stray
  // memory.
  CMtCommon() { memset(&m_tSelfTest, 0, sizeof(m_tSelfTest)); }

  // The argument array is not used. The handlers are bound before the record is cleared, so the
  // clear takes the lock that the self-test handler takes to write the same record.
  u32 Init(const u32*) override {
    SetErrSubModule(1);
    SetModuleTag(MT_API_LOG_TAG);
    RegisterMsgHandlers();
    CAutoLock cLock(&m_cObjLock);
    // A repeated Init forgets the last self-test result.
    memset(&m_tSelfTest, 0, sizeof(m_tSelfTest));
    return 0;
  }
  // Only the handlers go; the stored self-test result stays readable until the next Init or the
  // end of the object.
  u32 Uninit() override {
    ClearMsgMap();
    return 0;
  }
  u32 QueryInterface(const TMtApiGuid& tIID, IMtApiIF** ppOut, u32) override {
    return QueryOwn(MtIID(emMtCls_Common), tIID, ppOut);
  }

  // Three outcomes: 1 for a null record, a module error code when the conversion fails, otherwise
  // what PostCmd returns. Nothing is sent in the first two.
  u32 NetInfoNtf(const TNetUsedInfo_Api* ptInfo) override {
    if (ptInfo == nullptr) return 1;
    mt::TNetUsedInfo tMsg;
    if (!CConvertTool::Struct2Proto(ptInfo, &tMsg)) return MakeErrCode(MT_API_ERR_BAD_ARG);
    return PostCmd("Ev_MT_BLL_NetInfo_Ntf", {&tMsg});
  }
  u32 ImportCACertCmd(const char* pchText) override { return PostText("Ev_MT_BLL_ImportCACert_Cmd", pchText); }
  u32 ExportCACertReq(const char* pchText) override { return PostText("Ev_MT_BLL_ExportCACert_Req", pchText); }
  u32 QueryCACertInfoReq(TMtSecCerId_Api tId) override {
    mt::TBytes tMsg;
    // The id is binary, so it travels as TBytes; a protobuf string field has to hold valid UTF-8.
    tMsg.set_value(CertId(tId));
    return PostCmd("Ev_MT_BLL_QueryCACertInfo_Req", {&tMsg});
  }
  // Null is refused, but an empty password is sent like any other. Unlike the commands further
  // down, this one writes no log line.
  u32 EnterDynamicPasswordCmd(const char* pchPassword) override {
    if (pchPassword == nullptr) return 1;
    mt::TBytes tMsg;
    tMsg.set_value(pchPassword);
    return PostCmd("Ev_MT_BLL_EnterDynamicPassword_Cmd", {&tMsg});
  }
  u32 GetCACertIDListReq() override { return PostCmd("Ev_MT_BLL_GetCACertIDList_Req"); }
  u32 ExportCACertByIDReq(const char* pchText, TMtSecCerId_Api tId) override {
    if (pchText == nullptr) return 1;
    mt::TBytes tIdMsg;
    tIdMsg.set_value(CertId(tId));
    mt::TString tText;
    tText.set_value(pchText);
    // The order of the bodies is part of the message, as bodies are read by position: the id goes
    // first and the text second, the reverse of the parameters.
    return PostCmd("Ev_MT_BLL_ExportCACertByID_Req", {&tIdMsg, &tText});
  }
  u32 DeleteCACertByIDReq(TMtSecCerId_Api tId) override {
    mt::TBytes tMsg;
    tMsg.set_value(CertId(tId));
    return PostCmd("Ev_MT_BLL_DeleteCACertByID_Req", {&tMsg});
  }
  u32 CancelStrongAuthCmd() override {
    MtLogInfo(MT_API_LOG_TAG, "[CMtCommon::CancelStrongAuthCmd]...");
    mt::TU32 tMsg;
    // The body is a fixed 1; the caller has nothing to choose.
    tMsg.set_value(1);
    return PostCmd("Ev_MT_BLL_CancelStrongAut_Cmd", {&tMsg});
  }
  u32 ResumeVeltCaCertCmd() override {
    MtLogInfo(MT_API_LOG_TAG, "[CMtCommon::ResumeVeltCaCertCmd]...");
    return PostCmd("Ev_MT_BLL_ResumeVeltCaCert_Cmd");
  }
  u32 GmAndRandomNumSelfTestCmd() override {
    MtLogInfo(MT_API_LOG_TAG, "[CMtCommon::GmAndRandomNumSelfTestCmd] ... ");
    return PostCmd("Ev_MT_BLL_GmAndRandomNumSelfTest_Cmd");
  }
  // The answer lands in the same handler as the notification of a finished test,
  // OnGmAndRandomNumSelfTestNtf, which tells the two apart by message id.
  u32 GetGmAndRandomNumSelfTestReq() override {
    MtLogInfo(MT_API_LOG_TAG, "[CMtCommon::GetGmAndRandomNumSelfTestReq] ... ");
    return PostCmd("Ev_MT_BLL_GetGmAndRandomNumSelfTest_Req");
  }
  // REQUIRES: ptOut not null, which the flat function checks. The whole record is copied under the
  // lock, so a caller gets the old result or the new one, never a mix of both.
  void GetGmAndRandomNumSelfTestResult(TGmAndRandomNumTest_Api* ptOut) override {
    CAutoLock cLock(&m_cObjLock);
    memcpy(ptOut, &m_tSelfTest, sizeof(*ptOut));
  }

  // Binds each message id to its handler. Two handlers serve two ids each: the one for certificate
  // exports and the one for self-test results. A new answer needs a line here as well as its
  // handler.
  void RegisterMsgHandlers() override {
    RegMsgHandler("Ev_MT_BLL_SysHint_Ntf", &CMtCommon::OnSysHintNtf);
    // The answer to exporting all certificates shares a handler with the single export, so both
    // reach the observer as event 1458 and cannot be told apart there.
    RegMsgHandler("Ev_MT_BLL_ExportAllCACert_Rsp", &CMtCommon::OnExportCACertRsp);
    RegMsgHandler("Ev_MT_BLL_QueryCACertInfo_Rsp", &CMtCommon::OnQueryCACertInfoRsp);
    RegMsgHandler("Ev_MT_BLL_VerifyDynamicPwdRes_Ntf", &CMtCommon::OnVerifyDynamicPwdResNtf);
    RegMsgHandler("Ev_MT_BLL_PeerNeedDynPwd_Cmd", &CMtCommon::OnPeerNeedDynPwdNtf);
    RegMsgHandler("Ev_MT_BLL_ExportCACert_Rsp", &CMtCommon::OnExportCACertRsp);
    RegMsgHandler("Ev_MT_BLL_GetCACertIDList_Rsp", &CMtCommon::OnGetCACertIDListRsp);
    RegMsgHandler("Ev_MT_BLL_ExportCACertByID_Rsp", &CMtCommon::OnExportCACertByIDRsp);
    RegMsgHandler("Ev_MT_BLL_DeleteCACertByID_Rsp", &CMtCommon::OnDeleteCACertByIDRsp);
    RegMsgHandler("Ev_MT_BLL_ImportSecCert_Ntf", &CMtCommon::OnImportSecCert_Ntf);
    RegMsgHandler("Ev_MT_BLL_CancelAuth_Ntf", &CMtCommon::OnCancelAuth_Ntf);
    RegMsgHandler("Ev_MT_BLL_GmAndRandomNumSelfTest_Ntf", &CMtCommon::OnGmAndRandomNumSelfTestNtf);
    RegMsgHandler("Ev_MT_BLL_GetGmAndRandomNumSelfTest_Rsp", &CMtCommon::OnGmAndRandomNumSelfTestNtf);
  }

 private:
  // Common path of the commands that carry one text. Null has to be stopped before set_value,
  // which would build a string from it; an empty text is sent.
  u32 PostText(const char* pchMsgId, const char* pchText) {
    if (pchText == nullptr) return 1;
    mt::TString tText;
    tText.set_value(pchText);
    return PostCmd(pchMsgId, {&tText});
  }

  u32 OnSysHintNtf(CMtMsg* pcMsg, u32, u32) {
    const auto* ptHint = MtApiBody<mt::TSysHint>(pcMsg, 0);
    if (ptHint == nullptr) return 0;
    TSysHint_Api tRec;
    // The converter may leave fields alone; after the clear those are zero.
    memset(&tRec, 0, sizeof(tRec));
    CConvertTool::Proto2Struct(ptHint, &tRec);
    // The event takes up to two buffers, each with its own size; an unused second one is null with
    // size 0.
    PostMsgToObserver(1403, &tRec, nullptr, sizeof(tRec), 0);
    return 1;
  }
  // Shared by the answers that are a plain yes or no. pchLine is used as the format of the log
  // call, so it must hold exactly one %d, for the result. Without a body there is neither a log
  // line nor an event, and the handler returns 0.
  u32 PostResult(CMtMsg* pcMsg, u32 dwEvent, const char* pchLine) {
    const auto* ptOk = MtApiBody<mt::TBOOL32>(pcMsg, 0);
    if (ptOk == nullptr) return 0;
    // Folded to TRUE or FALSE, so that the observer gets a BOOL32 and not the message's own type.
    const BOOL32 bOk = ptOk->value() ? TRUE : FALSE;
    MtLogInfo(MT_API_LOG_TAG, pchLine, bOk);
    return PostMsgToObserver(dwEvent, &bOk, nullptr, sizeof(bOk), 0);
  }
  u32 OnExportCACertRsp(CMtMsg* pcMsg, u32, u32) {
    return PostResult(pcMsg, 1458, "[CMtCommon::OnExportCACertRsp] Result = %d");
  }
  u32 OnExportCACertByIDRsp(CMtMsg* pcMsg, u32, u32) {
    return PostResult(pcMsg, 1465, "[CMtCommon::OnExportCACertByIDRsp] Result = %d");
  }
  u32 OnDeleteCACertByIDRsp(CMtMsg* pcMsg, u32, u32) {
    return PostResult(pcMsg, 1464, "[CMtCommon::OnDeleteCACertByIDRsp] Result = %d");
  }
  u32 OnQueryCACertInfoRsp(CMtMsg* pcMsg, u32, u32) {
    const auto* ptInfo = MtApiBody<mt::TMtSecCertInfo>(pcMsg, 0);
    if (ptInfo == nullptr) return 0;
    MtLogDebug(MT_API_LOG_TAG, " SecCertInfo  %s", MtRedactedDebugString(*ptInfo).c_str());
    // Value-initialised and owned here: the record is freed on return, after the event has been
    // posted.
    std::unique_ptr<TMtSecCertInfo_Api> ptRec(new TMtSecCertInfo_Api());
    CConvertTool::Proto2Struct(ptInfo, ptRec.get());
    PostMsgToObserver(1459, ptRec.get(), nullptr, sizeof(*ptRec), 0);
    return 1;
  }
  u32 OnVerifyDynamicPwdResNtf(CMtMsg* pcMsg, u32, u32) {
    const auto* ptLocal = MtApiBody<mt::TBOOL32>(pcMsg, 0);
    const auto* ptResult = MtApiBody<mt::TBOOL32>(pcMsg, 1);
    // Body 0 says whether the check was local and body 1 how it ended; with either one absent no
    // event goes out, as half a result would mislead.
    if (ptLocal == nullptr || ptResult == nullptr) return 0;
    TMTSecDynPwdCerRet_Api tRec;
    tRec.nLocal = ptLocal->value() ? 1 : 0;
    tRec.nResult = ptResult->value() ? 1 : 0;
    MtLogInfo(MT_API_LOG_TAG, "[CMtCommon::OnVerifyDynamicPwdResNtf] Local = %d,Result = %d", tRec.nLocal,
              tRec.nResult);
    PostMsgToObserver(1460, &tRec, nullptr, sizeof(tRec), 0);
    return 1;
  }
  // The message's content is not looked at; its arrival is the whole news, so event 1462 carries
  // no data.
  u32 OnPeerNeedDynPwdNtf(CMtMsg*, u32, u32) {
    MtLogInfo(MT_API_LOG_TAG, "[CMtCommon::OnPeerNeedDynPwdNtf] ... ");
    PostMsgToObserver(1462, nullptr, nullptr, 0, 0);
    return 1;
  }
  u32 OnGetCACertIDListRsp(CMtMsg* pcMsg, u32, u32) {
    MtLogInfo(MT_API_LOG_TAG, "[CMtCommon::OnGetCACertIDListRsp]...");
    const auto* ptCount = MtApiBody<mt::TU32>(pcMsg, 0);
    const auto* ptList = MtApiBody<mt::TRpMtSecCaIDList>(pcMsg, 1);
    if (ptCount == nullptr || ptList == nullptr) return 0;
    std::unique_ptr<TMtCertIDList_Api> ptRec(new TMtCertIDList_Api());
    // The count is read as signed, so a value such as 0xFFFFFFFF becomes -1 and yields an empty
    // list.
    const s32 nCount = static_cast<s32>(ptCount->value());
    s64 lNum = nCount > 0 ? nCount : 0;
    // The number used is the smallest of the announced count, the ids really present and the room
    // in the record. With 5 announced and 3 present, 3 are copied, and cacert_id is never asked
    // for an index it does not have.
    if (lNum > ptList->cacert_id_size()) lNum = ptList->cacert_id_size();
    if (lNum > MT_API_CERT_ID_MAX) lNum = MT_API_CERT_ID_MAX;
    ptRec->byCount = static_cast<u8>(lNum);
    for (s64 i = 0; i < lNum; i++) {
      const std::string& strId = ptList->cacert_id(static_cast<int>(i));
      TMtSecCerId_Api& tId = ptRec->atId[i];
      tId.byLen = static_cast<u8>(strId.size() & 0xFF);
      // Copies no more than the array holds; a shorter id fills only the front of it.
      memcpy(tId.abyId, strId.data(), strId.size() < MT_API_CERT_ID_LEN ? strId.size() : MT_API_CERT_ID_LEN);
    }
    // One answer makes two events: 1466 with the list, then 1467 without data. The order matters,
    // since whoever acts on 1467 should have been given the list already.
    PostMsgToObserver(1466, ptRec.get(), nullptr, sizeof(*ptRec), 0);
    return PostMsgToObserver(1467, nullptr, nullptr, 0, 0);
  }
  u32 OnImportSecCert_Ntf(CMtMsg* pcMsg, u32, u32) {
    MtLogInfo(MT_API_LOG_TAG, "[CMtCommon::OnImportSecCert_Ntf] ... ");
    const auto* ptType = MtApiBody<mt::TS32>(pcMsg, 0);
    const auto* ptRet = MtApiBody<mt::TS32>(pcMsg, 1);
    if (ptType == nullptr || ptRet == nullptr) return 0;
    const s32 nType = ptType->value();
    const s32 nCode = ptRet->value();
    // Reduces the code to three values: 0 stays 0, MT_API_SEC_ERR_EXISTS (0x8010048) becomes 2,
    // and anything else, such as 5 or -1, becomes 1. The raw code is not passed on.
    const s32 nRet = nCode == 0 ? 0 : (static_cast<u32>(nCode) == MT_API_SEC_ERR_EXISTS ? 2 : 1);
    MtLogInfo(MT_API_LOG_TAG, "[CMtCommon::OnImportSecCert_Ntf] emType=%d, nRet=%d ", nType, nRet);
    PostMsgToObserver(1471, &nType, &nRet, sizeof(nType), sizeof(nRet));
    return 1;
  }
  u32 OnCancelAuth_Ntf(CMtMsg* pcMsg, u32, u32) {
    MtLogInfo(MT_API_LOG_TAG, "[CMtCommon::OnCancelAuth_Ntf]1");
    const auto* ptLocal = MtApiBody<mt::TBOOL32>(pcMsg, 0);
    const auto* ptResult = MtApiBody<mt::TU32>(pcMsg, 1);
    if (ptLocal == nullptr || ptResult == nullptr) return 1;
    const BOOL32 bLocal = ptLocal->value() ? TRUE : FALSE;
    // Passed on as the number it is, not folded to yes or no like the flag beside it.
    const u32 dwResult = ptResult->value();
    MtLogInfo(MT_API_LOG_TAG, "[CMtCommon::OnCancelAuth_Ntf]isLocal=%d, dwResult=%d", bLocal, dwResult);
    return PostMsgToObserver(1470, &bLocal, &dwResult, sizeof(bLocal), sizeof(dwResult));
  }
  // Serves both the notification of a finished test and the answer to a query. It builds the
  // record, stores it for GetGmAndRandomNumSelfTestResult, and then posts the event that belongs
  // to the message id.
  u32 OnGmAndRandomNumSelfTestNtf(CMtMsg* pcMsg, u32, u32) {
    MtLogInfo(MT_API_LOG_TAG, "[CMtCommon::OnGmAndRandomNumSelfTestNtf] ... ");
    const auto* ptTest = MtApiBody<mt::TGmAndRandomNumTest>(pcMsg, 0);
    if (ptTest == nullptr) return 0;
    TGmAndRandomNumTest_Api tRec;
    memset(&tRec, 0, sizeof(tRec));
    // Results beyond the array's size are dropped, and dwCount is the reduced number, so a reader
    // who loops up to it stays inside atResult.
    const int nNum = ptTest->gmtest_result_size() < MT_API_GMTEST_MAX ? ptTest->gmtest_result_size()
                                                                        : MT_API_GMTEST_MAX;
    tRec.dwCount = static_cast<u32>(nNum);
    for (int i = 0; i < nNum; i++) {
      tRec.atResult[i].emEncrypt = static_cast<s32>(ptTest->gmtest_result(i).emencrypt());
      tRec.atResult[i].nErrorCode = ptTest->gmtest_result(i).errorcode();
    }
    tRec.nRandomNumTestResult = ptTest->randomnumtestresult();
    {
      // Stored before the event is posted, so an observer that asks for the result on the event
      // finds the new one. The inner scope gives the lock back first, so nothing is posted while
      // it is held.
      CAutoLock cLock(&m_cObjLock);
      m_tSelfTest = tRec;
    }
    if (pcMsg->GetMsgId() == "Ev_MT_BLL_GmAndRandomNumSelfTest_Ntf")
      PostMsgToObserver(1472, &tRec, nullptr, sizeof(tRec), 0);
    else if (pcMsg->GetMsgId() == "Ev_MT_BLL_GetGmAndRandomNumSelfTest_Rsp")
      PostMsgToObserver(1473, &tRec, nullptr, sizeof(tRec), 0);
    MtLogInfo(MT_API_LOG_TAG, "[CMtCommon::OnGmAndRandomNumSelfTestNtf] GmAndRandomNumTest =%s ",
              MtRedactedDebugString(*ptTest).c_str());
    return 1;
  }

  // The latest self-test result; after construction it is touched only under m_cObjLock.
  TGmAndRandomNumTest_Api m_tSelfTest;
};

// Runs fn on the session's common object. The lambdas below capture their arguments by reference,
// so fn must have finished before the entry point returns and must not be kept for later.
template <class F>
u32 Common(u32 dwSessionId, F&& fn) {
  return MtApiCallInterface<IMtCommon>(dwSessionId, MtIID(emMtCls_Common), fn);
}

}  // namespace

// The argument is ignored. The new object has no handlers until its Init has run.
IMtApiIF* MtNewCommon(const u32*) { return new CMtCommon(); }

u32 VtxMt_NetInfoNtf(const TNetUsedInfo_Api* ptInfo, u32 dwSessionId) {
  return Common(dwSessionId, [&](IMtCommon* p) { return p->NetInfoNtf(ptInfo); });
}
u32 VtxMt_ImportCACertCmd(const char* pchText, u32 dwSessionId) {
  return Common(dwSessionId, [&](IMtCommon* p) { return p->ImportCACertCmd(pchText); });
}
u32 VtxMt_ExportCACertReq(const char* pchText, u32 dwSessionId) {
  return Common(dwSessionId, [&](IMtCommon* p) { return p->ExportCACertReq(pchText); });
}
u32 VtxMt_QueryCACertInfoReq(TMtSecCerId_Api tId, u32 dwSessionId) {
  return Common(dwSessionId, [&](IMtCommon* p) { return p->QueryCACertInfoReq(tId); });
}
u32 VtxMt_EnterDynamicPasswordCmd(const char* pchPassword, u32 dwSessionId) {
  return Common(dwSessionId, [&](IMtCommon* p) { return p->EnterDynamicPasswordCmd(pchPassword); });
}
u32 VtxMt_GetCACertIDListReq(u32 dwSessionId) {
  return Common(dwSessionId, [&](IMtCommon* p) { return p->GetCACertIDListReq(); });
}
u32 VtxMt_ExportCACertByIDReq(const char* pchText, TMtSecCerId_Api tId, u32 dwSessionId) {
  return Common(dwSessionId, [&](IMtCommon* p) { return p->ExportCACertByIDReq(pchText, tId); });
}
u32 VtxMt_DeleteCACertByIDReq(TMtSecCerId_Api tId, u32 dwSessionId) {
  return Common(dwSessionId, [&](IMtCommon* p) { return p->DeleteCACertByIDReq(tId); });
}
u32 VtxMt_CancelStrongAuthCmd(u32 dwSessionId) {
  return Common(dwSessionId, [&](IMtCommon* p) { return p->CancelStrongAuthCmd(); });
}
u32 VtxMt_ResumeVeltCaCertCmd(u32 dwSessionId) {
  return Common(dwSessionId, [&](IMtCommon* p) { return p->ResumeVeltCaCertCmd(); });
}
u32 VtxMt_GmAndRandomNumSelfTestCmd(u32 dwSessionId) {
  return Common(dwSessionId, [&](IMtCommon* p) { return p->GmAndRandomNumSelfTestCmd(); });
}
u32 VtxMt_GetGmAndRandomNumSelfTestReq(u32 dwSessionId) {
  return Common(dwSessionId, [&](IMtCommon* p) { return p->GetGmAndRandomNumSelfTestReq(); });
}
u32 VtxMt_GetGmAndRandomNumSelfTestResult(TGmAndRandomNumTest_Api* ptOut, u32 dwSessionId) {
  // Checked here because the method copies into ptOut without looking.
  if (ptOut == nullptr) return 1;
  return Common(dwSessionId, [&](IMtCommon* p) {
    p->GetGmAndRandomNumSelfTestResult(ptOut);
    // The method returns nothing, so the lambda supplies the success code, unsigned to match the
    // u32 result.
    return 0u;
  });
}
