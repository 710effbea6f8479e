// CMtLocalContact (the terminal's local address book) and CMtCallRecord
// (its call records): requests to the terminal's address-book and
// call-record service, and its answers relayed page by page. Neither keeps
// anything between pages; paths go to the service as given.
#include <cstddef>
#include <cstring>
#include <memory>

#include "mtcminner.h"
#include "mtlog/mtlog.h"
#include "structbase.pb.h"
#include "structcontacts.pb.h"

namespace {

// The shapes of the service's answers. A row's wFlags holds its shape: the
// frame reads no flags of its special rows.
enum EmRecShape : u16 {
  kResRec = 1,   // result; the row's record
  kRec,          // the row's record
  kResVal,       // result; value
  kVal,          // value
  kValVal,       // value; value
  kRes,          // result
  kEnd,          // nothing, whatever the bodies
  kBookSearch,   // text (64); group list; roster list
  kBookText,     // text (64)
  kKeyWord,      // result; search record; record list
  kRecSearch,    // text (128); record list
  kRecText,      // text (128)
};

const TMtModRecType kGroup = MT_MOD_REC(TAddrBookGroupInfo_Api, TAddrBookGroupInfo);
const TMtModRecType kRoster = MT_MOD_REC(TAddrBookRosterInfo_Api, TAddrBookRosterInfo);
const TMtModRecType kGroupList = MT_MOD_REC(TAddrBookGroupList_Api, TAddrBookGroupList);
const TMtModRecType kRosterList = MT_MOD_REC(TAddrBookRosterList_Api, TAddrBookRosterList);
const TMtModRecType kCallRecord = MT_MOD_REC(TMTCallRecord_Api, TMTCallRecord);
const TMtModRecType kCallList = MT_MOD_REC(TMTCallRecordList_Api, TMTCallRecordList);
const TMtModRecType kSearch = MT_MOD_REC(TMTRecordSearch_Api, TMTRecordSearch);
const TMtModRecType kErrInfo = MT_MOD_REC(TMTRecordErrInfo_Api, TMTRecordErrInfo);

#define ROW(name, event, shape, rec) {"Ev_MT_BLL_" name, event, emMtModRpSpecial, rec, shape, nullptr}
const TMtModReplyRow kBookRows[] = {
    ROW("AddrBookAddGroup_Rsp", 6036, kResRec, &kGroup),
    ROW("AddrBookAddGroup_Ntf", 6037, kRec, &kGroup),
    ROW("AddrBookDelGroup_Rsp", 6038, kResVal, nullptr),
    ROW("AddrBookDelGroup_Ntf", 6039, kVal, nullptr),
    ROW("AddrBookModifyGroup_Rsp", 6040, kResRec, &kGroup),
    ROW("AddrBookModifyGroup_Ntf", 6041, kRec, &kGroup),
    ROW("AddrBookAddRoster_Rsp", 6042, kResRec, &kRoster),
    ROW("AddrBookAddRoster_Ntf", 6043, kRec, &kRoster),
    ROW("AddrBookDelRoster_Rsp", 6044, kResVal, nullptr),
    ROW("AddrBookDelRoster_Ntf", 6045, kVal, nullptr),
    ROW("AddrBookModifyRoster_Rsp", 6046, kResRec, &kRoster),
    ROW("AddrBookModifyRoster_Ntf", 6047, kRec, &kRoster),
    ROW("AddrBookGetRosterInfoByIndex_Rsp", 6048, kResRec, &kRosterList),
    ROW("AddrBookGetRosterInfoByIndex_Fin_Rsp", 6049, kEnd, nullptr),
    ROW("AddrBookGetGroupInfoByIndex_Rsp", 6050, kResRec, &kGroupList),
    ROW("AddrBookGetRosterInfoByGroupSn_Rsp", 6051, kResRec, &kRosterList),
    ROW("AddrBookGetRosterInfoByGroupSn_Fin_Rsp", 6052, kVal, nullptr),
    ROW("AddrBookGetGroupInfoByGroupSn_Rsp", 6053, kResRec, &kGroupList),
    ROW("AddrBookGetGroupInfoByGroupSn_Fin_Rsp", 6054, kVal, nullptr),
    ROW("AddrBookLoadLocalRosterInfo_Rsp", 6055, kRes, nullptr),
    ROW("AddrBookSearch_Rsp", 6056, kBookSearch, nullptr),
    ROW("AddrBookSearch_Fin_Rsp", 6057, kBookText, nullptr),
    ROW("AddrBookGetTotalNum_Rsp", 6058, kValVal, nullptr),
    ROW("AddrBookGetNumByGroupSn_Rsp", 6059, kValVal, nullptr),
    ROW("RecordInit_Fin_Ntf", 6060, kEnd, nullptr),
};
static_assert(sizeof kBookRows / sizeof kBookRows[0] == 25, "25 address-book names");
const TMtModReplyRow kRecordRows[] = {
    ROW("RecordInsert_Rsp", 6030, kResRec, &kCallRecord),
    ROW("RecordInsert_Ntf", 6031, kRec, &kCallRecord),
    ROW("RecordGetInfoByIndex_Rsp", 6032, kResRec, &kCallList),
    ROW("RecordGetInfoByIndex_Fin_Rsp", 6033, kEnd, nullptr),
    ROW("RecordGetInfoByKeyWord_Rsp", 6034, kKeyWord, nullptr),
    ROW("RecordGetInfoByKeyWord_Fin_Rsp", 6035, kEnd, nullptr),
    ROW("RecordSearch_Rsp", 6061, kRecSearch, nullptr),
    ROW("RecordSearch_Fin_Rsp", 6062, kRecText, nullptr),
    ROW("RecordDelBySn_Rsp", 6063, kResVal, nullptr),
    ROW("RecordDelBySn_Ntf", 6064, kVal, nullptr),
    ROW("RecordNumByType_Rsp", 6065, kVal, nullptr),
    ROW("RecordClearAll_Ntf", 6066, kEnd, nullptr),
};
static_assert(sizeof kRecordRows / sizeof kRecordRows[0] == 12, "12 call-record names");
#undef ROW

// Body i's 32-bit value (a TU32, TS32 or TBOOL32).
bool Value(const CMtMsg& cMsg, u32 dwIndex, u32* pdwOut) {
  if (const auto* pt = static_cast<const mt::TU32*>(MtModBody(cMsg, dwIndex, "mt.TU32"))) {
    *pdwOut = pt->value();
    return true;
  }
  if (const auto* pt = static_cast<const mt::TS32*>(MtModBody(cMsg, dwIndex, "mt.TS32"))) {
    *pdwOut = static_cast<u32>(pt->value());
    return true;
  }
  if (const auto* pt = static_cast<const mt::TBOOL32*>(MtModBody(cMsg, dwIndex, "mt.TBOOL32"))) {
    *pdwOut = pt->value() ? 1 : 0;
    return true;
  }
  return false;
}

// The service's result of body i as its 32-bit code.
bool Result(const CMtMsg& cMsg, u32 dwIndex, u32* pdwOut) {
  const google::protobuf::Message* pt = MtModBody(cMsg, dwIndex, kErrInfo.pchMessage);
  TMTRecordErrInfo_Api tErr{};
  if (pt == nullptr || kErrInfo.pfConv(*pt, &tErr) != 1) return false;
  *pdwOut = static_cast<u32>(tErr.emError);
  return true;
}

// Body i converted into the zeroed record at pvRec.
bool Record(const CMtMsg& cMsg, u32 dwIndex, const TMtModRecType& tType, void* pvRec) {
  const google::protobuf::Message* pt = MtModBody(cMsg, dwIndex, tType.pchMessage);
  return pt != nullptr && tType.pfConv(*pt, pvRec) == 1;
}

// Body i's text cut to dwMax characters into a terminated buffer.
bool Text(const CMtMsg& cMsg, u32 dwIndex, char* pchBuf, u32 dwMax) {
  const auto* pt = static_cast<const mt::TString*>(MtModBody(cMsg, dwIndex, "mt.TString"));
  if (pt == nullptr) return false;
  MtModCopyText(pchBuf, dwMax + 1, pt->value());
  return true;
}

// The shapes every answer of both members shares; 0 without an event when
// a body it reads is missing, of another type or refused by its converter.
u32 RunShape(IMtObject& tObj, const TMtModReplyRow& tRow, const CMtMsg& cMsg) {
  const u32 dwEvent = tRow.dwEvent;
  switch (tRow.wFlags) {
    case kResRec: {
      u32 dwRes = 0;
      if (!Result(cMsg, 0, &dwRes)) return 0;
      TMtModRecBuf pt = MtModNewRec(tRow.ptRec->dwSize);
      if (!pt || !Record(cMsg, 1, *tRow.ptRec, pt.get())) return 0;
      tObj.PostMsgToObserver(dwEvent, &dwRes, pt.get(), 4, tRow.ptRec->dwSize);
      return 1;
    }
    case kRec: {
      TMtModRecBuf pt = MtModNewRec(tRow.ptRec->dwSize);
      if (!pt || !Record(cMsg, 0, *tRow.ptRec, pt.get())) return 0;
      tObj.PostMsgToObserver(dwEvent, pt.get(), nullptr, tRow.ptRec->dwSize, 0);
      return 1;
    }
    case kResVal: {
      u32 dwRes = 0, dw = 0;
      if (!Result(cMsg, 0, &dwRes) || !Value(cMsg, 1, &dw)) return 0;
      tObj.PostMsgToObserver(dwEvent, &dwRes, &dw, 4, 4);
      return 1;
    }
    case kVal: {
      u32 dw = 0;
      if (!Value(cMsg, 0, &dw)) return 0;
      tObj.PostMsgToObserver(dwEvent, &dw, nullptr, 4, 0);
      return 1;
    }
    case kValVal: {
      u32 dw0 = 0, dw1 = 0;
      if (!Value(cMsg, 0, &dw0) || !Value(cMsg, 1, &dw1)) return 0;
      tObj.PostMsgToObserver(dwEvent, &dw0, &dw1, 4, 4);
      return 1;
    }
    case kRes: {
      u32 dwRes = 0;
      if (!Result(cMsg, 0, &dwRes)) return 0;
      tObj.PostMsgToObserver(dwEvent, &dwRes, nullptr, 4, 0);
      return 1;
    }
    case kEnd: tObj.PostMsgToObserver(dwEvent, nullptr, nullptr, 0, 0); return 1;
    default: return 0;
  }
}

class CMtLocalContact : public CMtModMemberObject<CMtLocalContact, IMtLocalContact> {
 public:
  static const TMtModuleDef& ModuleDef() { return MtCmDef(); }
  static const CMtModReplyTable& Replies() { return MtCmLocalContactReplies(); }
  static TMtApiGuid InterfaceId() { return MT_IID_LOCALCONTACT; }

  u32 AddrBookAddGroupReq(const TAddrBookGroupInfo_Api* pt) override {
    return MtModSendRecord<mt::TAddrBookGroupInfo>(*this, "Ev_MT_BLL_AddrBookAddGroup_Req", pt);
  }
  u32 AddrBookDelGroupReq(u32 dwGroupSn, BOOL32 bFlag) override {
    mt::TU32 tSn;
    tSn.set_value(dwGroupSn);
    mt::TBOOL32 tFlag;
    tFlag.set_value(bFlag != 0);
    return MtModPost(*this, "Ev_MT_BLL_AddrBookDelGroup_Req", {&tSn, &tFlag});
  }
  u32 AddrBookModifyGroupReq(const TAddrBookGroupInfo_Api* pt) override {
    return MtModSendRecord<mt::TAddrBookGroupInfo>(*this, "Ev_MT_BLL_AddrBookModifyGroup_Req", pt);
  }
  u32 AddrBookAddRosterReq(const TAddrBookRosterInfo_Api* pt) override {
    return MtModSendRecord<mt::TAddrBookRosterInfo>(*this, "Ev_MT_BLL_AddrBookAddRoster_Req", pt);
  }
  u32 AddrBookDelRosterReq(u32 dwRosterSn) override {
    return MtModSendU32(*this, "Ev_MT_BLL_AddrBookDelRoster_Req", dwRosterSn);
  }
  u32 AddrBookModifyRosterReq(const TAddrBookRosterInfo_Api* pt) override {
    return MtModSendRecord<mt::TAddrBookRosterInfo>(*this, "Ev_MT_BLL_AddrBookModifyRoster_Req", pt);
  }
  u32 AddrBookGetRosterInfoByIndexReq(u32 dw1, u32 dw2) override {
    return Two("Ev_MT_BLL_AddrBookGetRosterInfoByIndex_Req", dw1, dw2);
  }
  u32 AddrBookGetGroupInfoByIndexReq(u32 dw1, u32 dw2) override {
    return Two("Ev_MT_BLL_AddrBookGetGroupInfoByIndex_Req", dw1, dw2);
  }
  u32 AddrBookGetRosterInfoByGroupSnReq(u32 dw1, u32 dw2) override {
    return Two("Ev_MT_BLL_AddrBookGetRosterInfoByGroupSn_Req", dw1, dw2);
  }
  u32 AddrBookGetGroupInfoByGroupSnReq(u32 dw1, u32 dw2) override {
    return Two("Ev_MT_BLL_AddrBookGetGroupInfoByGroupSn_Req", dw1, dw2);
  }
  u32 AddrBookSetLocalRosterPathCmd(const char* pchPath) override {
    return MtModSendText<mt::TString>(*this, "Ev_MT_BLL_AddrBookSetLocalRosterPath_Cmd", pchPath);
  }
  u32 AddrBookLoadLocalRosterInfoReq(const char* pchText) override {
    return MtModSendText<mt::TString>(*this, "Ev_MT_BLL_AddrBookLoadLocalRosterInfo_Req", pchText);
  }
  u32 AddrBookSearchReq(const char* pchText, u32 dwValue) override {
    MtLogInfo(GetModuleTag(), "[CMtLocalContact::AddrBookSearchReq]: Begin");
    return TextAndValue(*this, "Ev_MT_BLL_AddrBookSearch_Req", pchText, dwValue);
  }
  u32 AddrBookGetTotalNumReq() override { return MtModSendNone(*this, "Ev_MT_BLL_AddrBookGetTotalNum_Req"); }
  u32 AddrBookGetNumByGroupSnReq(u32 dwGroupSn) override {
    return MtModSendU32(*this, "Ev_MT_BLL_AddrBookGetNumByGroupSn_Req", dwGroupSn);
  }
  u32 AddrBookInitCmd(const char* pchText) override {
    return MtModSendText<mt::TString>(*this, "Ev_MT_BLL_AddrBookInit_Cmd", pchText);
  }

  static u32 TextAndValue(IMtObject& tObj, const char* pchMsgId, const char* pchText, u32 dwValue) {
    if (pchText == nullptr) {
      MtModLogRefused(tObj, pchMsgId);
      return 1;
    }
    mt::TString tText;
    tText.set_value(pchText);
    mt::TU32 tValue;
    tValue.set_value(dwValue);
    return MtModPost(tObj, pchMsgId, {&tText, &tValue});
  }

 private:
  friend class CMtModMemberObject<CMtLocalContact, IMtLocalContact>;
  u32 Two(const char* pchMsgId, u32 dw1, u32 dw2) {
    mt::TU32 t1;
    t1.set_value(dw1);
    mt::TU32 t2;
    t2.set_value(dw2);
    return MtModPost(*this, pchMsgId, {&t1, &t2});
  }

  u32 OnSpecial(const TMtModReplyRow& tRow, const CMtMsg& cMsg) {
    char achText[65];
    if (tRow.wFlags == kBookText) {
      MtLogInfo(GetModuleTag(), "[CMtLocalContact::OnAddrBookSearchFin_Rsp]: Begin");
      if (!Text(cMsg, 0, achText, 64)) return 0;
      MtLogInfo(GetModuleTag(), "[CMtLocalContact::OnAddrBookSearchFin_Rsp]: achStr = %s", achText);
      PostMsgToObserver(tRow.dwEvent, achText, nullptr, static_cast<u32>(strlen(achText) + 1), 0);
      return 1;
    }
    if (tRow.wFlags != kBookSearch) return RunShape(*this, tRow, cMsg);
    MtLogInfo(GetModuleTag(), "[CMtLocalContact::OnAddrBookSearch_Rsp]: Begin");
    TMtModRecBuf ptBuf = MtModNewRec(sizeof(TAddrBookGroupAndRosterList_Api));
    if (!ptBuf) return 0;
    auto* ptPage = reinterpret_cast<TAddrBookGroupAndRosterList_Api*>(ptBuf.get());
    if (!Text(cMsg, 0, achText, 64) || !Record(cMsg, 1, kGroupList, &ptPage->tGroupList) ||
        !Record(cMsg, 2, kRosterList, &ptPage->tRosterList))
      return 0;
    MtLogInfo(GetModuleTag(),
              "[CMtLocalContact::OnAddrBookSearch_Rsp]: tGroupAndRosterList.tGroupList.byCnt = %d, "
              "tGroupAndRosterList.tRosterList.byCnt = %d",
              static_cast<int>(ptPage->tGroupList.byArrayNum), static_cast<int>(ptPage->tRosterList.byArrayNum));
    MtLogInfo(GetModuleTag(), "[CMtLocalContact::OnAddrBookSearch_Rsp]: achStr = %s", achText);
    PostMsgToObserver(tRow.dwEvent, achText, ptPage, static_cast<u32>(strlen(achText) + 1), sizeof *ptPage);
    return 1;
  }
};

// A call record whose enumerations its schema rejects cannot be sent.
bool RecordSendable(const TMTCallRecord_Api& t) {
  return mt::EmMtCallRecordType_IsValid(static_cast<int>(t.emCallRecordType)) &&
         mt::EmMtCallType_IsValid(static_cast<int>(t.emCallType)) &&
         mt::EmMtConfMode_IsValid(static_cast<int>(t.emConfMode)) &&
         mt::EmMtAddrType_IsValid(static_cast<int>(t.emAddrType));
}

class CMtCallRecord : public CMtModMemberObject<CMtCallRecord, IMtCallRecord> {
 public:
  static const TMtModuleDef& ModuleDef() { return MtCmDef(); }
  static const CMtModReplyTable& Replies() { return MtCmCallRecordReplies(); }
  static TMtApiGuid InterfaceId() { return MT_IID_CALLRECORD; }

  u32 RecordInsertReq(const TMTCallRecord_Api* pt) override {
    if (pt != nullptr && !RecordSendable(*pt)) return Refuse("Ev_MT_BLL_RecordInsert_Req");
    return MtModSendRecord<mt::TMTCallRecord>(*this, "Ev_MT_BLL_RecordInsert_Req", pt);
  }
  u32 RecordDelBySnReq(u32 dwSn) override { return MtModSendU32(*this, "Ev_MT_BLL_RecordDelBySn_Req", dwSn); }
  u32 RecordGetInfoByIndexReq(u32 dw1, u32 dw2) override {
    mt::TU32 t1;
    t1.set_value(dw1);
    mt::TU32 t2;
    t2.set_value(dw2);
    return MtModPost(*this, "Ev_MT_BLL_RecordGetInfoByIndex_Req", {&t1, &t2});
  }
  u32 RecordGetInfoByKeyWordReq(const TMTRecordSearch_Api* pt, u32 dwValue) override {
    const char* pchMsgId = "Ev_MT_BLL_RecordGetInfoByKeyWord_Req";
    if (pt == nullptr || !mt::EmMtRecordSearchType_IsValid(static_cast<int>(pt->emType)) ||
        !RecordSendable(pt->tRecord) || !MtModTextsBounded(MtRecordDescOf(pt), pt))
      return Refuse(pchMsgId);
    mt::TMTRecordSearch tSearch;
    if (CConvertTool::Struct2Proto(pt, &tSearch) != 1) return Refuse(pchMsgId);
    mt::TU32 tValue;
    tValue.set_value(dwValue);
    return MtModPost(*this, pchMsgId, {&tSearch, &tValue});
  }
  u32 RecordSearchReq(const char* pchText, u32 dwNum) override {
    MtLogInfo(GetModuleTag(), "[CMtCallRecord::RecordSearchReq]: Begin");
    return CMtLocalContact::TextAndValue(*this, "Ev_MT_BLL_RecordSearch_Req", pchText, dwNum);
  }
  u32 RecordSetMaxOneCallNumCmd(u32 dwValue) override {
    return MtModSendU32(*this, "Ev_MT_BLL_RecordSetMaxOneCallNum_Cmd", dwValue);
  }
  u32 RecordSetCallRecordPathCmd(const char* pchPath) override {
    return MtModSendText<mt::TString>(*this, "Ev_MT_BLL_RecordSetCallRecordPath_Cmd", pchPath);
  }
  u32 RecordNumByTypeReq(u32 dwValue) override { return MtModSendU32(*this, "Ev_MT_BLL_RecordNumByType_Req", dwValue); }
  u32 RecordClearAllCmd() override { return MtModSendNone(*this, "Ev_MT_BLL_RecordClearAll_Cmd"); }

 private:
  friend class CMtModMemberObject<CMtCallRecord, IMtCallRecord>;
  u32 Refuse(const char* pchMsgId) {
    MtLogError(GetModuleTag(), "[%s] refused: a value outside its enumeration, or a text without its end\n",
               pchMsgId);
    return 1;
  }

  u32 OnSpecial(const TMtModReplyRow& tRow, const CMtMsg& cMsg) {
    char achText[129];
    switch (tRow.wFlags) {
      case kKeyWord: {
        u32 dwRes = 0;
        if (!Result(cMsg, 0, &dwRes)) return 0;
        TMtModRecBuf ptBuf = MtModNewRec(sizeof(TMTRecordKeyWordPage_Api));
        if (!ptBuf) return 0;
        auto* ptPage = reinterpret_cast<TMTRecordKeyWordPage_Api*>(ptBuf.get());
        if (!Record(cMsg, 1, kSearch, &ptPage->tSearch) || !Record(cMsg, 2, kCallList, &ptPage->tList)) return 0;
        // The list must start right after the search record: the observer reads them as one block.
        if (reinterpret_cast<u8*>(&ptPage->tList) - ptBuf.get() != sizeof(TMTRecordSearch_Api)) return 0;
        PostMsgToObserver(tRow.dwEvent, &dwRes, ptPage, 4, sizeof *ptPage);
        return 1;
      }
      case kRecSearch: {
        TMtModRecBuf ptBuf = MtModNewRec(sizeof(TMTCallRecordList_Api));
        if (!ptBuf || !Text(cMsg, 0, achText, 128) || !Record(cMsg, 1, kCallList, ptBuf.get())) return 0;
        const auto* ptList = reinterpret_cast<const TMTCallRecordList_Api*>(ptBuf.get());
        MtLogInfo(GetModuleTag(), "[CMtCallRecord::OnRecordSearch_Rsp]: TMTCallRecordList_Api Num = %d ",
                  static_cast<int>(ptList->byRecordNum));
        PostMsgToObserver(tRow.dwEvent, achText, ptList, static_cast<u32>(strlen(achText) + 1), sizeof *ptList);
        return 1;
      }
      case kRecText:
        if (!Text(cMsg, 0, achText, 128)) return 0;
        PostMsgToObserver(tRow.dwEvent, achText, nullptr, static_cast<u32>(strlen(achText) + 1), 0);
        return 1;
      default: return RunShape(*this, tRow, cMsg);
    }
  }
};

}  // namespace

IMtApiIF* MtCmNewLocalContact() { return new CMtLocalContact(); }
IMtApiIF* MtCmNewCallRecord() { return new CMtCallRecord(); }

const CMtModReplyTable& MtCmLocalContactReplies() {
  static const CMtModReplyTable* s_pt = new CMtModReplyTable(kBookRows, sizeof kBookRows / sizeof kBookRows[0]);
  return *s_pt;
}
const CMtModReplyTable& MtCmCallRecordReplies() {
  static const CMtModReplyTable* s_pt = new CMtModReplyTable(kRecordRows, sizeof kRecordRows / sizeof kRecordRows[0]);
  return *s_pt;
}

// The key-word page is handed on as one block of the two records.
bool MtCmKeyWordPageIsPacked() {
  return sizeof(TMTRecordKeyWordPage_Api) == 10832 &&
         offsetof(TMTRecordKeyWordPage_Api, tList) == sizeof(TMTRecordSearch_Api);
}
