// The change notifications of the data share: one handler registered under
// every name of mtdsntf.def, which finds the name's row and builds its event.
// Each body is taken by its full type name; one of another type is missing.
// Records are built on the heap: several are tens of kilobytes and the
// video-matrix scheme over 200 KiB, more than the API task's stack holds.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mtdsconv.h"
#include "mtapiutil.h"
#include "mtbaseapi/mtdatashare.h"
#include "mtconvert/mtconverttool.h"
#include "mtlog/mtlog.h"

namespace {

typedef u32 (*TNtfFunc)(IMtDataShare* pcDs, CMtMsg* pcMsg, u32 dwEvent);

struct TNtfRow {
  TMtDsNtfRow tPub;
  TNtfFunc pfHandle;
  const char* pchLog;
};

template <class M, class R>
struct KRec {
  using Msg = M;
  static constexpr u32 kLen = sizeof(R);
  static u32 Handle(IMtDataShare* pcDs, CMtMsg* pcMsg, u32 dwEvent) {
    const M* ptBody = MtApiBody<M>(pcMsg, 0);
    if (ptBody == nullptr) return 0;
    std::unique_ptr<R> ptRec(new R());
    MtDsP2S(ptBody, ptRec.get());
    pcDs->PostMsgToObserver(dwEvent, ptRec.get(), nullptr, sizeof(R), 0);
    return 1;
  }
};

// A scalar of body 0: Read gives the 32-bit (or 16-bit) datum.
template <class M, class V, V (*Read)(const M&)>
struct KScalar {
  using Msg = M;
  static constexpr u32 kLen = sizeof(V);
  static u32 Handle(IMtDataShare* pcDs, CMtMsg* pcMsg, u32 dwEvent) {
    const M* ptBody = MtApiBody<M>(pcMsg, 0);
    if (ptBody == nullptr) return 0;
    const V tValue = Read(*ptBody);
    pcDs->PostMsgToObserver(dwEvent, &tValue, nullptr, sizeof(V), 0);
    return 1;
  }
};

BOOL32 ReadBool(const mt::TBOOL32& t) { return t.value() ? TRUE : FALSE; }
u32 ReadU32(const mt::TU32& t) { return t.value(); }
u32 ReadNonZero(const mt::TU32& t) { return t.value() != 0 ? 1 : 0; }
u16 ReadU16(const mt::TU16& t) { return static_cast<u16>(t.value() & 0xFFFF); }
BOOL32 ReadStaticPic(const mt::TStaticPicCfg& t) { return t.enable_send() ? TRUE : FALSE; }
// The listener of the resend parameters reads the flag alone.
BOOL32 ReadPrsEnable(const mt::TPrsParam& t) { return t.enable() ? TRUE : FALSE; }
u32 ReadProtocol(const mt::TMTCallerProtocol& t) { return static_cast<u32>(t.protocol()); }
u32 ReadEncrypt(const mt::TMTEncryptType& t) { return static_cast<u32>(t.type()); }
u32 ReadShowMode(const mt::TMTVideoShowMode& t) { return static_cast<u32>(t.emshowmode()); }

typedef KScalar<mt::TBOOL32, BOOL32, &ReadBool> KBool;
typedef KScalar<mt::TU32, u32, &ReadU32> KU32;
typedef KScalar<mt::TU32, u32, &ReadNonZero> KNonZero;
typedef KScalar<mt::TU16, u16, &ReadU16> KU16;
typedef KScalar<mt::TStaticPicCfg, BOOL32, &ReadStaticPic> KStaticPic;
typedef KScalar<mt::TPrsParam, BOOL32, &ReadPrsEnable> KPrsEnable;
typedef KScalar<mt::TMTCallerProtocol, u32, &ReadProtocol> KCallProtocol;
typedef KScalar<mt::TMTEncryptType, u32, &ReadEncrypt> KEncryptType;
typedef KScalar<mt::TMTVideoShowMode, u32, &ReadShowMode> KShowMode;

struct KNmsAddr {
  using Msg = mt::TMtNMSAddr;
  static constexpr u32 kLen = sizeof(TMtNMAAddr_Api);
  static u32 Handle(IMtDataShare* pcDs, CMtMsg* pcMsg, u32 dwEvent) {
    const Msg* ptBody = MtApiBody<Msg>(pcMsg, 0);
    if (ptBody == nullptr) return 0;
    TMtNMAAddr_Api tRec;
    memset(&tRec, 0, sizeof(tRec));
    tRec.dwIp = ptBody->ip();
    MtApiCopyText(tRec.achDomain, sizeof(tRec.achDomain), ptBody->domain());
    tRec.dwPort = ptBody->port();
    pcDs->PostMsgToObserver(dwEvent, &tRec, nullptr, sizeof(tRec), 0);
    return 1;
  }
};

struct KEmail {
  using Msg = mt::TString;
  static constexpr u32 kLen = MT_DS_EMAIL_LEN;
  static u32 Handle(IMtDataShare* pcDs, CMtMsg* pcMsg, u32 dwEvent) {
    const Msg* ptBody = MtApiBody<Msg>(pcMsg, 0);
    if (ptBody == nullptr) return 0;
    char achText[MT_DS_EMAIL_LEN];
    memset(achText, 0, sizeof(achText));
    MtApiCopyText(achText, sizeof(achText), ptBody->value());
    pcDs->PostMsgToObserver(dwEvent, achText, nullptr, sizeof(achText), 0);
    return 1;
  }
};

struct KPort {
  using Msg = mt::TMTPortCfg;
  static constexpr u32 kLen = sizeof(TTcpUdpBasePortCfg_Api);
  static u32 Handle(IMtDataShare* pcDs, CMtMsg* pcMsg, u32 dwEvent) {
    const Msg* ptBody = MtApiBody<Msg>(pcMsg, 0);
    if (ptBody == nullptr) return 0;
    TTcpUdpBasePortCfg_Api tRec;
    memset(&tRec, 0, sizeof(tRec));
    tRec.bIsUsed = ptBody->is_used() ? TRUE : FALSE;
    tRec.wTcpBasePort = static_cast<u16>(ptBody->tcp_base_port() & 0xFFFF);
    tRec.wUdpBasePort = static_cast<u16>(ptBody->udp_base_port() & 0xFFFF);
    pcDs->PostMsgToObserver(dwEvent, &tRec, nullptr, sizeof(tRec), 0);
    return 1;
  }
};

struct KVidImg {
  using Msg = mt::TS32;
  static constexpr u32 kLen = MT_DS_VIDIMG_LEN;
  static u32 Handle(IMtDataShare* pcDs, CMtMsg* pcMsg, u32 dwEvent) {
    std::unique_ptr<TMtApiNotifyBuf> ptBuf(new TMtApiNotifyBuf());
    ptBuf->wLen = 0;
    for (u32 i = 0; i < 4; i++) {
      const Msg* ptBody = MtApiBody<Msg>(pcMsg, i);
      if (ptBody == nullptr) return 0;
      const s32 nValue = ptBody->value();
      if (ptBuf->wLen + sizeof(nValue) > MT_API_NOTIFY_BUF_LEN) break;
      memcpy(ptBuf->abyData + ptBuf->wLen, &nValue, sizeof(nValue));
      ptBuf->wLen = static_cast<u16>(ptBuf->wLen + sizeof(nValue));
    }
    return pcDs->PostMsgToObserver(dwEvent, ptBuf.get());
  }
};

struct KCommEnable {
  using Msg = mt::TU32;
  static constexpr u32 kLen = sizeof(u32);
  static u32 Handle(IMtDataShare* pcDs, CMtMsg* pcMsg, u32 dwEvent) {
    const mt::TU32* ptEvent = MtApiBody<mt::TU32>(pcMsg, 0);
    const mt::TBOOL32* ptOn = MtApiBody<mt::TBOOL32>(pcMsg, 1);
    if (ptEvent == nullptr || ptOn == nullptr) return 0;
    const u32 dwEvt = ptEvent->value();
    const BOOL32 bOn = ptOn->value() ? TRUE : FALSE;
    pcDs->PostMsgToObserver(dwEvent, &dwEvt, &bOn, sizeof(dwEvt), sizeof(bOn));
    return 1;
  }
};

template <class K>
TNtfRow Row(const char* pchName, u32 dwEvent, const char* pchLog) {
  TNtfRow t;
  t.tPub.pchName = pchName;
  t.tPub.dwEvent = dwEvent;
  t.tPub.pchBody = K::Msg::descriptor()->full_name().c_str();
  t.tPub.dwLen = K::kLen;
  t.pfHandle = &K::Handle;
  t.pchLog = pchLog;
  return t;
}

// Built on first use: the schema's descriptors exist by then.
const std::vector<TNtfRow>& Rows() {
  static const std::vector<TNtfRow>* s_pvec = [] {
    auto* pvec = new std::vector<TNtfRow>;
#define MT_DSN_REC(name, ev, body, rec, log) pvec->push_back(Row<KRec<mt::body, rec>>(name, ev, log));
#define MT_DSN_BOOL(name, ev, log) pvec->push_back(Row<KBool>(name, ev, log));
#define MT_DSN_U32(name, ev, log) pvec->push_back(Row<KU32>(name, ev, log));
#define MT_DSN_OWN(name, ev, kind, log) pvec->push_back(Row<K##kind>(name, ev, log));
#include "mtbaseapi/mtdsntf.def"
#undef MT_DSN_REC
#undef MT_DSN_BOOL
#undef MT_DSN_U32
#undef MT_DSN_OWN
    return pvec;
  }();
  return *s_pvec;
}

const std::map<std::string, const TNtfRow*>& ByName() {
  static const std::map<std::string, const TNtfRow*>* s_pmap = [] {
    auto* pmap = new std::map<std::string, const TNtfRow*>;
    for (const TNtfRow& t : Rows()) pmap->emplace(t.tPub.pchName, &t);
    return pmap;
  }();
  return *s_pmap;
}

}  // namespace

void IMtDataShare::RegisterMsgHandlers() {
  for (const TNtfRow& t : Rows()) RegMsgHandler(t.tPub.pchName, &IMtDataShare::OnDsNtf);
}

u32 IMtDataShare::OnDsNtf(CMtMsg* pcMsg, u32, u32) {
  if (pcMsg == nullptr) return 0;
  auto it = ByName().find(pcMsg->GetMsgId());
  if (it == ByName().end()) return 0;
  const TNtfRow& t = *it->second;
  if (t.pchLog != nullptr) MtLogInfo(MT_API_LOG_TAG, "%s", t.pchLog);
  return t.pfHandle(this, pcMsg, t.tPub.dwEvent);
}

u32 MtDsNtfCount() { return static_cast<u32>(Rows().size()); }

const TMtDsNtfRow* MtDsNtfAt(u32 dwIndex) {
  return dwIndex < Rows().size() ? &Rows()[dwIndex].tPub : nullptr;
}
