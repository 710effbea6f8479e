// Messages as peers send them, and records as callers hand them over. The
// first two bytes pick a table, the third a direction; the rest is a message
// in the wire format (read into a record of exactly its size) or the bytes of
// a record (sent into a message). A count beyond its array, a text without
// its NUL or any access outside either object is a failure.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mtconvengine.h"
#include "mtconvert/mtapirecords.h"
#include "mtconvtestkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const u32 dwIndex = (static_cast<u32>(data[0]) | static_cast<u32>(data[1]) << 8) % MtRecordDescNum();
  const TMtRecordDesc& tDesc = *MtRecordDescAt(dwIndex);
  const bool bToMessage = (data[2] & 1) != 0;
  data += 3;
  size -= 3;
  std::unique_ptr<google::protobuf::Message> ptMsg = mtconvtest::NewMessage(tDesc);
  if (!bToMessage) {
    if (!ptMsg->ParsePartialFromArray(data, static_cast<int>(size))) return 0;
    std::vector<u8> vecRec(tDesc.dwSize);
    MtConvP2S(tDesc, ptMsg.get(), vecRec.data());
    // Only texts that came in as valid UTF-8 must leave as valid UTF-8.
    if (!mtconvtest::CheckRecord(tDesc, vecRec.data(), false).empty()) abort();
    return 0;
  }
  std::vector<u8> vecRec(tDesc.dwSize);
  for (size_t i = 0; i < vecRec.size() && size > 0; ++i) vecRec[i] = data[i % size];
  if (MtConvS2P(tDesc, vecRec.data(), ptMsg.get())) {
    std::string strWire;
    ptMsg->SerializePartialToString(&strWire);
  }
  return 0;
}
