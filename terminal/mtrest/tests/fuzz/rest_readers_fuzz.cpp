// Replies through the callbacks of every request the tables send, so each
// reader of the platform XML and the conference JSON sees outside bodies.
// Input: <request name> LF [flags][n][n bytes of request data][body] NUL [headers]
//   name   a request of the tables (or the poll); another text picks a row by
//          the sum of its bytes, an empty one the heartbeat
//   flags  bits 0-1 the status (200, 200, 401, 500), bit 2 the full form,
//          bits 3-4 the API type
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "mtrest/mtrestreply.h"
#include "mtrestinner.h"

namespace {

struct TPick {
  const char* pchMsg;
  EmRestCallback eCallback;
};

std::vector<TPick> AllRows() {
  std::vector<TPick> v;
  for (const TRestTable* t : {&RestLoginTable(), &RestRosterTable(), &RestOtherTable(),
                              &RestConferenceTable(), &RestMeetingTable()})
    for (u32 i = 0; i < t->m_dwCount; i++)
      v.push_back({t->m_ptRows[i].m_pchMsg, t->m_ptRows[i].m_eCallback});
  v.push_back({"Ev_MT_RestGetCometdMessage_Cmd", emRestCbApi});
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* pEnd = static_cast<const uint8_t*>(memchr(data, '\n', size));
  if (pEnd == nullptr) return 0;
  const std::string strName(reinterpret_cast<const char*>(data), static_cast<size_t>(pEnd - data));
  size -= static_cast<size_t>(pEnd - data) + 1;
  data = pEnd + 1;
  if (size < 2) return 0;
  static const std::vector<TPick> kRows = AllRows();
  static const bool bHooked = [] {
    // Encode what would be posted and keep it off the bus.
    RestSetPostHook([](const CMtMsg& m) {
      std::vector<u8> buf(MT_MSG_MAX_LEN);
      u16 wLen = static_cast<u16>(buf.size());
      (void)m.Encode(buf.data(), wLen);
      return false;
    });
    return true;
  }();
  (void)bHooked;
  static const int64_t kStatus[] = {200, 200, 401, 500};
  static const mt::APIType kTypes[] = {mt::emPlatformAPI, mt::emMeetingAPI, mt::emUnknownAPI,
                                       mt::emPlatformAPI};
  static const TPick kHeartbeat = {"", emRestCbApi};
  const TPick* ptRow = &kHeartbeat;
  if (!strName.empty()) {
    size_t nSum = 0;
    for (unsigned char c : strName) nSum += c;
    ptRow = &kRows[nSum % kRows.size()];
    for (const TPick& t : kRows)
      if (strName == t.pchMsg) ptRow = &t;
  }
  const TPick& tRow = *ptRow;
  const uint8_t byFlags = data[0];
  const size_t nExtra = data[1] < size - 2 ? data[1] : size - 2;
  std::string strRest(reinterpret_cast<const char*>(data + 2 + nExtra), size - 2 - nExtra);
  const size_t nCut = strRest.find('\0');
  const std::string strBody = nCut == std::string::npos ? strRest : strRest.substr(0, nCut);
  const std::string strHeaders =
      nCut == std::string::npos ? std::string() : strRest.substr(nCut + 1);

  TRestReqContext* ptCtx = new TRestReqContext;
  ptCtx->m_strEventId = tRow.pchMsg;
  ptCtx->m_eType = kTypes[(byFlags >> 3) & 3];
  if (nExtra != 0) {
    ptCtx->m_pExtraData = new char[nExtra];
    memcpy(ptCtx->m_pExtraData, data + 2, nExtra);
    ptCtx->m_dwExtraDataLen = static_cast<u32>(nExtra);
  }
  if ((byFlags & 4) != 0) {
    ptCtx->m_bFullForm = 1;
    ptCtx->m_bOwnReqPath = 1;
    ptCtx->m_wReqPathNum = 2;
    ptCtx->m_pReqPath = new std::string[2]{"7*1", "hop"};
  }
  loHttpCompletionCallback pfCb = &ApiCallBack_;
  if (tRow.eCallback == emRestCbMeeting) pfCb = &ApiCallBack_Meeting;
  if (tRow.eCallback == emRestCbVConf) pfCb = &VConfApiCallBack_;
  if (tRow.eCallback == emRestCbPush) pfCb = &PushApiCallBack_;
  pfCb(0, kStatus[byFlags & 3], strBody.empty() ? nullptr : strBody.data(), strBody.size(),
       strHeaders.empty() ? nullptr : strHeaders.data(), strHeaders.size(), ptCtx);
  return 0;
}
