// The device objects' handlers fed their registered names with bodies from
// the input. Records of: byte object (camera, audio, multipoint control,
// remote control, video on demand, snapshot, monitor), byte name index, byte
// body count, then per body a type byte, a 16-bit length and that many bytes
// of the schema encoding.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "mtaudio.h"
#include "mtcamera.h"
#include "mtmc.h"
#include "mtmonitor.h"
#include "mtremotectrl.h"
#include "mtsnapshot.h"
#include "mtvod.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structdevice.pb.h"
#include "structmp.pb.h"

namespace {

// The remainder by 25 makes any byte value choose a body: 0 to 23 pick the cases and 24 falls to
// the default, so a byte of 27 gives 27 % 25 = 2, a TBOOL32. The caller owns the new message.
google::protobuf::Message* NewBody(uint8_t byType) {
  switch (byType % 25) {
    case 0: return new mt::TU32;
    case 1: return new mt::TS32;
    case 2: return new mt::TBOOL32;
    case 3: return new mt::TU8;
    case 4: return new mt::TString;
    case 5: return new mt::TMTCameraTypeList;
    case 6: return new mt::TMTCameraPresetPicList;
    case 7: return new mt::TImageParam;
    case 8: return new mt::TDefaultImageParam;
    case 9: return new mt::TDevInfo;
    case 10: return new mt::TDevInfoList;
    case 11: return new mt::TMTKeyPressInfo;
    case 12: return new mt::TMtVrsUserInfo;
    case 13: return new mt::TVrsFoldersInfo;
    case 14: return new mt::TVrsPrgsBaseInfo;
    case 15: return new mt::TVrsPrgsDetailInfo;
    case 16: return new mt::TVrsGetPrgsReq;
    case 17: return new mt::TVodPlayInfo;
    case 18: return new mt::TMultiVodPlayInfo;
    case 19: return new mt::TStreamInfo;
    case 20: return new mt::TSnapshotFileInfo;
    case 21: return new mt::TSnapshotFileList;
    case 22: return new mt::TMtAssSndVidStatus;
    case 23: return new mt::TMtAssRcvVidStatus;
    default: return new mt::TBytes;
  }
}

// Takes the same remainder by 7 as the choice of the receiving object, so a name goes to the
// object whose table it came from. The index wraps on the row count and can't leave the table;
// cases 2 and 3 have one name each and ignore it.
const char* NameOf(uint8_t byObj, uint8_t byIdx) {
  static const char* const kMc[] = {"Ev_MT_BLL_McPollBroadCast_Ntf"};
  static const char* const kRc[] = {"Ev_MT_BLL_DeviceKeyCodeNtf"};
  switch (byObj % 7) {
    case 0: return MtCameraRows()[byIdx % MT_CAMERA_ROW_NUM].pchName;
    case 1: return MtAudioRows()[byIdx % MT_AUDIO_ROW_NUM].pchName;
    case 2: return kMc[0];
    case 3: return kRc[0];
    case 4: return MtVodRows()[byIdx % MT_VOD_ROW_NUM].pchName;
    case 5: return MtSnapShotRows()[byIdx % MT_SNAPSHOT_ROW_NUM].pchName;
    default: return MtMonitorRows()[byIdx % MT_MONITOR_ROW_NUM].pchName;
  }
}

u32 Ignore(u32, const void*, const void*, u32, u32, u32) { return 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IMtApiIF* apcObj[7] = {};
  // This order is a contract: it must match the cases of NameOf and the fixed indexes 0, 1, 4 and
  // 6 that the casts after the loop rely on.
  const EmMtVcClass kCls[7] = {emMtVcCls_Camera, emMtVcCls_Audio,    emMtVcCls_MC,     emMtVcCls_RemoteCtrl,
                               emMtVcCls_Vod,    emMtVcCls_SnapShot, emMtVcCls_Monitor};
  for (int i = 0; i < 7; i++) {
    if (MtVcCreateObject(MtVcClsId(kCls[i]), &apcObj[i], 0) != 0 || apcObj[i] == nullptr) return 0;
    apcObj[i]->SetNotifyCallback(&Ignore);
  }
  size_t off = 0;
  while (off + 3 <= size) {
    // The body count runs from 0 to 8, so handlers also meet messages with no body.
    const uint8_t byObj = data[off], byIdx = data[off + 1], byNum = data[off + 2] % 9;
    off += 3;
    // Owns the bodies, while the message is given raw pointers. Declared before cMsg, it is
    // destroyed after it, so the pointers stay valid throughout the dispatch.
    std::vector<std::unique_ptr<google::protobuf::Message>> vecBodies;
    CMtMsg cMsg;
    cMsg.SetMsgId(NameOf(byObj, byIdx));
    // Stops early when fewer than three bytes are left for a body header, so a message may carry
    // fewer bodies than its record announced.
    for (uint8_t b = 0; b < byNum && off + 3 <= size; b++) {
      const uint8_t byType = data[off];
      u16 wLen = 0;
      // The offset can be odd, so the length is copied out rather than read through a cast
      // pointer.
      std::memcpy(&wLen, data + off + 1, 2);
      off += 3;
      // Clamps the length to the rest of the input: 500 with 10 bytes left becomes 10. The loop
      // condition keeps off at or below size, so the subtraction can't wrap.
      if (wLen > size - off) wLen = static_cast<u16>(size - off);
      vecBodies.emplace_back(NewBody(byType));
      // A failed parse can leave some fields filled; clearing them turns the body into an empty
      // one of the same type, which is still delivered.
      if (!vecBodies.back()->ParseFromArray(data + off, wLen)) vecBodies.back()->Clear();
      off += wLen;
      cMsg.AddBody(vecBodies.back().get());
    }
    apcObj[byObj % 7]->HandleMsg(&cMsg, 0, 0);
  }
  // The caches stay within their bounds.
  TMTCameraTypeList_Api tTypes{};
  static_cast<CMtCamera*>(apcObj[0])->GetCameraTypeCapset(&tTypes);
  // A trap ends the process, which the fuzzer records as a crash on this input.
  if (tTypes.byCameraTypeListNum > MT_CAMERA_MAX_TYPES) __builtin_trap();
  std::unique_ptr<TDevInfoList_Api> ptDevs(new TDevInfoList_Api());
  static_cast<CMtAudio*>(apcObj[1])->GetWaveInDevList(ptDevs.get());
  if (ptDevs->byDevListNum > 64) __builtin_trap();
  std::unique_ptr<TVodPlayInfo_Api> ptStatus(new TVodPlayInfo_Api());
  static_cast<CMtVod*>(apcObj[4])->GetVODStatus(ptStatus.get());
  if (ptStatus->byStreamInfoNum > 5) __builtin_trap();
  auto* pcMon = static_cast<CMtMonitor*>(apcObj[6]);
  pcMon->GetVidCapDevList(ptDevs.get());
  if (ptDevs->byDevListNum > 64) __builtin_trap();
  const std::vector<TMtMonitorParam_Api> vecParams = pcMon->GetMonitorParamList();
  for (size_t i = 0; i < vecParams.size(); i++) {
    if (vecParams[i].byLen > MT_MONITOR_PARAM_BYTES) __builtin_trap();
    // Compares each entry with all earlier ones: a key may appear once in the list, however often
    // the input set it.
    for (size_t j = 0; j < i; j++)
      if (vecParams[j].dwKey == vecParams[i].dwKey) __builtin_trap();
  }
  for (IMtApiIF* p : apcObj) p->Release();
  return 0;
}
