// Private helpers of the service application.
#ifndef MTSERVICE_SRC_MTSRVINNER_H
#define MTSERVICE_SRC_MTSRVINNER_H

#include <string>

#include "mtmsg/mtmsg.h"
#include "mtmsg/mtmsgnames.h"
#include "nex/nextypes.h"

#define MT_SRV_RECORD_TAG "MDL_RECORD"
#define MT_SRV_MICROBLOG_TAG "MDL_MICROBLOG"
#define MT_SUBSCRIBE_CMD_NAME mtmsgname::kSubscribeCmd

// A message name fit for a log line: at most 128 characters, anything that
// is not printable ASCII shown as '?', so a name cannot forge log lines.
std::string MtSrvLogName(const std::string& strName);

// Encodes and posts to dispatch from dwSrcIID. 1 posted; 0 with *pdwErr
// (may be null) = 0xFFFFFFFF when it does not encode into 65535 bytes, else
// the platform's result.
BOOL32 MtSrvEncodeAndPost(const CMtMsg& tMsg, u32 dwSrcIID, u32* pdwErr);

// Builds the error answer to tReq (mtsrvmodule.h) into *pcOut.
void MtSrvMakeErrAnswer(const CMtMsg& tReq, const std::string& strRspName, u32 dwErrCode,
                        CMtMsg* pcOut);

// Registers the log tags of the service once.
void MtSrvRegLogTags();

#endif  // MTSERVICE_SRC_MTSRVINNER_H
