// TMessage envelopes as they arrive from a node or a mailbox: decode, and when
// that succeeds, encode again and decode the result.
#include <cstdint>
#include <string>

#include "mtmsg/mtmsg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool inited = InitMtMsgLib();
  (void)inited;
  if (size > MT_MSG_MAX_LEN) return 0;
  CMtMsg msg;
  if (!msg.Decode(data, static_cast<u16>(size))) return 0;
  std::string again;
  msg.EncodeToString(again);
  if (again.size() <= MT_MSG_MAX_LEN) {
    CMtMsg back;
    back.Decode(again.data(), static_cast<u16>(again.size()));
  }
  return 0;
}
