// Media lookup tables, far-control ids, peer version tests, the H.323 calling
// port picker and the debug settings file.
#include "mtconfigservice/mtcfgmedia.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>

#include <json/json.h>

#include "mtcfginternal.h"
#include "mtconfigservice/mtcfgpath.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtutils/mtutils.h"
#include "nex/nexlog.h"
#include "structdevice.pb.h"

namespace {

struct TU32Pair {
  u32 dwFrom;
  u32 dwTo;
};

struct TResSize {
  u32 dwRes;
  u32 dwWidth;
  u32 dwHeight;
};

// Searched in this order: 7 (G.721) has no row and gets the 64 of unknowns.
constexpr TU32Pair kAudBitrates[] = {
    {0, 64}, {1, 64}, {2, 64}, {3, 6}, {4, 16}, {5, 8},
    {6, 48}, {8, 40}, {10, 96}, {11, 96}, {12, 64}, {9, 24},
};

// Format -> payload type.
constexpr TU32Pair kAudPayloads[] = {
    {0, 8},   {1, 0},   {2, 9},    {3, 4},    {4, 15},   {5, 18}, {6, 96},
    {7, 2},   {8, 98},  {9, 99},   {10, 102}, {11, 103}, {12, 127},
};

// Payload type -> format.
constexpr TU32Pair kVidPayloads[] = {
    {97, 5}, {31, 0}, {33, 1}, {34, 2}, {101, 3}, {106, 4}, {108, 6},
};

// 8 (2SIF) has no size.
constexpr TResSize kResSizes[] = {
    {1, 128, 96},    {2, 176, 144},   {3, 352, 288},   {4, 704, 288},    {5, 704, 576},
    {6, 1408, 1152}, {7, 352, 240},   {9, 704, 480},   {10, 640, 480},   {11, 800, 600},
    {12, 1024, 768}, {13, 512, 288},  {14, 112, 96},   {15, 96, 80},     {16, 1024, 576},
    {17, 1280, 720}, {18, 1280, 1024}, {19, 1600, 1200}, {20, 1920, 1080}, {21, 1920, 1080},
    {22, 1280, 800}, {23, 1440, 900}, {24, 1280, 960}, {25, 1440, 816},  {26, 1280, 720},
    {27, 960, 544},  {28, 640, 368},  {29, 480, 272},  {30, 384, 272},   {31, 640, 544},
    {32, 320, 272},  {33, 960, 544},  {34, 864, 480},  {35, 640, 368},   {36, 432, 240},
    {37, 320, 192},  {38, 480, 352},  {39, 720, 480},  {40, 720, 480},   {41, 720, 576},
    {42, 720, 576},  {43, 1280, 768}, {44, 1366, 768}, {45, 1280, 854},  {46, 1680, 1050},
    {47, 1920, 1200}, {48, 3840, 2160}, {49, 1280, 600}, {50, 1360, 768},
};

// Media code -> resolution; the duplicates are kept: the first row wins
// in both directions.
constexpr TU32Pair kMediaRes[] = {
    {7, 0},   {35, 20}, {35, 21}, {32, 17}, {1, 1},   {2, 2},   {3, 3},   {4, 4},   {5, 5},
    {6, 6},   {8, 7},   {9, 8},   {10, 9},  {11, 10}, {12, 11}, {13, 12}, {14, 22}, {33, 18},
    {34, 19}, {21, 14}, {22, 15}, {31, 16}, {41, 25}, {42, 17}, {43, 27}, {45, 29}, {44, 28},
    {51, 33}, {53, 35}, {52, 34}, {55, 37}, {31, 16}, {41, 25},
};

// Direction -> H.281 code.
constexpr u8 kH281Codes[] = {0x30, 0x20, 0x80, 0xC0};

// EmCodecComponent 0..9 -> EmMtChanType (4 and 5, the mixers, have none).
constexpr u32 kComponentToChan[] = {2, 3, 0, 1, 12, 12, 6, 7, 4, 5};
// EmMtChanType 0..7 -> EmCodecComponent.
constexpr u32 kChanToComponent[] = {2, 3, 0, 1, 8, 9, 6, 7};

// Both FECC directions share the receive key.
constexpr const char* kChanPortsKeys[] = {
    "PORTS_SendAud0",   "PORTS_RecvAud0",   "PORTS_SendVid0",   "PORTS_RecvVid0",
    "PORTS_SendAssAud", "PORTS_RecvAssAud", "PORTS_SendAssVid", "PORTS_RecvAssVid",
    "PORTS_RecvFecc",   "PORTS_RecvFecc",
};

template <size_t N>
const TU32Pair* FindFrom(const TU32Pair (&atRows)[N], u32 dwFrom) {
  for (const TU32Pair& tRow : atRows) {
    if (tRow.dwFrom == dwFrom) return &tRow;
  }
  return nullptr;
}

template <size_t N>
const TU32Pair* FindTo(const TU32Pair (&atRows)[N], u32 dwTo) {
  for (const TU32Pair& tRow : atRows) {
    if (tRow.dwTo == dwTo) return &tRow;
  }
  return nullptr;
}

const TResSize* FindRes(u32 dwRes) {
  for (const TResSize& tRow : kResSizes) {
    if (tRow.dwRes == dwRes) return &tRow;
  }
  return nullptr;
}

// The decimal number after the first marker of a peer's text. Peer texts
// come from outside: the conversion is bounded and saturates.
BOOL32 VersionAfterAtLeast50(const char* pchText, const char* pchMarker) {
  if (pchText == nullptr) return FALSE;
  const char* pchAt = strstr(pchText, pchMarker);
  if (pchAt == nullptr) return FALSE;
  char* pchEnd = nullptr;
  const long nVer = strtol(pchAt + strlen(pchMarker), &pchEnd, 10);
  if (pchEnd == pchAt + strlen(pchMarker)) return FALSE;
  return nVer >= 50 ? TRUE : FALSE;
}

BOOL32 FindGroup(mt::TMTVidSrc2FarCtrlIdGroup* ptOut, u32 dwVideoType, u32 dwVideoId) {
  mt::TMTVidSrc2FarCtrlIdList tList;
  if (mtDscGetData("emHD_Rt_VidSrc2FarCtrlId", &tList) != 0) tList.Clear();
  for (const mt::TMTVidSrc2FarCtrlIdGroup& tGroup : tList.video_list()) {
    if (static_cast<u32>(tGroup.video_type()) == dwVideoType &&
        static_cast<u32>(tGroup.video_id()) == dwVideoId) {
      if (ptOut != nullptr) ptOut->CopyFrom(tGroup);
      return TRUE;
    }
  }
  return FALSE;
}

// ---- Debug settings ---------------------------------------------------------------------

struct TDebugCfg {
  std::mutex mu;
  Json::Value tRoot;  // null until a file parsed
  bool bParsed = false;
};

TDebugCfg& DebugCfg() {
  static TDebugCfg* s_ptCfg = new TDebugCfg();
  return *s_ptCfg;
}

}  // namespace

u32 MtGetAddrType(const char* pchText, u32 dwLen) {
  if (pchText == nullptr) return 2;
  const u32 dwType = MtParseAddrType(pchText, static_cast<u32>(strnlen(pchText, dwLen)));
  return dwType <= 4 ? dwType : 2;
}

u32 MtAudFormatToBitrate(u32 dwFormat, u16* pwBitrate) {
  const TU32Pair* ptRow = FindFrom(kAudBitrates, dwFormat);
  if (pwBitrate != nullptr) *pwBitrate = static_cast<u16>(ptRow != nullptr ? ptRow->dwTo : 64);
  return 0;
}

u32 MtResolutionToSize(u32 dwRes, u32* pdwWidth, u32* pdwHeight) {
  if (pdwWidth != nullptr) *pdwWidth = 0;
  if (pdwHeight != nullptr) *pdwHeight = 0;
  const TResSize* ptRow = FindRes(dwRes);
  if (ptRow == nullptr) return 1;
  if (pdwWidth != nullptr) *pdwWidth = ptRow->dwWidth;
  if (pdwHeight != nullptr) *pdwHeight = ptRow->dwHeight;
  return 0;
}

u32 MtResolutionToSizeStr(u32 dwRes, char* pchBuf, u32 dwSize) {
  u32 dwWidth = 0;
  u32 dwHeight = 0;
  MtResolutionToSize(dwRes, &dwWidth, &dwHeight);
  char achText[24];
  const int nLen = snprintf(achText, sizeof(achText), "%u*%u", dwWidth, dwHeight);
  if (pchBuf == nullptr || nLen < 0 || static_cast<u32>(nLen) >= dwSize) return 1;
  memcpy(pchBuf, achText, static_cast<size_t>(nLen) + 1);
  return 0;
}

u32 MtSizeToResolution(u32 dwWidth, u32 dwHeight, u32* pdwRes) {
  for (u32 dwRes = 0; dwRes < MTCFG_RES_END; dwRes++) {
    const TResSize* ptRow = FindRes(dwRes);
    if (ptRow != nullptr && ptRow->dwWidth == dwWidth && ptRow->dwHeight == dwHeight) {
      if (pdwRes != nullptr) *pdwRes = dwRes;
      return 0;
    }
  }
  return 1;
}

u8 MtAudFormatToPayload(u32 dwFormat) {
  const TU32Pair* ptRow = FindFrom(kAudPayloads, dwFormat);
  return static_cast<u8>(ptRow != nullptr ? ptRow->dwTo : MTCFG_PAYLOAD_NONE);
}

u32 MtPayloadToAudFormat(u32 dwPayload) {
  const TU32Pair* ptRow = FindTo(kAudPayloads, dwPayload & 0xFFu);
  return ptRow != nullptr ? ptRow->dwFrom : MTCFG_AUD_FORMAT_END;
}

u32 MtPayloadToVidFormat(u32 dwPayload) {
  const TU32Pair* ptRow = FindFrom(kVidPayloads, dwPayload & 0xFFu);
  return ptRow != nullptr ? ptRow->dwTo : MTCFG_VID_FORMAT_END;
}

u8 MtVidFormatToPayload(u32 dwFormat) {
  const TU32Pair* ptRow = FindTo(kVidPayloads, dwFormat);
  return static_cast<u8>(ptRow != nullptr ? ptRow->dwFrom : MTCFG_PAYLOAD_NONE);
}

u8 MtResolutionToMediaRes(u32 dwRes) {
  const TU32Pair* ptRow = FindTo(kMediaRes, dwRes);
  return static_cast<u8>(ptRow != nullptr ? ptRow->dwFrom : 0);
}

u32 MtMediaResToResolution(u32 dwCode) {
  const TU32Pair* ptRow = FindFrom(kMediaRes, dwCode & 0xFFu);
  return ptRow != nullptr ? ptRow->dwTo : MTCFG_RES_END;
}

u8 MtFeccDirToH281Code(u32 dwDir) { return dwDir < std::size(kH281Codes) ? kH281Codes[dwDir] : 0; }

u32 MtH281CodeToFeccDir(u32 dwCode) {
  for (u32 i = 0; i < std::size(kH281Codes); i++) {
    if (kH281Codes[i] == dwCode) return i;
  }
  return MTCFG_FECC_DIR_NONE;
}

u32 MtCodecComponentToChanType(u32 dwComponent) {
  return dwComponent < std::size(kComponentToChan) ? kComponentToChan[dwComponent]
                                                    : MTCFG_CHAN_TYPE_END;
}

u32 MtChanTypeToCodecComponent(u32 dwChanType) {
  return dwChanType < std::size(kChanToComponent) ? kChanToComponent[dwChanType]
                                                   : MTCFG_CODEC_INVALID;
}

u32 MtGetChanPortsKey(u32 dwChanType, std::string& strKey) {
  if (dwChanType < std::size(kChanPortsKeys)) strKey = kChanPortsKeys[dwChanType];
  return 0;
}

BOOL32 MtFindFarCtrlGroup(mt::TMTVidSrc2FarCtrlIdGroup* ptGroup, u32 dwVideoType, u32 dwVideoId) {
  return FindGroup(ptGroup, dwVideoType, dwVideoId);
}

u32 MtGetFarCtrlSrcId(u32 dwInnerPort, u32 dwVideoType, u32 dwVideoId) {
  mt::TMTVidSrc2FarCtrlIdGroup tGroup;
  if (!FindGroup(&tGroup, dwVideoType, dwVideoId)) return MTCFG_FARCTRL_ID_NONE;
  for (const mt::TMTVidSrc2FarCtrlId& tId : tGroup.video_list()) {
    if (static_cast<u32>(tId.inner_video_src()) == dwInnerPort) return tId.video_src_id();
  }
  return MTCFG_FARCTRL_ID_NONE;
}

u32 MtGetFarCtrlVidPort(u32 dwSrcId, u32 dwVideoType, u32 dwVideoId) {
  mt::TMTVidSrc2FarCtrlIdGroup tGroup;
  if (!FindGroup(&tGroup, dwVideoType, dwVideoId)) return 0;
  for (const mt::TMTVidSrc2FarCtrlId& tId : tGroup.video_list()) {
    if (tId.video_src_id() == dwSrcId) return static_cast<u32>(tId.inner_video_src());
  }
  return 0;
}

BOOL32 MtIsMtVerAtLeast50(const char* pchText) { return VersionAfterAtLeast50(pchText, "MT-"); }
BOOL32 MtIsMcuVerAtLeast50(const char* pchText) { return VersionAfterAtLeast50(pchText, "mcu"); }

u32 MtCfgGetSixty() { return 60; }

u16 MtGetH323CallingPortFromRange(u16 wLow, u16 wHigh) {
  // One port (or none) can't give a fresh candidate per try.
  if (wHigh <= wLow) {
    NexPrintf(1, 0, "[MtGetH323CallingPortFromRange] invalid range %u-%u\n", wLow, wHigh);
    return 0;
  }
  const u32 dwRange = static_cast<u32>(wHigh) - wLow + 1;
  u32 dwTimes = 1;
  u16 wPort = 0;
  while (true) {
    wPort = static_cast<u16>(wLow + MtGetRandom(dwRange));
    if (!mtIsTcpPortUsed(wPort) && !mtIsUdpPortUsed(static_cast<u16>(wPort - 1))) break;
    if (dwTimes >= MTCFG_CALLING_PORT_TRIES) break;
    dwTimes++;
  }
  NexPrintf(1, 0, "[MtGetH323CallingPortFromRange] times=%u, port=%u", dwTimes, wPort);
  return wPort;
}

void LoadDebugCfgFile() {
  mtcfg::RegLogModule();
  char achPath[MTCFG_PATH_MAX] = {};
  MtCfgGetFilePath(MTCFG_FILE_DEBUGCFG, achPath, sizeof(achPath), 0);
  bool bParsed = false;
  Json::Value tRoot;
  FILE* pFile = fopen(achPath, "rb");
  if (pFile == nullptr) {
    MtLogWarn(MTCFG_LOG_TAG, "the file %s dose not exist!\n", achPath);
  } else {
    // One byte more than allowed tells an over-long file from a full one.
    std::unique_ptr<char[]> pchText(new char[MTCFG_DEBUGCFG_MAX + 2]());
    const size_t dwRead = fread(pchText.get(), 1, MTCFG_DEBUGCFG_MAX + 1, pFile);
    fclose(pFile);
    if (dwRead > MTCFG_DEBUGCFG_MAX) {
      MtLogWarn(MTCFG_LOG_TAG, "the file %s contents is too large!\n", achPath);
    } else {
      Json::CharReaderBuilder tBuilder;
      tBuilder["allowComments"] = true;
      std::unique_ptr<Json::CharReader> pcReader(tBuilder.newCharReader());
      std::string strErrors;
      bParsed = pcReader->parse(pchText.get(), pchText.get() + dwRead, &tRoot, &strErrors);
      if (!bParsed) {
        MtLogWarn(MTCFG_LOG_TAG, "the file %s is not valid JSON\n", achPath);
        tRoot = Json::Value();
      }
    }
  }
  {
    TDebugCfg& tCfg = DebugCfg();
    std::lock_guard<std::mutex> g(tCfg.mu);
    tCfg.tRoot = tRoot;
    tCfg.bParsed = bParsed;
  }
  PublishCommonDebug();
}

void PublishCommonDebug() {
  u32 dwPort = MTCFG_DEF_H225_PORT;
  {
    TDebugCfg& tCfg = DebugCfg();
    std::lock_guard<std::mutex> g(tCfg.mu);
    const Json::Value& tRoot = tCfg.tRoot;
    if (tRoot.isObject() && tRoot.isMember("TCommonDebug") && tRoot["TCommonDebug"].isObject() &&
        tRoot["TCommonDebug"].isMember("wH225ListenPort")) {
      const Json::Value& tPort = tRoot["TCommonDebug"]["wH225ListenPort"];
      if (tPort.isIntegral() && tPort.asLargestInt() >= 1 && tPort.asLargestInt() <= 65535) {
        dwPort = static_cast<u32>(tPort.asLargestInt());
      } else {
        MtLogWarn(MTCFG_LOG_TAG, "[PublishCommonDebug]wH225ListenPort is not a port, %u used\n",
                  dwPort);
      }
    }
  }
  const u8 abyPort[2] = {static_cast<u8>(dwPort & 0xFFu), static_cast<u8>((dwPort >> 8) & 0xFFu)};
  SetData(MTCFG_DEBUGCFG_KEY, abyPort, sizeof(abyPort));
}

BOOL32 MtCfgDebugCfgParsed() {
  TDebugCfg& tCfg = DebugCfg();
  std::lock_guard<std::mutex> g(tCfg.mu);
  return tCfg.bParsed ? TRUE : FALSE;
}

void MtGetDefH225ListenPort(u16* pwPort) {
  if (pwPort != nullptr) *pwPort = MTCFG_DEF_H225_PORT;
}
