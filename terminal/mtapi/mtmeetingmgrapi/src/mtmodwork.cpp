// The two halves of a member object's work: requests built from caller
// records and posted, replies turned into observer events by their rows.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/reflection.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "mtlog/mtlog.h"
#include "mtlog/mtredact.h"
#include "mtmeetingmgrapi/mtmodframe.h"
#include "nex/nex.h"
#include "structbase.pb.h"
#include "structim.pb.h"

namespace pb = google::protobuf;

namespace {

// ---- Requests -----------------------------------------------------------------------------

// Entries of an array row that a conversion towards the message reads.
u32 EntriesSent(const TMtFieldRow& tRow, const u8* pbyRec) {
  if (tRow.byArray == 0) return 1;
  if ((tRow.wFlags & emMtRowSendAll) != 0) return tRow.dwSendNum < tRow.dwCapacity ? tRow.dwSendNum : tRow.dwCapacity;
  if (tRow.nCountOffset < 0) return tRow.dwCapacity;
  s64 llCount = 0;
  const u8* pby = pbyRec + tRow.nCountOffset;
  switch (tRow.dwCountSize) {
    case 1: llCount = *pby; break;
    case 2: {
      u16 w = 0;
      memcpy(&w, pby, 2);
      llCount = w;
      break;
    }
    default: {
      u32 dw = 0;
      memcpy(&dw, pby, 4);
      llCount = (tRow.wFlags & emMtRowSigned) != 0 ? static_cast<s64>(static_cast<s32>(dw)) : dw;
      break;
    }
  }
  if (llCount < 0) return 0;
  return llCount < tRow.dwCapacity ? static_cast<u32>(llCount) : tRow.dwCapacity;
}

bool Bounded(const TMtRecordDesc& tDesc, const u8* pbyRec, int nDepth) {
  if (nDepth > 16) return true;
  for (u32 i = 0; i < tDesc.dwRowNum; i++) {
    const TMtFieldRow& tRow = tDesc.ptRows[i];
    if (tRow.pchMember == nullptr || (tRow.wFlags & emMtRowNoS2P) != 0) continue;
    const u32 dwNum = EntriesSent(tRow, pbyRec);
    for (u32 n = 0; n < dwNum; n++) {
      const u8* pby = pbyRec + tRow.dwOffset + static_cast<size_t>(n) * tRow.dwElemSize;
      if (tRow.byKind == emMtMemberText && memchr(pby, 0, tRow.dwElemSize) == nullptr) return false;
      if (tRow.byKind == emMtMemberRecord && tRow.ptRecord != nullptr && (tRow.wFlags & emMtRowInline) == 0 &&
          !Bounded(*tRow.ptRecord, pby, nDepth + 1))
        return false;
    }
  }
  return true;
}

// Overwrites and clears every text field whose name looks secret, at any depth.
void ClearSecrets(pb::Message* ptMsg, int nDepth) {
  if (ptMsg == nullptr || nDepth > 16) return;
  const pb::Descriptor* ptType = ptMsg->GetDescriptor();
  const pb::Reflection* ptRef = ptMsg->GetReflection();
  for (int i = 0; i < ptType->field_count(); i++) {
    const pb::FieldDescriptor* ptField = ptType->field(i);
    if (ptField->cpp_type() == pb::FieldDescriptor::CPPTYPE_MESSAGE) {
      if (ptField->is_repeated()) {
        for (int n = 0; n < ptRef->FieldSize(*ptMsg, ptField); n++)
          ClearSecrets(ptRef->MutableRepeatedMessage(ptMsg, ptField, n), nDepth + 1);
      } else if (ptRef->HasField(*ptMsg, ptField)) {
        ClearSecrets(ptRef->MutableMessage(ptMsg, ptField), nDepth + 1);
      }
      continue;
    }
    if (ptField->cpp_type() != pb::FieldDescriptor::CPPTYPE_STRING || !MtIsSecretFieldName(ptField->name().c_str()))
      continue;
    std::string strScratch;
    if (ptField->is_repeated()) {
      for (int n = 0; n < ptRef->FieldSize(*ptMsg, ptField); n++) {
        const std::string& str = ptRef->GetRepeatedStringReference(*ptMsg, ptField, n, &strScratch);
        if (!str.empty()) explicit_bzero(const_cast<char*>(str.data()), str.size());
      }
    } else if (ptRef->HasField(*ptMsg, ptField)) {
      const std::string& str = ptRef->GetStringReference(*ptMsg, ptField, &strScratch);
      if (!str.empty()) explicit_bzero(const_cast<char*>(str.data()), str.size());
    }
    ptRef->ClearField(ptMsg, ptField);
  }
}

}  // namespace

bool MtModTextsBounded(const TMtRecordDesc& tDesc, const void* pvRec) {
  return pvRec != nullptr && Bounded(tDesc, static_cast<const u8*>(pvRec), 0);
}

u32 MtModPost(IMtObject& tObj, const char* pchMsgId, std::initializer_list<pb::Message*> lstBodies) {
  u32 dwRet = 1;
  {
    CMtMsg cMsg;
    cMsg.SetMsgId(pchMsgId);
    for (pb::Message* ptBody : lstBodies) cMsg.AddBody(ptBody);
    dwRet = tObj.PostMsgToDispatch(cMsg);
  }
  for (pb::Message* ptBody : lstBodies) ClearSecrets(ptBody, 0);
  return dwRet;
}

void MtModLogRefused(IMtObject& tObj, const char* pchMsgId) {
  MtLogError(tObj.GetModuleTag(), "[%s] refused: no argument, or a text without its end\n", pchMsgId);
}

u32 MtModSendU32(IMtObject& tObj, const char* pchMsgId, u32 dwValue) {
  mt::TU32 tValue;
  tValue.set_value(dwValue);
  return MtModPost(tObj, pchMsgId, {&tValue});
}

u32 MtModSendNone(IMtObject& tObj, const char* pchMsgId) { return MtModPost(tObj, pchMsgId, {}); }

// ---- Replies ------------------------------------------------------------------------------

CMtModReplyTable::CMtModReplyTable(const TMtModReplyRow* ptRows, u32 dwNum) : m_ptRows(ptRows), m_dwNum(dwNum) {
  for (u32 i = 0; i < dwNum; i++) m_mapRows.emplace(ptRows[i].pchMsg, &ptRows[i]);
}

const TMtModReplyRow* CMtModReplyTable::Find(const std::string& strMsg) const {
  auto it = m_mapRows.find(strMsg);
  return it == m_mapRows.end() ? nullptr : it->second;
}

const pb::Message* MtModBody(const CMtMsg& cMsg, u32 dwIndex, const char* pchType) {
  if (dwIndex >= cMsg.GetBodyNum()) return nullptr;
  const pb::Message* ptBody = cMsg.GetBody(dwIndex);
  if (ptBody == nullptr || ptBody->GetDescriptor()->full_name() != pchType) return nullptr;
  return ptBody;
}

void TMtModFree::operator()(void* pv) const { free(pv); }

TMtModRecBuf MtModNewRec(u32 dwSize) { return TMtModRecBuf(static_cast<u8*>(calloc(1, dwSize != 0 ? dwSize : 1))); }

bool MtModError(const CMtMsg& cMsg, TRestErrorInfo_Api* ptErr) {
  const auto* ptBody = static_cast<const mt::TRestErrorInfo*>(MtModBody(cMsg, 0, "mt.TRestErrorInfo"));
  if (ptBody == nullptr) return false;
  CConvertTool::Proto2Struct(ptBody, ptErr);
  return true;
}

void MtModCopyText(char* pchDst, u32 dwSize, const std::string& strText) {
  if (dwSize == 0) return;
  const size_t n = strText.size() < dwSize - 1 ? strText.size() : dwSize - 1;
  memcpy(pchDst, strText.data(), n);
  memset(pchDst + n, 0, dwSize - n);
}

bool MtModPresetOpenMode(const char* pchRecord, u8* pbyRec) {
  const TMtRecordDesc* ptDesc = MtFindRecordDesc(pchRecord);
  if (ptDesc == nullptr) return false;
  for (u32 i = 0; i < ptDesc->dwRowNum; i++) {
    const TMtFieldRow& tRow = ptDesc->ptRows[i];
    if (tRow.pchField == nullptr || strcmp(tRow.pchField, "safeConf") != 0 || tRow.dwElemSize != 4) continue;
    const s32 nOne = 1;
    memcpy(pbyRec + tRow.dwOffset, &nOne, 4);
    return true;
  }
  return false;
}

void MtModLogLine(IMtObject& tObj, const char* pchText) {
  if (pchText != nullptr) MtLogInfo(tObj.GetModuleTag(), "%s", pchText);
}

void MtModScreenLine(const char* pchText) {
  if (pchText != nullptr) NexPrintf(1, 0, "%s", pchText);
}

namespace {

struct TMtModReplyCtx {
  IMtObject& tObj;
  const TMtModReplyRow& tRow;
  const CMtMsg& cMsg;
  const TMtModReplyLog* ptLog;

  const char* Log(const char* TMtModReplyLog::*pmText) const { return ptLog != nullptr ? ptLog->*pmText : nullptr; }
  void Line(const char* TMtModReplyLog::*pmText) const { MtModLogLine(tObj, Log(pmText)); }

  // Body i's 32-bit value (a TBOOL32 widened to 0 or 1 when bBool).
  bool Value(u32 dwIndex, bool bBool, u32* pdwOut) const {
    if (bBool) {
      const auto* pt = static_cast<const mt::TBOOL32*>(MtModBody(cMsg, dwIndex, "mt.TBOOL32"));
      if (pt == nullptr) return false;
      *pdwOut = pt->value() ? 1 : 0;
      return true;
    }
    const auto* pt = static_cast<const mt::TU32*>(MtModBody(cMsg, dwIndex, "mt.TU32"));
    if (pt == nullptr) return false;
    *pdwOut = pt->value();
    return true;
  }
  const mt::TString* Text(u32 dwIndex) const {
    return static_cast<const mt::TString*>(MtModBody(cMsg, dwIndex, "mt.TString"));
  }
  // The row's record, zeroed (and preset), then filled from body i.
  TMtModRecBuf Record(u32 dwIndex, bool bFill, bool* pbMissing) const {
    const TMtModRecType& tType = *tRow.ptRec;
    TMtModRecBuf ptRec = MtModNewRec(tType.dwSize);
    if (!ptRec) {
      *pbMissing = true;
      return ptRec;
    }
    if ((tRow.wFlags & emMtModFlagOpenMode) != 0) MtModPresetOpenMode(tType.pchRecord, ptRec.get());
    if (!bFill) return ptRec;
    const pb::Message* ptBody = MtModBody(cMsg, dwIndex, tType.pchMessage);
    if (ptBody == nullptr) {
      *pbMissing = true;
      return ptRec;
    }
    if (Log(&TMtModReplyLog::pchBeforeConv) != nullptr) {
      if (ptLog->bBodyText)
        MtLogInfo(tObj.GetModuleTag(), ptLog->pchBeforeConv, MtRedactedDebugString(*ptBody).c_str());
      else
        Line(&TMtModReplyLog::pchBeforeConv);
    }
    // A record its converter refused is never handed on half filled.
    if (tType.pfConv(*ptBody, ptRec.get()) != 1) {
      MtLogError(tObj.GetModuleTag(), "[%s] body %u not converted into %s\n", tRow.pchMsg, dwIndex, tType.pchRecord);
      *pbMissing = true;
      return ptRec;
    }
    Line(&TMtModReplyLog::pchAfterConv);
    return ptRec;
  }
  u32 Notify(const void* pData1, const void* pData2, u32 dwLen1, u32 dwLen2) const {
    MtModScreenLine(Log(&TMtModReplyLog::pchScrEnd));
    Line(&TMtModReplyLog::pchBeforeObs);
    MtModScreenLine(Log(&TMtModReplyLog::pchScrBeforeObs));
    const u32 dwObs = tObj.PostMsgToObserver(tRow.dwEvent, pData1, pData2, dwLen1, dwLen2);
    Line(&TMtModReplyLog::pchAfterObs);
    return (tRow.wFlags & emMtModFlagObsResult) != 0 ? dwObs : 1;
  }
};

bool Success(const TRestErrorInfo_Api& tErr, u16 wFlags) {
  return tErr.dwErrorId == 1000 || ((wFlags & emMtModFlagZeroOk) != 0 && tErr.dwErrorId == 0);
}

}  // namespace

u32 MtModRunReply(IMtObject& tObj, const TMtModReplyRow& tRow, const CMtMsg& cMsg) {
  const TMtModReplyCtx c{tObj, tRow, cMsg, tRow.ptLog};
  c.Line(&TMtModReplyLog::pchEnter);
  MtModScreenLine(c.Log(&TMtModReplyLog::pchScrBegin));
  const bool bBool = (tRow.wFlags & emMtModFlagValBool) != 0;
  const u32 dwErrLen = sizeof(TRestErrorInfo_Api);
  const u32 dwPairLen = sizeof(TMgErrKeyPair_Api);
  switch (tRow.byKind) {
    case emMtModRpEnd: return c.Notify(nullptr, nullptr, 0, 0);
    case emMtModRpV: {
      u32 dw = 0;
      if (!c.Value(0, bBool, &dw)) return 0;
      return c.Notify(&dw, nullptr, 4, 0);
    }
    case emMtModRpT: {
      const mt::TString* pt = c.Text(0);
      if (pt == nullptr) return 0;
      return c.Notify(pt->value().c_str(), nullptr, static_cast<u32>(pt->value().size() + 1), 0);
    }
    case emMtModRpT32: {
      const mt::TString* pt = c.Text(0);
      if (pt == nullptr) return 0;
      char ach[33];
      MtModCopyText(ach, sizeof ach, pt->value());
      return c.Notify(ach, nullptr, sizeof ach, 0);
    }
    case emMtModRpR: {
      bool bMissing = false;
      TMtModRecBuf ptRec = c.Record(0, true, &bMissing);
      if (bMissing) return 0;
      return c.Notify(ptRec.get(), nullptr, tRow.ptRec->dwSize, 0);
    }
    case emMtModRpVV: {
      u32 dw0 = 0, dw1 = 0;
      if (!c.Value(0, (tRow.wFlags & emMtModFlagValBool0) != 0, &dw0) || !c.Value(1, bBool, &dw1)) return 0;
      return c.Notify(&dw0, &dw1, 4, 4);
    }
    case emMtModRpVR: {
      u32 dw = 0;
      if (!c.Value(0, false, &dw)) return 0;
      bool bMissing = false;
      TMtModRecBuf ptRec = c.Record(1, true, &bMissing);
      if (bMissing) return 0;
      return c.Notify(&dw, ptRec.get(), 4, tRow.ptRec->dwSize);
    }
    default: break;
  }

  // The kinds that start with body 0's error record.
  if (tRow.byKind == emMtModRpSpecial) return 0;
  TMgErrKeyPair_Api tPair{};
  if (!MtModError(cMsg, &tPair.tErrorInfo)) return 0;
  const TRestErrorInfo_Api& tErr = tPair.tErrorInfo;
  const bool bOk = Success(tErr, tRow.wFlags);
  switch (tRow.byKind) {
    case emMtModRpE: return c.Notify(&tErr, nullptr, dwErrLen, 0);
    case emMtModRpP: return c.Notify(&tPair, nullptr, dwPairLen, 0);
    case emMtModRpEV:
    case emMtModRpPK: {
      u32 dw = 0;
      if (bOk && !c.Value(1, bBool, &dw)) return 0;
      if (!bOk && (tRow.wFlags & emMtModFlagKeyParam) != 0 && tErr.dwParamsNum > 0) dw = tErr.adwParams[0];
      if (tRow.byKind == emMtModRpEV) return c.Notify(&tErr, &dw, dwErrLen, 4);
      return c.Notify(&tPair, &dw, dwPairLen, 4);
    }
    case emMtModRpEV64: {
      u64 qw = 0;
      if (bOk) {
        const auto* pt = static_cast<const mt::TU64*>(MtModBody(cMsg, 1, "mt.TU64"));
        if (pt == nullptr) return 0;
        qw = pt->value();
      }
      return c.Notify(&tErr, &qw, dwErrLen, 8);
    }
    case emMtModRpET: {
      std::string strText;
      if (bOk) {
        const mt::TString* pt = c.Text(1);
        if (pt == nullptr) return 0;
        strText = pt->value();
        if ((tRow.wFlags & emMtModFlagText128) != 0 && strText.size() > 128) strText.resize(128);
      }
      return c.Notify(&tErr, strText.c_str(), dwErrLen, static_cast<u32>(strText.size() + 1));
    }
    case emMtModRpET32:
    case emMtModRpET32All: {
      char ach[33] = {};
      if (bOk || tRow.byKind == emMtModRpET32All) {
        const mt::TString* pt = c.Text(1);
        if (pt == nullptr) return 0;
        MtModCopyText(ach, sizeof ach, pt->value());
      }
      return c.Notify(&tErr, ach, dwErrLen, sizeof ach);
    }
    case emMtModRpER:
    case emMtModRpPR:
    case emMtModRpERAll:
    case emMtModRpPRAll: {
      const bool bAll = tRow.byKind == emMtModRpERAll || tRow.byKind == emMtModRpPRAll;
      bool bMissing = false;
      TMtModRecBuf ptRec = c.Record(1, bOk || bAll, &bMissing);
      if (bMissing) return 0;
      const bool bPair = tRow.byKind == emMtModRpPR || tRow.byKind == emMtModRpPRAll;
      return c.Notify(bPair ? static_cast<const void*>(&tPair) : &tErr, ptRec.get(), bPair ? dwPairLen : dwErrLen,
                      tRow.ptRec->dwSize);
    }
    default: return 0;
  }
}
