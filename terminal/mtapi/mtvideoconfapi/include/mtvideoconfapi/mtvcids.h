// Class and interface ids of the video-conference module: one row per class
// in the factory's order of comparison, written as the usual GUID text and
// stored in the usual memory layout (the first three groups little-endian,
// then the eight bytes in order), compared on all 16 bytes.
#ifndef MTVIDEOCONFAPI_MTVCIDS_H
#define MTVIDEOCONFAPI_MTVCIDS_H

#include "mtbaseapi/mtapiids.h"

namespace mtvcid {
constexpr u8 Hex2(const char* p) { return static_cast<u8>((mtapiid::HexNibble(p[0]) << 4) | mtapiid::HexNibble(p[1])); }
// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", lower case.
constexpr TMtApiGuid FromText(const char (&t)[37]) {
  TMtApiGuid g{};
  const int kFirst[8] = {6, 4, 2, 0, 11, 9, 16, 14};  // groups 1 to 3, bytes reversed
  for (int i = 0; i < 8; i++) g.abyData[i] = Hex2(t + kFirst[i]);
  const int kRest[8] = {19, 21, 24, 26, 28, 30, 32, 34};
  for (int i = 0; i < 8; i++) g.abyData[8 + i] = Hex2(t + kRest[i]);
  return g;
}
}  // namespace mtvcid

enum EmMtVcClass {
  emMtVcCls_Api = 0,
  emMtVcCls_FSet,
  emMtVcCls_Camera,
  emMtVcCls_Monitor,
  emMtVcCls_Audio,
  emMtVcCls_Conf,
  emMtVcCls_RemoteCtrl,
  emMtVcCls_Vod,
  emMtVcCls_MC,
  emMtVcCls_SnapShot,
  emMtVcCls_Num
};

struct TMtVcClassIdRow {
  const char* pchClass;
  const char* pchClsId;  // the text form of the two ids
  const char* pchIID;
  TMtApiGuid tClsId;
  TMtApiGuid tIID;
};

// The rows, indexed by EmMtVcClass.
extern const TMtVcClassIdRow g_atMtVcClassIds[emMtVcCls_Num];

inline const TMtApiGuid& MtVcClsId(EmMtVcClass em) { return g_atMtVcClassIds[em].tClsId; }
inline const TMtApiGuid& MtVcIID(EmMtVcClass em) { return g_atMtVcClassIds[em].tIID; }

#endif  // MTVIDEOCONFAPI_MTVCIDS_H
