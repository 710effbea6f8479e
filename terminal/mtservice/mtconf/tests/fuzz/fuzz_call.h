// Shared by the conference module's fuzz targets: the call object on a
// platform without bus or data share (posts go nowhere, reads fail), and the
// bodies the input carries.
#ifndef MTCONF_TESTS_FUZZ_FUZZ_CALL_H
#define MTCONF_TESTS_FUZZ_FUZZ_CALL_H

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "mtcall.h"
#include "mtdss/mtdss.h"
#include "mtmsg/mtmsg.h"
#include "nex/nex.h"

namespace mtconffuzz {

// The process's call object, made on the first call; mapChanNum seeds the
// channel counts before it exists (later arguments are not looked at).
inline CMtCall* FuzzCall(const std::map<u32, u32>& mapChanNum = {}) {
  static CMtCall* s_pcCall = [&] {
    TNexInitParam p;
    NexInitParamSetDefault(&p);
    NexInitEx(&p);
    InitMtMsgLib();
    MtDssSetDisabled(1);
    if (!mapChanNum.empty()) CMtCall::SeedChanNumForTest(mapChanNum);
    CMtCall* pc = CMtCall::GetInstance(nullptr);
    pc->InitCall();
    return pc;
  }();
  return s_pcCall;
}

// After byte 0, records of a type byte, a length byte and that many bytes
// (cut at the end of the input), at most dwMax of them: each is parsed into
// the message newBody makes for its type and added to pMsg. The returned
// bodies must outlive every use of pMsg.
template <typename NewBodyFn>
std::vector<std::unique_ptr<google::protobuf::Message>> ReadBodies(const uint8_t* data, size_t size,
                                                                   size_t dwMax, NewBodyFn newBody,
                                                                   CMtMsg* pMsg) {
  std::vector<std::unique_ptr<google::protobuf::Message>> vecBodies;
  size_t i = 1;
  while (i + 2 <= size && vecBodies.size() < dwMax) {
    std::unique_ptr<google::protobuf::Message> pBody = newBody(data[i]);
    const size_t n = std::min<size_t>(data[i + 1], size - i - 2);
    pBody->ParseFromArray(data + i + 2, static_cast<int>(n));
    pMsg->AddBody(pBody.get());
    vecBodies.push_back(std::move(pBody));
    i += 2 + n;
  }
  return vecBodies;
}

}  // namespace mtconffuzz

#endif  // MTCONF_TESTS_FUZZ_FUZZ_CALL_H
