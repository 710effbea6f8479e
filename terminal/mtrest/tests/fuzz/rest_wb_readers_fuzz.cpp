// Replies through the web SDK's parse-body entries and their free entries.
// Input: <API id in decimal> LF [status] then the body (an id without entries
// picks one by its value); the portrait download takes its file name from the
// first 16 body bytes and writes into no folder.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "httplib/wbSdk.h"
#include "mtrest/mtrestreply.h"
#include "mtrestApiCallBack/mtrestreaders.h"
#include "mtrestinner.h"

namespace {

// Lists the ids from 1 to 99 that have a parse-body entry; their free entry may still be null,
// which the caller checks.
std::vector<int> WithEntries() {
  std::vector<int> v;
  for (int i = 1; i <= 99; i++)
    if (RestGetApiDesc(i).pfParseBody != nullptr) v.push_back(i);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* pEnd = static_cast<const uint8_t*>(memchr(data, '\n', size));
  // At most six characters are taken, so the number stays below 1000000 and cannot overflow an
  // int.
  if (pEnd == nullptr || pEnd - data > 6) return 0;
  int nPick = 0;
  // A character that is no digit counts as 0: "4x" gives 40.
  for (const uint8_t* p = data; p < pEnd; p++)
    nPick = nPick * 10 + (*p >= '0' && *p <= '9' ? *p - '0' : 0);
  size -= static_cast<size_t>(pEnd - data) + 1;
  data = pEnd + 1;
  if (size < 1) return 0;
  static const std::vector<int> kIds = WithEntries();
  // The static initialiser installs the hook once for the whole run.
  static const bool bHooked = [] {
    RestSetPostHook([](const CMtMsg& m) {
      std::vector<u8> buf(MT_MSG_MAX_LEN);
      u16 wLen = static_cast<u16>(buf.size());
      (void)m.Encode(buf.data(), wLen);
      return false;
    });
    return true;
  }();
  (void)bHooked;
  // Guards the modulo below against an empty list.
  if (kIds.empty()) return 0;
  static const int64_t kStatus[] = {200, 200, 200, 404};
  int nId = kIds[static_cast<size_t>(nPick) % kIds.size()];
  for (int i : kIds)
    if (i == nPick) nId = i;
  // The low two bits choose the status; for id 53 the other six give the record's kind. So 7 means
  // status 404 and kind 1.
  const int64_t status = kStatus[data[0] & 3];
  const std::string strBody(reinterpret_cast<const char*>(data + 1), size - 1);
  const RestApiDesc d = RestGetApiDesc(nId);

  TWbSdkRequest* ptReq = RestNewSdkRequest(mt::emMeetingAPI, 0, nullptr);
  // The 8 extra bytes keep the buffer from being empty when an id has no parameters.
  std::vector<char> rec(wbParamsSize(nId) + 8, '\0');
  RestClearApiParam(nId, rec.data());
  wbSetOption(ptReq, emWbOpt_Api, nId, static_cast<const void*>(rec.data()));
  const char* pchBody = strBody.empty() ? nullptr : strBody.data();
  if (nId == 53) {
    TRestPortraitRecord tRec{};
    tRec.m_dwKind = data[0] >> 2;
    // Copies at most 16 bytes; after a shorter body the rest of the name stays zero.
    memcpy(tRec.m_achFileName, strBody.data(), strBody.size() < 16 ? strBody.size() : 16);
    tRec.m_ptRequest = ptReq;
    d.pfParseBody(status, pchBody, strBody.size(), &tRec);
    (void)RestPortraitFilePath("/nonexistent/", tRec.m_achFileName);
    RestReleaseSdkRequest(ptReq);
    return 0;
  }
  // These two ids take a holder around the request. Their free entry gets both pointers, and
  // nothing is released here afterwards.
  if (nId == 42 || nId == 67) {
    auto* ptHolder = new TRestReplyHolder{ptReq};
    d.pfParseBody(status, pchBody, strBody.size(), ptHolder);
    d.pfFree(4, 0, ptHolder, ptReq);
    return 0;
  }
  d.pfParseBody(status, pchBody, strBody.size(), ptReq);
  if (d.pfFree != nullptr) d.pfFree(4, 0, ptReq, ptReq);
  RestReleaseSdkRequest(ptReq);
  return 0;
}
