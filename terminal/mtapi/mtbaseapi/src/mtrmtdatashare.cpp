// The remote data share: its cache, the handlers of mtrmtds.def (one engine
// over the rows) and the getters that read the cache.
#include "mtbaseapi/mtrmtdatashare.h"

#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "mtapiutil.h"
#include "mtdsconv.h"
#include "mtlog/mtlog.h"

// Named apart from the local data share's helpers, which share its unity batch.
namespace rmtds {
namespace {

// ---- What a row does with its body ---------------------------------------------------------

// Writes the body into the item; runs under the share lock.
typedef void (*TWriteFunc)(const google::protobuf::Message& cBody, void* pvItem);
// The value handed on by the rows that keep nothing.
typedef u32 (*TPassFunc)(const google::protobuf::Message& cBody);

template <class M, class T>
struct KRec {
  using Msg = M;
  static void Write(const google::protobuf::Message& c, void* pv) {
    T* ptItem = static_cast<T*>(pv);
    // A field the body lacks reads as its default: the item is replaced whole.
    memset(ptItem, 0, sizeof(T));
    MtDsP2S(static_cast<const M*>(&c), ptItem);
  }
};

template <class M, class T, T (*Read)(const M&)>
struct KScalar {
  using Msg = M;
  static void Write(const google::protobuf::Message& c, void* pv) {
    const T tValue = Read(static_cast<const M&>(c));
    memcpy(pv, &tValue, sizeof(T));
  }
};

BOOL32 ReadFlag(const mt::TBOOL32& t) { return t.value() ? TRUE : FALSE; }
u32 ReadVal(const mt::TU32& t) { return t.value(); }
u32 ReadNonZero(const mt::TU32& t) { return t.value() != 0 ? 1 : 0; }
u16 ReadLow16(const mt::TU16& t) { return static_cast<u16>(t.value() & 0xFFFF); }
BOOL32 ReadStaticPic(const mt::TStaticPicCfg& t) { return t.enable_send() ? TRUE : FALSE; }
u32 ReadShowMode(const mt::TMTVideoShowMode& t) { return static_cast<u32>(t.emshowmode()); }

template <class M, class T>
struct KFlag : KScalar<mt::TBOOL32, BOOL32, &ReadFlag> {};
template <class M, class T>
struct KVal : KScalar<mt::TU32, u32, &ReadVal> {};
template <class M, class T>
struct KNonZero : KScalar<mt::TU32, u32, &ReadNonZero> {};
template <class M, class T>
struct KLow16 : KScalar<mt::TU16, u16, &ReadLow16> {};
template <class M, class T>
struct KStaticPic : KScalar<mt::TStaticPicCfg, BOOL32, &ReadStaticPic> {};
template <class M, class T>
struct KShowMode : KScalar<mt::TMTVideoShowMode, u32, &ReadShowMode> {};

template <class M, class T>
struct KText {
  using Msg = mt::TString;
  static void Write(const google::protobuf::Message& c, void* pv) {
    TMtRmtDsEmail* ptItem = static_cast<TMtRmtDsEmail*>(pv);
    memset(ptItem, 0, sizeof(*ptItem));
    MtApiCopyText(ptItem->achText, sizeof(ptItem->achText), static_cast<const mt::TString&>(c).value());
  }
};

template <class M, class T>
struct KPort {
  using Msg = mt::TMTPortCfg;
  static void Write(const google::protobuf::Message& c, void* pv) {
    const mt::TMTPortCfg& t = static_cast<const mt::TMTPortCfg&>(c);
    TTcpUdpBasePortCfg_Api* ptItem = static_cast<TTcpUdpBasePortCfg_Api*>(pv);
    memset(ptItem, 0, sizeof(*ptItem));
    ptItem->bIsUsed = t.is_used() ? TRUE : FALSE;
    ptItem->wTcpBasePort = static_cast<u16>(t.tcp_base_port() & 0xFFFF);
    ptItem->wUdpBasePort = static_cast<u16>(t.udp_base_port() & 0xFFFF);
  }
};

// Rows that keep nothing.
template <class M, class T>
struct KPassFlag {
  using Msg = mt::TBOOL32;
  static u32 Pass(const google::protobuf::Message& c) { return static_cast<const mt::TBOOL32&>(c).value() ? TRUE : FALSE; }
};
template <class M, class T>
struct KPassU32 {
  using Msg = mt::TU32;
  static u32 Pass(const google::protobuf::Message& c) { return static_cast<const mt::TU32&>(c).value(); }
};
template <class M, class T>
struct KPack {
  using Msg = mt::TS32;
};

// ---- The rows ------------------------------------------------------------------------------

enum EmItem {
#define MT_RDS_ITEM(item, type, init, key, key2) emItem_##item,
#include "mtbaseapi/mtrmtds.def"
#undef MT_RDS_ITEM
  emItem_Num,
  emItem_None = emItem_Num
};

struct TNoItem {};
template <int I>
struct ItemType {
  typedef TNoItem Type;
};
#define MT_RDS_ITEM(item, type, init, key, key2) \
  template <>                                    \
  struct ItemType<emItem_##item> {               \
    typedef type Type;                           \
  };
#include "mtbaseapi/mtrmtds.def"
#undef MT_RDS_ITEM

enum EmLog { NoLog = 0, LogRtpSamePort, LogSipConnect, LogStrongAut, LogWebRtc, LogDcsState };
enum EmKind { emKindWrite = 0, emKindPass, emKindPack };

struct TRow {
  TMtRmtDsMsgRow tPub;
  u32 dwItem;
  EmKind emKind;
  TWriteFunc pfWrite;
  TPassFunc pfPass;
  EmLog emLog;
};

template <class K>
void SetFuncs(TRow* ptRow, decltype(&K::Write)) {
  ptRow->emKind = emKindWrite;
  ptRow->pfWrite = &K::Write;
}
template <class K>
void SetFuncs(TRow* ptRow, decltype(&K::Pass)) {
  ptRow->emKind = emKindPass;
  ptRow->pfPass = &K::Pass;
}
template <class K>
void SetFuncs(TRow* ptRow, ...) {
  ptRow->emKind = emKindPack;
}

template <class K>
TRow MakeRow(const char* pchItem, u32 dwItem, u32 dwItemSize, EmMtRmtDsPost emPost, EmLog emLog,
             const char* const (&apchName)[4], const u32 (&adwEvent)[4]) {
  TRow t;
  memset(&t, 0, sizeof(t));
  t.tPub.pchItem = pchItem;
  t.tPub.pchBody = K::Msg::descriptor()->full_name().c_str();
  for (u32 i = 0; i < 4; i++) {
    t.tPub.apchName[i] = apchName[i];
    t.tPub.adwEvent[i] = adwEvent[i];
    if (apchName[i] != nullptr) t.tPub.dwNameNum = i + 1;
  }
  t.tPub.emPost = emPost;
  t.dwItem = dwItem;
  t.emLog = emLog;
  SetFuncs<K>(&t, nullptr);
  t.tPub.dwLen = t.emKind == emKindWrite ? dwItemSize : t.emKind == emKindPass ? 4 : MT_DS_VIDIMG_LEN;
  return t;
}

template <class T>
constexpr u32 SizeOf() {
  return static_cast<u32>(sizeof(T));
}
template <>
constexpr u32 SizeOf<TNoItem>() {
  return 0;
}

// Built on first use: the schema's descriptors exist by then.
const std::vector<TRow>& Rows() {
  static const std::vector<TRow>* s_pvec = [] {
    auto* pvec = new std::vector<TRow>;
#define MT_RDS_MSG(item, kind, body, post, log, n1, e1, n2, e2, n3, e3, n4, e4)                          \
  {                                                                                                     \
    typedef ItemType<emItem_##item>::Type TItem;                                                        \
    const char* const apchName[4] = {n1, n2, n3, n4};                                                   \
    const u32 adwEvent[4] = {e1, e2, e3, e4};                                                           \
    pvec->push_back(MakeRow<K##kind<mt::body, TItem>>(#item, emItem_##item, SizeOf<TItem>(),            \
                                                      emRmtDsPost##post, log, apchName, adwEvent));     \
  }
#include "mtbaseapi/mtrmtds.def"
#undef MT_RDS_MSG
    return pvec;
  }();
  return *s_pvec;
}

struct TNameHit {
  const TRow* ptRow;
  u32 dwIndex;  // which of the row's names
};

const std::map<std::string, TNameHit>& ByName() {
  static const std::map<std::string, TNameHit>* s_pmap = [] {
    auto* pmap = new std::map<std::string, TNameHit>;
    for (const TRow& t : Rows())
      for (u32 i = 0; i < t.tPub.dwNameNum; i++) pmap->emplace(t.tPub.apchName[i], TNameHit{&t, i});
    return pmap;
  }();
  return *s_pmap;
}

const TMtRmtDsItemRow g_atItems[] = {
#define MT_RDS_ITEM(item, type, init, key, key2) \
  {#item, static_cast<u32>(offsetof(TMtRmtDsCache, m_##item)), static_cast<u32>(sizeof(type)), key, key2},
#include "mtbaseapi/mtrmtds.def"
#undef MT_RDS_ITEM
};
static_assert(sizeof(g_atItems) / sizeof(g_atItems[0]) == emItem_Num, "one row per item");

// The info lines of five rows; texts as the terminal API writes them.
void LogAfterName(EmLog emLog, BOOL32 bNtf, const void* pvItem) {
  switch (emLog) {
    case LogRtpSamePort: {
      BOOL32 bValue = FALSE;
      memcpy(&bValue, pvItem, sizeof(bValue));
      if (bNtf)
        MtLogInfo(MT_API_LOG_TAG, "[OnTRtpSamePort_Rsp::Ev_MT_BLL_SetTRtpSamePortCfg_Ntf]  %d  ........\n", bValue);
      else
        MtLogInfo(MT_API_LOG_TAG, "[OnTRtpSamePort_Rsp::Ev_MT_BLL_GetTRtpSamePortCfg_Rsp]  %d  ........\n", bValue);
      break;
    }
    case LogSipConnect:
      MtLogInfo(MT_API_LOG_TAG, bNtf ? "[OnSipConnectCfg_Rsp: Ev_MT_BLL_SetSipConnectionCfg_Ntf]  ........\n"
                                     : "[OnSipConnectCfg_Rsp: Ev_MT_BLL_GetSipConnectionCfg_Rsp]  ........\n");
      break;
    case LogStrongAut:
      MtLogInfo(MT_API_LOG_TAG, bNtf ? "[OnGetEnableStrongAut_Rsp: Ev_MT_BLL_SetTEnableStrongAutCfg_Ntf]  ........\n"
                                     : "[OnGetEnableStrongAut_Rsp: Ev_MT_BLL_GetTEnableStrongAutCfg_Rsp]  ........\n");
      break;
    default:
      break;
  }
}

}  // namespace
}  // namespace rmtds

// ---- The object ----------------------------------------------------------------------------

CMtRmtDataShare::CMtRmtDataShare() {
  memset(&m_tCache, 0, sizeof(m_tCache));
  u32 dwMax = 0;
  for (const TMtRmtDsItemRow& t : rmtds::g_atItems) dwMax = t.dwSize > dwMax ? t.dwSize : dwMax;
  m_pbyPost.reset(new u8[dwMax]());
  m_ptPack.reset(new TMtApiNotifyBuf());
}

CMtRmtDataShare::~CMtRmtDataShare() {
  // Passwords, keys and the copies of them go with the object.
  explicit_bzero(&m_tCache, sizeof(m_tCache));
  u32 dwMax = 0;
  for (const TMtRmtDsItemRow& t : rmtds::g_atItems) dwMax = t.dwSize > dwMax ? t.dwSize : dwMax;
  explicit_bzero(m_pbyPost.get(), dwMax);
}

u32 CMtRmtDataShare::Init(const u32*) {
  SetErrSubModule(1);
  SetModuleTag(MT_API_LOG_TAG);
  RegisterMsgHandlers();
  // Not handed out yet: no lock. Every item zero, then the table's
  // initial values (all of them 32-bit items).
  memset(&m_tCache, 0, sizeof(m_tCache));
#define MT_RDS_ITEM(item, type, init, key, key2)                                       \
  static_assert((init) == 0 || sizeof(type) == sizeof(u32), "32-bit initial values"); \
  if ((init) != 0) {                                                                   \
    const u32 dwInit = static_cast<u32>(init);                                         \
    memcpy(&m_tCache.m_##item, &dwInit, sizeof(dwInit));                               \
  }
#include "mtbaseapi/mtrmtds.def"
#undef MT_RDS_ITEM
  return 0;
}

u32 CMtRmtDataShare::Uninit() {
  ClearMsgMap();
  return 0;
}

u32 CMtRmtDataShare::QueryInterface(const TMtApiGuid& tIID, IMtApiIF** ppOut, u32) {
  if (ppOut != nullptr && tIID == MtIID(emMtCls_LocDataShare)) {
    *ppOut = this;
    AddRef();
    return 0;
  }
  return QueryOwn(MtIID(emMtCls_RmtDataShare), tIID, ppOut);
}

void CMtRmtDataShare::RegisterMsgHandlers() {
  for (const auto& it : rmtds::ByName()) RegMsgHandler(it.first, &CMtRmtDataShare::OnItemMsg);
}

u8* CMtRmtDataShare::ItemAt(u32 dwItem) { return reinterpret_cast<u8*>(&m_tCache) + rmtds::g_atItems[dwItem].dwOffset; }

u32 CMtRmtDataShare::OnItemMsg(CMtMsg* pcMsg, u32, u32) {
  if (pcMsg == nullptr) return 0;
  const std::string& strName = pcMsg->GetMsgId();
  auto it = rmtds::ByName().find(strName);
  if (it == rmtds::ByName().end()) return 0;
  const rmtds::TRow& t = *it->second.ptRow;
  const u32 dwEvent = t.tPub.adwEvent[it->second.dwIndex];
  if (t.emLog == rmtds::LogWebRtc) MtLogInfo(MT_API_LOG_TAG, "[CMtRmtDataShare::OnGetWebRtcAddrInfoRsp] ... \n");

  if (t.emKind == rmtds::emKindPack) {
    TMtApiNotifyBuf* ptBuf = m_ptPack.get();
    ptBuf->wLen = 0;
    for (u32 i = 0; i < 4; i++) {
      const mt::TS32* ptBody = MtApiBody<mt::TS32>(pcMsg, i);
      if (ptBody == nullptr) {
        MtLogInfo(MT_API_LOG_TAG, "[CMtRmtDataShare::OnItemMsg] %s: body %u is no %s, nothing told\n",
                  strName.c_str(), i, t.tPub.pchBody);
        return 0;
      }
      const s32 nValue = ptBody->value();
      if (ptBuf->wLen > MT_API_NOTIFY_BUF_LEN - sizeof(nValue)) continue;
      memcpy(ptBuf->abyData + ptBuf->wLen, &nValue, sizeof(nValue));
      ptBuf->wLen = static_cast<u16>(ptBuf->wLen + sizeof(nValue));
    }
    PostMsgToObserver(dwEvent, ptBuf);
    return 1;
  }

  const google::protobuf::Message* pcBody = pcMsg->GetBody(0);
  if (pcBody == nullptr) return 0;
  if (pcBody->GetDescriptor()->full_name() != t.tPub.pchBody) {
    MtLogInfo(MT_API_LOG_TAG, "[CMtRmtDataShare::OnItemMsg] %s carries a %s, not a %s: dismissed\n",
              strName.c_str(), pcBody->GetDescriptor()->full_name().c_str(), t.tPub.pchBody);
    return 0;
  }
  if (t.emKind == rmtds::emKindPass) {
    const u32 dwValue = t.pfPass(*pcBody);
    PostMsgToObserver(dwEvent, &dwValue, nullptr, sizeof(dwValue), 0);
    return 1;
  }

  if (t.emLog == rmtds::LogDcsState) MtLogInfo(MT_API_LOG_TAG, "[CMtRmtDataShare::OnGetDCSSrvStateRt_Rsp] ...\n");
  u8* pbyItem = ItemAt(t.dwItem);
  {
    CAutoLock cLock(&m_cObjLock);
    t.pfWrite(*pcBody, pbyItem);
    if (t.tPub.emPost == emRmtDsPostCopy) memcpy(m_pbyPost.get(), pbyItem, t.tPub.dwLen);
  }
  // The handlers are the only writers, so the item itself stays as written
  // while the observer reads it.
  const void* pvData = t.tPub.emPost == emRmtDsPostCopy ? static_cast<const void*>(m_pbyPost.get()) : pbyItem;
  rmtds::LogAfterName(t.emLog, it->second.dwIndex == 0 && t.tPub.dwNameNum > 1 ? TRUE : FALSE, pvData);
  const u32 dwRet = PostMsgToObserver(dwEvent, pvData, nullptr, t.tPub.dwLen, 0);
  if (t.emLog == rmtds::LogWebRtc) MtLogInfo(MT_API_LOG_TAG, "[CMtRmtDataShare::OnGetWebRtcAddrInfoRsp] end... \n");
  return dwRet;
}

void CMtRmtDataShare::CopyItem(u32 dwItem, void* pvOut, u32 dwLen) {
  if (dwItem >= rmtds::emItem_Num) {
    memset(pvOut, 0, dwLen);
    return;
  }
  CAutoLock cLock(&m_cObjLock);
  memcpy(pvOut, ItemAt(dwItem), dwLen);
}

void CMtRmtDataShare::ReadItem(u32 dwItem, void* pvOut, u32 dwLen) {
  if (pvOut == nullptr) return;
  if (dwItem >= rmtds::emItem_Num || dwLen != rmtds::g_atItems[dwItem].dwSize) {
    memset(pvOut, 0, dwLen);
    return;
  }
  CopyItem(dwItem, pvOut, dwLen);
}

// ---- Getters -------------------------------------------------------------------------------

#define MT_DSG_REC(name, key, msg, rec, preset, br)                               \
  u32 CMtRmtDataShare::name(rec* ptOut) {                                         \
    static const u32 s_dwItem = MtRmtDsItemForKey(key, sizeof(rec));             \
    if (ptOut == nullptr) return 1;                                               \
    CopyItem(s_dwItem, ptOut, sizeof(rec));                                       \
    return 0;                                                                     \
  }
#define MT_DSG_BOOL(name, key, br)                                                \
  BOOL32 CMtRmtDataShare::name() {                                                \
    static const u32 s_dwItem = MtRmtDsItemForKey(key, sizeof(BOOL32));           \
    BOOL32 bOut = FALSE;                                                          \
    CopyItem(s_dwItem, &bOut, sizeof(bOut));                                      \
    return bOut;                                                                  \
  }
#define MT_DSG_U32(name, key, fb, br)                                             \
  u32 CMtRmtDataShare::name() {                                                   \
    static const u32 s_dwItem = MtRmtDsItemForKey(key, sizeof(u32));              \
    u32 dwOut = 0;                                                                \
    CopyItem(s_dwItem, &dwOut, sizeof(dwOut));                                    \
    return dwOut;                                                                 \
  }
#define MT_DSG_OWN(name, key, msg, br)
#include "mtbaseapi/mtdsgetters.def"
#undef MT_DSG_REC
#undef MT_DSG_BOOL
#undef MT_DSG_U32
#undef MT_DSG_OWN

BOOL32 CMtRmtDataShare::GetStaticPicCfg() {
  BOOL32 bOut = FALSE;
  CopyItem(rmtds::emItem_StaticPicCfg, &bOut, sizeof(bOut));
  return bOut;
}

u32 CMtRmtDataShare::GetEmailCfg(char* pchBuf, u8 byLen) {
  if (pchBuf == nullptr || byLen < MT_RMTDS_EMAIL_LEN) return 1;
  CopyItem(rmtds::emItem_EmailCfg, pchBuf, MT_RMTDS_EMAIL_LEN);
  pchBuf[MT_RMTDS_EMAIL_LEN - 1] = '\0';
  return 0;
}

u16 CMtRmtDataShare::GetH323CallingPortRt() {
  u16 wOut = 0;
  CopyItem(rmtds::emItem_H323CallingPortRt, &wOut, sizeof(wOut));
  return wOut;
}

u32 CMtRmtDataShare::GetDispModeCfg() {
  u32 dwOut = 0;
  CopyItem(rmtds::emItem_DispModeCfg, &dwOut, sizeof(dwOut));
  return dwOut;
}

u32 CMtRmtDataShare::GetMtcBannerInfoCfg(TMTBannerInfoList_Api* ptOut) {
  if (ptOut == nullptr) return 1;
  CopyItem(rmtds::emItem_MtcBannerInfoCfg, ptOut, sizeof(*ptOut));
  return 0;
}

u32 CMtRmtDataShare::GetCsvRt(TNetAddr_Api* ptOut) {
  if (ptOut == nullptr) return 1;
  CopyItem(rmtds::emItem_CsvRt, ptOut, sizeof(*ptOut));
  return 0;
}

void CMtRmtDataShare::GetVideoEncoderParamCfg(TMTVideoEncoderParamCfg_Api* ptOut) {
  if (ptOut != nullptr) CopyItem(rmtds::emItem_VideoEncoderParamCfg, ptOut, sizeof(*ptOut));
}

void CMtRmtDataShare::GetVideoDecoderParamCfg(TMTVideoDecoderParamCfg_Api* ptOut) {
  if (ptOut != nullptr) CopyItem(rmtds::emItem_VideoDecoderParamCfg, ptOut, sizeof(*ptOut));
}

BOOL32 CMtRmtDataShare::GetCommEnableListCfg(s32) { return FALSE; }

u32 CMtRmtDataShare::GetDCSServerStateRt(TDCSSrvState_Api* ptOut) {
  if (ptOut == nullptr) return 1;
  CopyItem(rmtds::emItem_DCSSrvStateRt, ptOut, sizeof(*ptOut));
  return 0;
}

IMtApiIF* MtNewRmtDataShare(const u32*) { return new CMtRmtDataShare(); }

// ---- Tables --------------------------------------------------------------------------------

u32 MtRmtDsItemCount() { return rmtds::emItem_Num; }

const TMtRmtDsItemRow* MtRmtDsItemAt(u32 dwIndex) { return dwIndex < rmtds::emItem_Num ? &rmtds::g_atItems[dwIndex] : nullptr; }

u32 MtRmtDsItemForKey(const char* pchKey, u32 dwSize) {
  if (pchKey == nullptr) return MT_RMTDS_NO_ITEM;
  for (u32 i = 0; i < rmtds::emItem_Num; i++) {
    const TMtRmtDsItemRow& t = rmtds::g_atItems[i];
    const bool bKey = (t.pchKey != nullptr && strcmp(t.pchKey, pchKey) == 0) ||
                      (t.pchKey2 != nullptr && strcmp(t.pchKey2, pchKey) == 0);
    if (!bKey) continue;
    if (t.dwSize == dwSize) return i;
    MtLogError(MT_API_LOG_TAG, "[CMtRmtDataShare] %s is read as %u bytes, its item %s holds %u: read as zeros\n",
               pchKey, dwSize, t.pchItem, t.dwSize);
    return MT_RMTDS_NO_ITEM;
  }
  return MT_RMTDS_NO_ITEM;
}

u32 MtRmtDsMsgCount() { return static_cast<u32>(rmtds::Rows().size()); }

const TMtRmtDsMsgRow* MtRmtDsMsgAt(u32 dwIndex) { return dwIndex < rmtds::Rows().size() ? &rmtds::Rows()[dwIndex].tPub : nullptr; }
