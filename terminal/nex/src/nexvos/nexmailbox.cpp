// Mailboxes: pipes of fixed-size records. The write end is non-blocking so
// that no sender (the timer task among them) ever waits on a full reader.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "nex/nexvos.h"
#include "nexvos/nexvos_internal.h"

BOOL32 NexCreateMailboxEx(const char* szName, u32 dwMaxMsgs, u32 dwMsgSize, MAILBOXID* pRead,
                          MAILBOXID* pWrite, s32* pnExtra) {
  (void)szName;
  if (pRead == nullptr || pWrite == nullptr) return FALSE;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    *pRead = -1;
    *pWrite = -1;
    NexVosPrint(1, 1, "[NexCreateMailboxEx][ERROR]pipe fail(%d)\n", errno);
    return FALSE;
  }
  int flags = fcntl(fds[1], F_GETFL);
  if (flags < 0 || fcntl(fds[1], F_SETFL, flags | O_NONBLOCK) != 0) {
    close(fds[0]);
    close(fds[1]);
    *pRead = -1;
    *pWrite = -1;
    NexVosPrint(1, 1, "[NexCreateMailboxEx][ERROR]pipe fail(%d)\n", errno);
    return FALSE;
  }
  *pRead = fds[0];
  *pWrite = fds[1];
  if (pnExtra != nullptr) *pnExtra = 0;

  u32 product = dwMaxMsgs * dwMsgSize;
  int estimate = static_cast<int>(static_cast<double>(product) * 1.1);
  if (estimate > 65536) {
    NexVosPrint(1, 1, "[NexCreateMailboxEx][WARNING]pipe size to large, %u * %u = %d\n", dwMaxMsgs,
              dwMsgSize, estimate);
  }
  // Make room for the whole queue where the system allows; otherwise a full
  // pipe simply fails the write.
  int current = fcntl(fds[1], F_GETPIPE_SZ);
  if (current > 0 && estimate > current) fcntl(fds[1], F_SETPIPE_SZ, estimate);
  return TRUE;
}

BOOL32 NexCreateMailbox(const char* szName, u32 dwMaxMsgs, u32 dwMsgSize, MAILBOXID* pRead,
                        MAILBOXID* pWrite) {
  return NexCreateMailboxEx(szName, dwMaxMsgs, dwMsgSize, pRead, pWrite, nullptr);
}

void NexCloseMailbox(MAILBOXID hRead, MAILBOXID hWrite) {
  if (hRead >= 0) close(hRead);
  if (hWrite >= 0) close(hWrite);
}

BOOL32 NexSndMsg(MAILBOXID hWrite, const void* pData, u32 dwLen) {
  if (hWrite == 0 || pData == nullptr) return FALSE;
  for (;;) {
    ssize_t n = write(hWrite, pData, dwLen);
    if (n == static_cast<ssize_t>(dwLen)) return TRUE;
    if (n < 0 && errno == EINTR) continue;
    return FALSE;  // full (EAGAIN), closed or partial
  }
}

BOOL32 NexRcvMsg(MAILBOXID hRead, u32 dwTimeout, void* pBuf, u32 dwBufSize, u32* pdwLen) {
  (void)dwTimeout;
  if (pdwLen != nullptr) *pdwLen = 0;
  if (pBuf == nullptr) return FALSE;
  for (;;) {
    ssize_t n = read(hRead, pBuf, dwBufSize);
    if (n > 0) {
      if (pdwLen != nullptr) *pdwLen = static_cast<u32>(n);
      return TRUE;
    }
    if (n < 0 && errno == EINTR) continue;
    return FALSE;  // error or every writer gone
  }
}

void NexMailShow() {}
