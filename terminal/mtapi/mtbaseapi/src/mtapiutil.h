// Private helpers of the base module: payload access by full type name and
// the constructors the factory table points at.
#ifndef MTBASEAPI_SRC_MTAPIUTIL_H
#define MTBASEAPI_SRC_MTAPIUTIL_H

#include <google/protobuf/descriptor.h>
#include <cstring>
#include <string>
#include <google/protobuf/message.h>

#include "mtbaseapi/mtbaseapiif.h"

// Payload i when it is of type T by its full name, else null: a payload of
// another type counts as missing.
template <class T>
const T* MtApiBody(const CMtMsg* pcMsg, u32 dwIndex) {
  if (pcMsg == nullptr) return nullptr;
  const google::protobuf::Message* pcBody = pcMsg->GetBody(dwIndex);
  if (pcBody == nullptr || pcBody->GetDescriptor()->full_name() != T::descriptor()->full_name())
    return nullptr;
  return dynamic_cast<const T*>(pcBody);
}

// Copies at most dwSize - 1 bytes of the text and a NUL into a zeroed cell.
inline void MtApiCopyText(char* pchDst, size_t dwSize, const std::string& strText) {
  if (dwSize == 0) return;
  const size_t dwLen = strText.size() < dwSize - 1 ? strText.size() : dwSize - 1;
  memcpy(pchDst, strText.data(), dwLen);
  pchDst[dwLen] = '\0';
}

// Constructors of the classes the factory builds (mode pointer as given).
IMtApiIF* MtNewBaseApi(const u32* pdwMode);
IMtApiIF* MtNewBaseFSet(const u32* pdwMode);
IMtApiIF* MtNewEntity(const u32* pdwMode);
IMtApiIF* MtNewServiceCtrl(const u32* pdwMode);
IMtApiIF* MtNewServerLogin(const u32* pdwMode);
IMtApiIF* MtNewLocDataShare(const u32* pdwMode);
IMtApiIF* MtNewRmtDataShare(const u32* pdwMode);
IMtApiIF* MtNewUser(const u32* pdwMode);
IMtApiIF* MtNewCommon(const u32* pdwMode);
IMtApiIF* MtNewNetwork(const u32* pdwMode);
IMtApiIF* MtNewAgent(const u32* pdwMode);

// The 228 names that a session's function set subscribes, in order.
#define MT_API_SUBS_NUM 228
extern const char* const g_apchMtBaseSubsNames[MT_API_SUBS_NUM];

#endif  // MTBASEAPI_SRC_MTAPIUTIL_H
