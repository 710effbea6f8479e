// Class and interface ids of the base module: 16 bytes compared whole, no
// order. One table holds every class of the module with the interface the
// factory asks it for; the generic id is accepted by every API object.
#ifndef MTBASEAPI_MTAPIIDS_H
#define MTBASEAPI_MTAPIIDS_H

#include <cstddef>

#include "nex/nextypes.h"

struct TMtApiGuid {
  u8 abyData[16];
  bool operator==(const TMtApiGuid& o) const {
    for (int i = 0; i < 16; i++)
      if (abyData[i] != o.abyData[i]) return false;
    return true;
  }
  bool operator!=(const TMtApiGuid& o) const { return !(*this == o); }
};

namespace mtapiid {
constexpr u8 HexNibble(char c) {
  return static_cast<u8>(c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 0xFF);
}
// 32 lower-case hexadecimal digits, the bytes in storage order.
constexpr TMtApiGuid FromHex(const char (&hex)[33]) {
  TMtApiGuid g{};
  for (int i = 0; i < 16; i++)
    g.abyData[i] = static_cast<u8>((HexNibble(hex[2 * i]) << 4) | HexNibble(hex[2 * i + 1]));
  return g;
}
}  // namespace mtapiid

// Rows of the id table, in the factory's order.
enum EmMtBaseClass {
  emMtCls_BaseApi = 0,
  emMtCls_BaseFSet,
  emMtCls_User,
  emMtCls_Entity,
  emMtCls_LocDataShare,
  emMtCls_RmtDataShare,
  emMtCls_ServiceCtrl,
  emMtCls_ServerLogin,
  emMtCls_Common,
  emMtCls_Network,
  emMtCls_Agent,
  emMtCls_Num
};

struct TMtClassIdRow {
  const char* pchClass;
  TMtApiGuid tClsId;
  const char* pchInterface;
  TMtApiGuid tIID;
};

// The rows, indexed by EmMtBaseClass.
extern const TMtClassIdRow g_atMtBaseClassIds[emMtCls_Num];

constexpr TMtApiGuid MT_IID_GENERIC = mtapiid::FromHex("985817284744534482591e22ef9e8832");

inline const TMtApiGuid& MtClsId(EmMtBaseClass em) { return g_atMtBaseClassIds[em].tClsId; }
inline const TMtApiGuid& MtIID(EmMtBaseClass em) { return g_atMtBaseClassIds[em].tIID; }

// The two classes of the base function set's table that the base factory
// does not create.
constexpr TMtApiGuid MT_CLSID_FOREIGN9 = mtapiid::FromHex("6eb97a176c8d8f45827acc249a601841");
constexpr TMtApiGuid MT_IID_FOREIGN9 = mtapiid::FromHex("31d9bfbd3780a046b73d81dd9cfbcb6c");
constexpr TMtApiGuid MT_CLSID_DETECT = mtapiid::FromHex("2f7c68f6fe6a2b46a8c8a9e8a0c5935d");
constexpr TMtApiGuid MT_IID_DETECT = mtapiid::FromHex("3547d48880d5fd42bf627324a2d8544d");

#endif  // MTBASEAPI_MTAPIIDS_H
