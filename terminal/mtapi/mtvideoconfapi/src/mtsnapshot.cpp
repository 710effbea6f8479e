// CMtSnapShot: life cycle, the requests and the eleven answers.
#include "mtsnapshot.h"

#include <cstring>

#include "mtconvert/mtconverttool.h"
#include "mtlog/mtlog.h"
#include "structbase.pb.h"
#include "structmp.pb.h"

namespace {

const TMtSnapShotRow kSnapRows[MT_SNAPSHOT_ROW_NUM] = {
    {"Ev_MT_BLL_CodecFtpJpeg_Ntf", 2162, &CMtSnapShot::OnFtpJpegNtf},
    {"Ev_MT_BLL_CodecSnapshot_Rsp", 2161, &CMtSnapShot::OnResultAndFile},
    {"Ev_MT_BLL_CodecSnapshot_Ntf", 2163, &CMtSnapShot::OnFileNtf},
    {"Ev_MT_BLL_CodecSnapshotQueryFileList_Rsp", 2164, &CMtSnapShot::OnSnapshotQueryFileListRsp},
    {"Ev_MT_BLL_CodecSnapshotDelOneFile_Rsp", 2165, &CMtSnapShot::OnSnapshotDelOneFileRsp},
    {"Ev_MT_BLL_CodecSnapshotDelOneFile_Ntf", 2166, &CMtSnapShot::OnFileNtf},
    {"Ev_MT_BLL_CodecSnapshotDelAllFile_Rsp", 2167, &CMtSnapShot::OnSnapshotDelAllFileRsp},
    {"Ev_MT_BLL_CodecSnapshotDelAllFile_Ntf", 2168, &CMtSnapShot::OnSnapshotDelAllFileNtf},
    {"Ev_MT_BLL_CodecSnapshotExportOneFile_Rsp", 2169, &CMtSnapShot::OnResultAndFile},
    {"Ev_MT_BLL_CodecSnapshotExportAllFile_Rsp", 2170, &CMtSnapShot::OnSnapshotExportAllFileRsp},
    {"Ev_MT_BLL_CodecSnapshotExportProgress_Ntf", 2171, &CMtSnapShot::OnSnapshotExportProgressNtf},
};

u32 SnapEventOf(const CMtMsg* pcMsg) {
  for (const TMtSnapShotRow& t : kSnapRows) {
    if (pcMsg->GetMsgId() == t.pchName) return t.dwEvent;
  }
  return 0;
}

// The handler names of the converter's error lines.
const char* SnapHandlerOf(const CMtMsg* pcMsg) {
  const std::string& s = pcMsg->GetMsgId();
  if (s == "Ev_MT_BLL_CodecSnapshot_Rsp") return "OnSnapshotRsp";
  if (s == "Ev_MT_BLL_CodecSnapshot_Ntf") return "OnSnapshotNtf";
  if (s == "Ev_MT_BLL_CodecSnapshotDelOneFile_Ntf") return "OnSnapshotDelOneFileNtf";
  return "OnSnapshotExportOneFileRsp";
}

}  // namespace

const TMtSnapShotRow* MtSnapShotRows() { return kSnapRows; }

CMtSnapShot::CMtSnapShot() : m_ptList(new TSnapshotFileList_Api()) {}
CMtSnapShot::~CMtSnapShot() = default;

u32 CMtSnapShot::Init(const u32*) {
  SetErrSubModule(MT_VC_ERR_SUBMODULE);
  SetModuleTag(MT_VC_LOG_TAG);
  RegisterMsgHandlers();
  return 0;
}

u32 CMtSnapShot::Uninit() {
  ClearMsgMap();
  return 0;
}

u32 CMtSnapShot::QueryInterface(const TMtApiGuid& tIID, IMtApiIF** ppOut, u32) {
  return QueryOwn(MtVcIID(emMtVcCls_SnapShot), tIID, ppOut);
}

void CMtSnapShot::RegisterMsgHandlers() {
  for (const TMtSnapShotRow& t : kSnapRows) RegMsgHandler(t.pchName, t.pfHandler);
}

// ---- Requests ----------------------------------------------------------------------------

u32 CMtSnapShot::CodecSnapshotReq(s32 nFirst, s32 nSecond) {
  mt::TS32 t0 = mtvcdev::S32(nFirst);
  mt::TS32 t1 = mtvcdev::S32(nSecond);
  return PostCmd("Ev_MT_BLL_CodecSnapshot_Req", {&t0, &t1});
}

u32 CMtSnapShot::CodecFtpJpegCmd(s32 nFirst, s32 nSecond) {
  mt::TS32 t0 = mtvcdev::S32(nFirst);
  mt::TS32 t1 = mtvcdev::S32(nSecond);
  return PostCmd("Ev_MT_BLL_CodecFtpJpeg_Cmd", {&t0, &t1});
}

u32 CMtSnapShot::CodecSnapshotQueryFileListReq() { return PostCmd("Ev_MT_BLL_CodecSnapshotQueryFileList_Req"); }

u32 CMtSnapShot::CodecSnapshotDelOneFileReq(const TSnapshotFileInfo_Api* ptFile) {
  if (ptFile == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  mt::TSnapshotFileInfo tFile;
  CConvertTool::Struct2Proto(ptFile, &tFile);
  return PostCmd("Ev_MT_BLL_CodecSnapshotDelOneFile_Req", {&tFile});
}

u32 CMtSnapShot::CodecSnapshotDelAllFileReq() { return PostCmd("Ev_MT_BLL_CodecSnapshotDelAllFile_Req"); }

// The destination goes out as given; this side never opens it.
u32 CMtSnapShot::CodecSnapshotExportOneFileReq(const TSnapshotFileInfo_Api* ptFile, const char* pchDest) {
  if (ptFile == nullptr || pchDest == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  mt::TSnapshotFileInfo tFile;
  CConvertTool::Struct2Proto(ptFile, &tFile);
  mt::TString tDest;
  tDest.set_value(pchDest);
  return PostCmd("Ev_MT_BLL_CodecSnapshotExportOneFile_Req", {&tFile, &tDest});
}

u32 CMtSnapShot::CodecSnapshotExportAllFileReq(const char* pchDest) {
  if (pchDest == nullptr) return MakeErrCode(MT_VC_ERR_NULL_ARG);
  mt::TString tDest;
  tDest.set_value(pchDest);
  return PostCmd("Ev_MT_BLL_CodecSnapshotExportAllFile_Req", {&tDest});
}

// ---- Answers -----------------------------------------------------------------------------

u32 CMtSnapShot::OnFtpJpegNtf(CMtMsg* pcMsg, u32, u32) {
  const auto* pt0 = mtvcdev::BodyAs<mt::TS32>(pcMsg, 0);
  const auto* pt1 = mtvcdev::BodyAs<mt::TS32>(pcMsg, 1);
  const auto* pt2 = mtvcdev::BodyAs<mt::TBOOL32>(pcMsg, 2);
  if (pt0 == nullptr || pt1 == nullptr || pt2 == nullptr) return 0;
  const s32 an[3] = {pt0->value(), pt1->value(), pt2->value() ? 1 : 0};
  m_cPacked.Clear();
  m_cPacked.Put(an, sizeof an);
  return PostMsgToObserver(2162, m_cPacked.get());
}

u32 CMtSnapShot::OnResultAndFile(CMtMsg* pcMsg, u32, u32) {
  u32 dwResult = 0;
  const auto* ptFile = mtvcdev::BodyAs<mt::TSnapshotFileInfo>(pcMsg, 1);
  if (!mtvcdev::Value32(pcMsg, 0, &dwResult) || ptFile == nullptr) return 0;
  TSnapshotFileInfo_Api tFile{};
  if (!CConvertTool::Proto2Struct(ptFile, &tFile)) {
    MtLogError(GetModuleTag(), "CMtSnapShot::%s, CConvertTool::Proto2Struct error ", SnapHandlerOf(pcMsg));
    return 0;
  }
  m_cPacked.Clear();
  m_cPacked.Put(&dwResult, sizeof dwResult);
  m_cPacked.Put(&tFile, sizeof tFile);
  return PostMsgToObserver(SnapEventOf(pcMsg), m_cPacked.get());
}

u32 CMtSnapShot::OnFileNtf(CMtMsg* pcMsg, u32, u32) {
  const auto* ptFile = mtvcdev::BodyAs<mt::TSnapshotFileInfo>(pcMsg, 0);
  if (ptFile == nullptr) return 0;
  TSnapshotFileInfo_Api tFile{};
  if (!CConvertTool::Proto2Struct(ptFile, &tFile)) {
    MtLogError(GetModuleTag(), "CMtSnapShot::%s, CConvertTool::Proto2Struct error ", SnapHandlerOf(pcMsg));
    return 0;
  }
  return PostMsgToObserver(SnapEventOf(pcMsg), &tFile, nullptr, sizeof tFile, 0);
}

u32 CMtSnapShot::OnSnapshotQueryFileListRsp(CMtMsg* pcMsg, u32, u32) {
  const auto* pt0 = mtvcdev::BodyAs<mt::TU8>(pcMsg, 0);
  const auto* ptList = mtvcdev::BodyAs<mt::TSnapshotFileList>(pcMsg, 1);
  if (pt0 == nullptr || ptList == nullptr) return 0;
  std::memset(m_ptList.get(), 0, sizeof(TSnapshotFileList_Api));
  if (!CConvertTool::Proto2Struct(ptList, m_ptList.get())) {
    MtLogError(GetModuleTag(), "CMtSnapShot::OnSnapshotQueryFileListRsp, CConvertTool::Proto2Struct error ");
    return 0;
  }
  const u8 byResult = static_cast<u8>(pt0->value());
  return PostMsgToObserver(2164, &byResult, m_ptList.get(), sizeof byResult, sizeof(TSnapshotFileList_Api));
}

u32 CMtSnapShot::OnSnapshotDelOneFileRsp(CMtMsg* pcMsg, u32, u32) {
  const auto* pt0 = mtvcdev::BodyAs<mt::TBOOL32>(pcMsg, 0);
  const auto* ptFile = mtvcdev::BodyAs<mt::TSnapshotFileInfo>(pcMsg, 1);
  if (pt0 == nullptr || ptFile == nullptr) return 0;
  TSnapshotFileInfo_Api tFile{};
  if (!CConvertTool::Proto2Struct(ptFile, &tFile)) {
    MtLogError(GetModuleTag(), "CMtSnapShot::OnSnapshotDelOneFileRsp, CConvertTool::Proto2Struct error ");
    return 0;
  }
  const u32 dwResult = pt0->value() ? 1u : 0u;
  m_cPacked.Clear();
  m_cPacked.Put(&dwResult, sizeof dwResult);
  m_cPacked.Put(&tFile, sizeof tFile);
  return PostMsgToObserver(2165, m_cPacked.get());
}

u32 CMtSnapShot::OnSnapshotDelAllFileRsp(CMtMsg* pcMsg, u32, u32) {
  const auto* pt0 = mtvcdev::BodyAs<mt::TBOOL32>(pcMsg, 0);
  if (pt0 == nullptr) return 0;
  const u32 dwResult = pt0->value() ? 1u : 0u;
  return PostMsgToObserver(2167, &dwResult, nullptr, sizeof dwResult, 0);
}

u32 CMtSnapShot::OnSnapshotDelAllFileNtf(CMtMsg*, u32, u32) { return PostMsgToObserver(2168, nullptr, nullptr, 0, 0); }

u32 CMtSnapShot::OnSnapshotExportAllFileRsp(CMtMsg* pcMsg, u32, u32) {
  MtLogInfo("MDL_MTAPI_BS", "[CMtSnapShot::OnSnapshotExportAllFileRsp] 1");
  u32 dwResult = 0;
  if (!mtvcdev::Value32(pcMsg, 0, &dwResult)) return 0;
  MtLogInfo("MDL_MTAPI_BS", "[CMtSnapShot::OnSnapshotExportAllFileRsp] 2");
  MtLogInfo("MDL_MTAPI_BS", "[CMtSnapShot::OnSnapshotExportAllFileRsp] 3");
  return PostMsgToObserver(2170, &dwResult, nullptr, sizeof dwResult, 0);
}

u32 CMtSnapShot::OnSnapshotExportProgressNtf(CMtMsg* pcMsg, u32, u32) {
  const auto* pt0 = mtvcdev::BodyAs<mt::TU32>(pcMsg, 0);
  if (pt0 == nullptr) return 0;
  const u32 dwProgress = pt0->value();
  PostMsgToObserver(2171, &dwProgress, nullptr, sizeof dwProgress, 0);
  return 1;
}
