// Private pieces of the registration client.
#ifndef SIGNALLING_SRC_MTISVINNER_H
#define SIGNALLING_SRC_MTISVINNER_H

#include <functional>
#include <string>

#include "signalling/mtisv.h"

namespace Json {
class Value;
}

// The fixed seq values of the wire: they carry no identity.
#define MT_ISV_SEQ_REGIST "2454"
#define MT_ISV_SEQ_UNREG "2455"
#define MT_ISV_SEQ_OTHER "112233"

// A request or notice of the terminal: msg_type, token, seq and what fnMore
// adds, in the StyledWriter form.
std::string MtIsvJson(const char* pchType, const std::string& strToken, const char* pchSeq,
                      const std::function<void(Json::Value*)>& fnMore);
// Rows of the receive table.
size_t MtIsvInboundTypeCount();

// Encodes and posts a terminal message as EV_MT_MSG; true when both worked.
bool MtIsvPost(const CMtMsg& cMsg, u32 dwDstIid, u32 dwSrcIid);

#endif  // SIGNALLING_SRC_MTISVINNER_H
