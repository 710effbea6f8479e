// The id table, the class factory, the module object and the function set.
#include <cstring>
#include <set>

#include "mtaudio.h"
#include "mtcamera.h"
#include "mtconf.h"
#include "mtmc.h"
#include "mtmonitor.h"
#include "mtremotectrl.h"
#include "mtsnapshot.h"
#include "mtvod.h"
#include "mterrcode/mterrcode.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsgnames.h"
#include "mtvcinner.h"
#include "structcommon.pb.h"

// Builds the module's objects from their class ids and hands out their interfaces.
// MtVcCreateObject finds the id in the table, lets NewObject construct the instance, initialises
// it and returns it with the caller's reference. The module object keeps one function set per
// session; each function set makes its device objects through the same factory and finds them
// again by interface id. The subscription list joins the fixed names with those from the row
// tables, and the function set posts it.
#define MT_VC_ROW(cls, clsid, iid) \
  { cls, clsid, iid, mtvcid::FromText(clsid), mtvcid::FromText(iid) }

// Row i must describe the class with enum value i: the factory casts the index of the matching row
// to EmMtVcClass, so a row out of place would build a different class from the one asked for.
const TMtVcClassIdRow g_atMtVcClassIds[emMtVcCls_Num] = {
    MT_VC_ROW("CMtVcApi", "1e2dcee7-3e91-4f91-91f4-54b09018c21b", "f6e0184c-800b-4b93-8119-7544efc9ff54"),
    MT_VC_ROW("CMtVcFSet", "ccca270c-ebd5-4ee6-abcb-b2c49c58791d", "5cf43261-0ca4-4ef5-b7a0-827af3b15973"),
    MT_VC_ROW("CMtCamera", "d7d8cec5-0be7-4874-bb37-4683e92d2a9c", "a8839b65-e333-455f-95f3-0ed99f7392d9"),
    MT_VC_ROW("CMtMonitor", "35c7a5f9-1ef5-4ca3-8c87-1e62770e3620", "847f45b7-96db-49fe-b466-3f6e4dc87775"),
    MT_VC_ROW("CMtAudio", "3061dc77-3930-4c48-9f48-bf9760966ed4", "bd925922-f546-4137-aa39-2ea105487b9c"),
    MT_VC_ROW("CMtConf", "7ae84aad-ef26-4b40-9edc-8c4a205706a8", "83b0e538-c08e-4bf5-97f0-376e6a0d858e"),
    MT_VC_ROW("CMtRemoteCtrl", "e222463f-ed36-4439-92c4-75a6bfc69098", "317c50cc-30ec-4392-ae8f-da93879f8c76"),
    MT_VC_ROW("CMtVod", "4c5857f7-1c04-4ff0-85cb-acd5c29988ba", "2adadce5-5508-4be4-840a-2960c79ea0b5"),
    MT_VC_ROW("CMtMC", "855c7f76-f717-4bad-ae7e-eed1591fafbd", "3572fdaf-8f1d-4825-9b50-8718e6f930d8"),
    MT_VC_ROW("CMtSnapShot", "8e1df17e-a2ee-4b51-8e40-185f2075c9ff", "692101f9-9d5d-41ca-b342-ae2f14c99c64"),
};

u32 MtVcMakeErrCode(u16 wId) { return MtMakeErrCode(1, MT_VC_ERR_SUBMODULE, wId, 0); }

// ---- Factory -----------------------------------------------------------------------------

namespace {

// The new object carries no reference yet; the query in MtVcCreateObject adds the first. Only the
// function set uses dwArg here.
IMtApiIF* NewObject(EmMtVcClass emCls, u32 dwArg) {
  switch (emCls) {
    case emMtVcCls_Api:
      return new CMtVcApi();
    case emMtVcCls_FSet:
      return new CMtVcFSet(dwArg);
    case emMtVcCls_Conf:
      return new CMtConf();
    case emMtVcCls_Camera:
      return new CMtCamera();
    case emMtVcCls_Monitor:
      return new CMtMonitor();
    case emMtVcCls_Audio:
      return new CMtAudio();
    case emMtVcCls_RemoteCtrl:
      return new CMtRemoteCtrl();
    case emMtVcCls_MC:
      return new CMtMC();
    case emMtVcCls_Vod:
      return new CMtVod();
    case emMtVcCls_SnapShot:
      return new CMtSnapShot();
    default:
      return nullptr;
  }
}

}  // namespace

u32 MtVcCreateObject(const TMtApiGuid& tClsId, IMtApiIF** ppOut, u32 dwArg) {
  if (ppOut == nullptr) return 1;
  *ppOut = nullptr;
  for (u32 i = 0; i < emMtVcCls_Num; i++) {
    if (g_atMtVcClassIds[i].tClsId != tClsId) continue;
    IMtApiIF* pcObj = NewObject(static_cast<EmMtVcClass>(i), dwArg);
    if (pcObj == nullptr) return 1;
    // Init comes before the query, so the object has its error sub-module, log tag and message
    // handlers when the caller first sees it.
    pcObj->Init(&dwArg);
    const u32 dwRet = pcObj->QueryInterface(g_atMtVcClassIds[i].tIID, ppOut, 0);
    // Nobody holds it when the query refused: it goes at once.
    if (dwRet != 0 || *ppOut == nullptr) {
      // The count is still 0, so a bare Release would have nothing to give back; up to 1 and down
      // to 0 again destroys the object.
      pcObj->AddRef();
      pcObj->Release();
      *ppOut = nullptr;
      return dwRet != 0 ? dwRet : 1;
    }
    return 0;
  }
  return 1;
}

// ---- Module object -----------------------------------------------------------------------

CMtVcApi::CMtVcApi() { SetMode(1); }

CMtVcApi::~CMtVcApi() = default;

u32 CMtVcApi::Init(const u32*) {
  SetErrSubModule(MT_VC_ERR_SUBMODULE);
  SetModuleTag(MT_VC_LOG_TAG);
  return 0;
}

u32 CMtVcApi::Uninit() {
  ClearMsgMap();
  return 0;
}

// The reference from TakeFSet passes on to the caller, so none is added here.
u32 CMtVcApi::QueryInterface(const TMtApiGuid& tIID, IMtApiIF** ppOut, u32 dwSessionId) {
  if (ppOut == nullptr) return 1;
  if (tIID == MtVcIID(emMtVcCls_FSet)) {
    IMtFSet* pcFSet = TakeFSet(dwSessionId);
    if (pcFSet == nullptr) return 1;
    *ppOut = pcFSet;
    return 0;
  }
  return QueryOwn(MtVcIID(emMtVcCls_Api), tIID, ppOut);
}

u32 CMtVcApi::CreateFSet(u32 dwSessionId) {
  // The count is tested before anything is built, so a refused session costs no object.
  if (IsFSetExist(dwSessionId) || m_dwFSetNum.load() >= MT_VC_MAX_SESSIONS) return 1;
  IMtApiIF* pcNew = nullptr;
  if (MtVcCreateObject(MtVcClsId(emMtVcCls_FSet), &pcNew, 0) != 0 || pcNew == nullptr) return 1;
  u32 dwRet = 1;
  // References: the factory leaves 1, this query makes 2, and the Release at the end returns to 1,
  // which belongs to the map. When AddFSet refuses, both are given back and the function set goes.
  IMtFSet* pcFSet = MtApiQuery<IMtFSet>(pcNew, MtVcIID(emMtVcCls_FSet));
  if (pcFSet != nullptr) {
    // A starting value made from the session id; for sessions other than 0 the create hook hands
    // over the base's source IID afterwards.
    pcFSet->SetSrcIID(MAKEIID(MT_API_APPID, dwSessionId));
    if (AddFSet(dwSessionId, pcFSet)) {
      m_dwFSetNum++;
      pcFSet->SetNotifyCallback(GetNotifyCallback());
      dwRet = 0;
    } else {
      pcFSet->Release();
    }
  }
  pcNew->Release();
  return dwRet;
}

u32 CMtVcApi::DestroyFSet(u32 dwSessionId) {
  IMtFSet* pcFSet = RemoveFSet(dwSessionId);
  if (pcFSet == nullptr) return 1;
  // Counted down only after a function set was really removed. From 0 the unsigned count would
  // wrap to 4294967295, and CreateFSet would then refuse every session as over the limit.
  m_dwFSetNum--;
  pcFSet->Release();
  return 0;
}

u32 CMtVcApi::ReleaseAllFSets() {
  m_dwFSetNum = 0;
  return IMtApi::ReleaseAllFSets();
}

// ---- Function set ------------------------------------------------------------------------

CMtVcFSet::CMtVcFSet(u32 dwArg) {
  static const EmMtVcClass kOrder[MT_VC_FSET_OBJ_NUM] = {emMtVcCls_Conf,       emMtVcCls_Camera, emMtVcCls_Monitor,
                                                         emMtVcCls_Audio,      emMtVcCls_RemoteCtrl,
                                                         emMtVcCls_Vod,        emMtVcCls_MC,     emMtVcCls_SnapShot};
  m_vecObjTable.clear();
  // The ids of all entries are entered first with null objects, in the order of kOrder and not of
  // the enum.
  for (EmMtVcClass em : kOrder) m_vecObjTable.push_back(TMtObjEntry{MtVcClsId(em), MtVcIID(em), nullptr});
  for (TMtObjEntry& tEntry : m_vecObjTable) {
    IMtApiIF* pcObj = nullptr;
    // The entry keeps the factory's reference. If an object cannot be made, its entry stays null
    // and the others keep their positions.
    if (MtVcCreateObject(tEntry.tClsId, &pcObj, dwArg) == 0) tEntry.pcObj = pcObj;
  }
}

CMtVcFSet::~CMtVcFSet() = default;

u32 CMtVcFSet::Init(const u32*) {
  SetErrSubModule(MT_VC_ERR_SUBMODULE);
  SetModuleTag(MT_VC_LOG_TAG);
  RegisterMsgHandlers();
  return 0;
}

u32 CMtVcFSet::Uninit() {
  ClearMsgMap();
  return 0;
}

// Device objects are looked up first, then the function set's own ids. This is how MtVcCall gets
// from a session to, say, its CMtVod.
u32 CMtVcFSet::QueryInterface(const TMtApiGuid& tIID, IMtApiIF** ppOut, u32) {
  if (ppOut == nullptr) return 1;
  // The table keeps its own reference, so the caller needs another one.
  if (IMtApiIF* pcObj = FindObjectByIID(tIID)) {
    pcObj->AddRef();
    *ppOut = pcObj;
    return 0;
  }
  return QueryOwn(MtVcIID(emMtVcCls_FSet), tIID, ppOut);
}

std::vector<std::string> MtVcSubsNames() {
  std::vector<std::string> vec;
  std::set<std::string> setSeen;
  // The fixed names keep their order and go in unchecked; the set records them so that the rows
  // below add only new ones.
  for (u32 i = 0; i < MtVcFixedSubsNum(); i++) {
    vec.push_back(MtVcFixedSubsNames()[i]);
    setSeen.insert(MtVcFixedSubsNames()[i]);
  }
  // Broadcasts of the conference object that the fixed list lacks; answers
  // ("_Rsp") come back along the request path.
  auto add = [&](const char* pchName) {
    const std::string strName = pchName;
    // The length test guards the subtraction: a name shorter than 4 would wrap size() - 4 and make
    // compare throw. Ev_MT_BLL_GetVODInfo_Rsp is left out, Ev_MT_BLL_VODPlay_Ntf goes on to the
    // duplicate check.
    const bool bRsp = strName.size() >= 4 && strName.compare(strName.size() - 4, 4, "_Rsp") == 0;
    // insert reports true only for a name not seen before, so a name present in two tables is
    // subscribed once.
    if (!bRsp && setSeen.insert(strName).second) vec.push_back(strName);
  };
  const TMtConfRow* ptRows = MtConfRows();
  for (u32 i = 0; i < MT_CONF_ROW_NUM; i++) add(ptRows[i].pchName);
  // Then those of the device objects.
  for (u32 i = 0; i < MT_CAMERA_ROW_NUM; i++) add(MtCameraRows()[i].pchName);
  for (u32 i = 0; i < MT_MONITOR_ROW_NUM; i++) add(MtMonitorRows()[i].pchName);
  for (u32 i = 0; i < MT_AUDIO_ROW_NUM; i++) add(MtAudioRows()[i].pchName);
  for (u32 i = 0; i < MT_VOD_ROW_NUM; i++) add(MtVodRows()[i].pchName);
  return vec;
}

void CMtVcFSet::BuildSubsMsgList() {
  // The list object is reused, so without clearing it a second call would append every name again.
  m_ptSubsList->Clear();
  for (const std::string& strName : MtVcSubsNames()) m_ptSubsList->add_msgid(strName);
  PostCmd(mtmsgname::kSubscribeCmd, {m_ptSubsList.get()});
}
