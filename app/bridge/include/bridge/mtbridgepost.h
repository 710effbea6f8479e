// The bridge notification: named by the decimal event id, no object, user
// information of by-value copies of the event's values (foundation/value.h),
// posted on the default notification centre from the bridge queue.
//
// The bridge queue is one serial queue: notifications reach observers in the
// order the terminal raised their events, on a worker thread, never on the
// caller's stack (the terminal API's task holds its lock while it calls us).
//
// Thread safety: every function may be called from any thread.
#ifndef BRIDGE_MTBRIDGEPOST_H
#define BRIDGE_MTBRIDGEPOST_H

#include <memory>
#include <string>

#include "bridge/mtapimsghandler.h"
#include "foundation/queue.h"
#include "foundation/value.h"
#include "nex/nextypes.h"

#define MT_BRIDGE_QUEUE_LABEL "com.veltrix.mtc.SerialQueue"
#define MT_BRIDGE_PACKED_DATA_LEN 24576u
#define MT_BRIDGE_PACKED_POS_OFFSET 24578u

// The packed observer buffer: the data area, the total length of the packed
// values, then the read position.
struct TMtBrPackedBuf {
  u8 abyData[MT_BRIDGE_PACKED_DATA_LEN];
  u16 wLen;
  u16 wPos;
};

// A record type as the bridge boxes it: the key, the type encoding built
// from the record's field table, its size.
struct TMtBrRecType {
  std::string strKey;
  std::string strEncoding;
  u32 dwSize;
};

// By key ("TMtApsLoginErrcode_Api"); null when no record has that key.
const TMtBrRecType* MtBrFindRecType(const char* pchKey);

// The serial queue every notification goes out on.
std::shared_ptr<foundation::Queue> MtBrQueue();

// Posts the notification of event dwEventId with userInfo (null: none).
void MtBrPost(u32 dwEventId, std::shared_ptr<const foundation::UserInfo> ptInfo);

// Turns one event into its notification as the row says; 1.
u32 MtBrPostRow(const TMtBrEventRow& tRow, const void* pData1, const void* pData2);

// The user information the row makes of the event, without posting; null
// for silent and bare rows. Used by MtBrPostRow, tests and the benchmark.
std::shared_ptr<const foundation::UserInfo> MtBrBuildInfo(const TMtBrEventRow& tRow,
                                                          const void* pData1,
                                                          const void* pData2);

// The content record of a meeting notification by its message type (102 to
// 119); null for any other type.
const char* MtBrNotifyContentType(u32 dwMessageType);

// Lines of the bridge for the platform console (NexPrintf, screen only).
// Tests may catch them instead: a hook gets every line and stops them.
typedef void (*MtBrConsoleHook)(const char* pchLine);
void MtBrSetConsoleHook(MtBrConsoleHook pfHook);
void MtBrConsole(const char* pchFormat, ...) __attribute__((format(printf, 1, 2)));

#endif  // BRIDGE_MTBRIDGEPOST_H
