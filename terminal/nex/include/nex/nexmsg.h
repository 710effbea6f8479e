// Platform messages: the message block, its types and events, and the post and
// send operations that move messages between apps and nodes.
//
// Results: 0 success, 1 failure, unless said otherwise. Synchronous sends add
// 3 (time-out), 4 (the reply does not fit the buffer) and 9 (an empty reply
// where a buffer of non-zero size was given).
//
// Ownership: a post copies the content into a block of the platform's memory;
// the caller keeps its own buffer. Every refusal frees the block it built.
#ifndef NEX_NEXMSG_H
#define NEX_NEXMSG_H

#include "nex/nextypes.h"

// Reserved instance ids of a destination address.
#define NEX_INS_ANYIDLE 0x0000u   // any idle instance (round robin)
#define NEX_INS_ALIAS 0xFFFBu     // look the instance up by the message's alias
#define NEX_INS_DAEMON 0xFFFCu    // the daemon instance
#define NEX_INS_ECHO 0xFFFDu      // answer that the app task is alive
#define NEX_INS_EACHACK 0xFFFEu   // every busy instance, then NEX_BROADCASTACK
#define NEX_INS_EACH 0xFFFFu      // every busy instance, no answer

#define NEX_MAX_APP 4096u
#define NEX_LOCAL_NODE 0u

// Message types.
#define NEX_MSGTYPE_POST 0u
#define NEX_MSGTYPE_SYNC 1u          // CInstance::send, answered with type 2
#define NEX_MSGTYPE_SYNCACK 2u
#define NEX_MSGTYPE_GSYNC 3u         // NexSend, answered through the global reply
#define NEX_MSGTYPE_GSYNCACK 4u      // answer to a type 3 send from another node
#define NEX_MSGTYPE_TIMEOUT 5u       // timer expiry
#define NEX_MSGTYPE_RAW 6u

// Platform events.
#define NEX_CONFIRM 255
#define NEX_POWERON 256
#define NEX_SWITCHMASTER 257
#define NEX_SWITCHSLAVE 258
#define NEX_OVERFLOW 259
#define NEX_EXCEPTION_IND 260
#define NEX_INSNOTEXIST 261
#define NEX_DISCONNECT 262
#define NEX_BROADCASTACK 263
#define NEX_NODECLOSE 264
#define NEX_NETBRAECHO 265
#define NEX_NETBRAECHOACK 272
#define NEX_QUIT 288
#define NEX_NETSTATEST 289
#define NEX_NETSTATESTACK 290
#define NEX_APPCONN_ACK 291
#define NEX_SYNCACK_EVENT 60001      // every reply of a synchronous send
#define NEX_SEND_TIMER 10000         // time-out timer of CInstance::send

#define NEX_MSGHEAD_LEN 64u
#define NEX_MAX_MSG_LEN 65535u

// The 64-byte header at the start of every message block; the content and the
// alias follow it in the same block. For type 6 (raw) srcnode holds the content
// length and dstnode the node the frame came from or goes to.
//
// `reserved` carries the send tag of a synchronous send and of its reply: the
// sender stamps a non-zero tag into the type 1/3 message, the app task copies it
// into the type 2/4 reply, and the waiting send accepts only a reply with its
// own tag from the node it sent to. The node layer carries it unchanged in
// wire bytes 32-33.
class CMessage {
 public:
  u32 srcnode;
  u32 dstnode;
  u32 dstid;
  u32 srcid;
  u16 type;
  u16 event;
  u16 length;
  u16 pad0;
  u8* content;   // null when length is 0
  u8* output;    // reply attached by CInstance::SetSyncAck (own block), or null
  u16 outlen;
  u16 reserved;  // send tag (see above)
  u32 pad1;
  u8* dstalias;  // null when there is no alias
  u8 dstaliaslen;
  u8 pad2[7];
};
static_assert(sizeof(CMessage) == NEX_MSGHEAD_LEN, "the message header is 64 bytes");

// Process-wide trace flags of posts and sends made outside an instance
// (bit 1 = messages). Any task.
void NexGlobalTrcFlagSet(u16 fileFlags, u16 scrnFlags);
void NexGlobalTrcFlagGet(u16* fileFlags, u16* scrnFlags);

// Posts to dstid on dstnode. Any task. The time-out is accepted and not used.
u32 NexPost(u32 dstid, u16 event, const void* content = nullptr, u16 length = 0,
            u32 dstnode = 0, u32 srcid = MAKEIID(0, NEX_INS_ALIAS), u32 srcnode = 0,
            u32 timeoutMs = 2000);
// Posts by alias to instance NEX_INS_ALIAS of dstApp; a null alias or length 0 fails.
u32 NexPostByAlias(const void* alias, u8 aliasLen, u16 dstApp, u16 event,
                   const void* content, u16 length, u32 dstnode, u32 srcid, u32 srcnode,
                   u32 timeoutMs = 2000);
// The common builder and router of every post. queueCheck off lets the message
// in even when the destination's queue limit is reached (the mailbox write
// still never blocks).
u32 NexPostMsg(u32 dstid, u16 event, const void* content, u16 length, u32 dstnode,
               u32 srcid, u32 srcnode, BOOL32 queueCheck, u16 type);
u32 NexPostMsgByAlias(const void* alias, u8 aliasLen, u32 dstid, u16 event,
                      const void* content, u16 length, u32 dstnode, u32 srcid, u32 srcnode,
                      BOOL32 queueCheck, u16 type);
// Raw data (type 6) to a node, or with node 0 to the raw app of this process.
u32 NexPostRaw(u32 node, const void* content, u32 length);

// Global synchronous send from outside any instance. Serialised with the
// platform start and stop; a send from an app's own task to that same app on
// node 0 is refused (1) because nobody could answer it. timeoutMs 0 gives up
// at once when no reply is there. Results: 0, 1, 3, 4, 9 (see top).
u32 NexSend(u32 dstid, u16 event, const void* content, u16 length, u32 dstnode,
            u32 srcid, u32 srcnode, void* ackBuf, u16 ackBufLen, u16* ackLen, u16 timeoutMs);
u32 NexSendByAlias(const void* alias, u8 aliasLen, u16 dstApp, u16 event, const void* content,
                   u16 length, u32 dstnode, u32 srcid, u32 srcnode, void* ackBuf, u16 ackBufLen,
                   u16* ackLen, u16 timeoutMs);

// Answer to a global synchronous send that arrived from another node (type 4).
// Called by the node receive with the whole received message (srcnode = the
// node it came from, reserved = the tag); the reply is taken only when a send
// waits for exactly that node and tag, otherwise it is dropped and counted.
// The caller keeps and frees the message. Returns 1 when taken.
BOOL32 NexGlobalReplyRecv(const CMessage* msg);
// Older form without node and tag: taken only while a send waits on a remote
// node. Prefer NexGlobalReplyRecv.
BOOL32 NexGlobalReplyFill(const void* data, u16 len);

// Writes a readable dump of the message; returns the characters written
// (0 for len <= 0, len >= 6001 or a null message). Any task.
int MsgDump2Buf(char* buf, int len, const CMessage* msg);

// Counters of refused posts (shown by NexAppShow).
u32 NexGloFailPostNodeGet();
u32 NexGloFailPostAppGet();
void NexGloFailPostAppInc();   // the node receive adds bytes for vanished nodes
// Replies of synchronous sends that nobody waited for (late or foreign).
u32 NexLateReplyDropGet();
// Messages an app task dropped as bad input (unknown alias, instance id out
// of range, a length that does not match the content pointer).
u32 NexBadMsgDropGet();
// Highest number of messages seen waiting in one app, and the most ticks one
// message took to handle, process-wide (shown by NexNodeShow).
u32 NexMaxMsgWaitingGet();
u32 NexMaxInstTicksGet();

#endif  // NEX_NEXMSG_H
