// Replies of the platform as the completion callbacks read them: the first
// byte picks the callback, the request and the status; the rest is split at
// the first NUL into the header block and the body.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "mtrest/mtrestreply.h"
#include "mtrestinner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* const kNames[] = {"Ev_MT_RestGetPlatformAccountToken_Req",
                                       "Ev_MT_RestPlatformAPILogin_Req", "", "Ev_MT_RestGetGroup_Req"};
  static const int64_t kStatus[] = {200, 401, 500, 0};
  const uint8_t byPick = data[0];
  std::string strRest(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t nCut = strRest.find('\0');
  std::string strHeaders = nCut == std::string::npos ? std::string() : strRest.substr(0, nCut);
  std::string strBody = nCut == std::string::npos ? strRest : strRest.substr(nCut + 1);

  TRestReqContext* ptCtx = new TRestReqContext;
  // The top bit: the account information instead (the meeting callback reads it).
  ptCtx->m_strEventId =
      (byPick & 0x80) != 0 ? "Ev_MT_RestGetAccountInfo_Req" : kNames[(byPick >> 2) & 3];
  ptCtx->m_eType = (byPick & 0x40) != 0 ? mt::emUnknownAPI : mt::emPlatformAPI;
  ptCtx->m_pExtraData = new char[16]();
  const int64_t status = kStatus[(byPick >> 4) & 3];
  loHttpCompletionCallback pfCb = (byPick & 1) != 0 ? &ApiCallBack_Meeting : &ApiCallBack_;
  if ((byPick & 2) != 0) pfCb = &PushApiCallBack_;
  pfCb(0, status, strBody.c_str(), strBody.size(), strHeaders.c_str(), strHeaders.size(), ptCtx);
  return 0;
}
