// Serial ports 0..9 with read time-outs. The table is not locked: a port is
// opened, used and closed by one task.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "nex/nexclock.h"
#include "nex/nexvos.h"
#include "nexvos/nexvos_internal.h"

namespace {

struct TSerialPort {
  int nFd;  // 0 = closed
  TNexCommTimeouts tTimeouts;
};
TSerialPort g_atPorts[NEX_SERIAL_PORT_NUM];

TSerialPort* FindPort(int fd) {
  if (fd == 0) return nullptr;
  for (auto& port : g_atPorts) {
    if (port.nFd == fd) return &port;
  }
  return nullptr;
}

struct TBaud {
  u32 dwRate;
  speed_t tSpeed;
};
constexpr TBaud kBauds[] = {
    {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

}  // namespace

BOOL32 NexSerialAttach(u8 byPort, int nFd) {
  if (byPort >= NEX_SERIAL_PORT_NUM || nFd <= 0 || g_atPorts[byPort].nFd != 0) return FALSE;
  g_atPorts[byPort].nFd = nFd;
  memset(&g_atPorts[byPort].tTimeouts, 0, sizeof(TNexCommTimeouts));
  return TRUE;
}

int NexSerialOpen(u8 byPort) {
  if (byPort >= NEX_SERIAL_PORT_NUM) return 0;
  if (g_atPorts[byPort].nFd != 0) return g_atPorts[byPort].nFd;
  char name[32];
  snprintf(name, sizeof(name), "/dev/ttyS%d", byPort);
  int fd = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd > 0) {
    g_atPorts[byPort].nFd = fd;
    memset(&g_atPorts[byPort].tTimeouts, 0, sizeof(TNexCommTimeouts));
    return fd;
  }
  if (fd == 0) close(fd);
  NexStdoutPrintf("open file %s error\r\n", name);
  return 0;
}

BOOL32 NexSerialClose(int nFd) {
  TSerialPort* port = FindPort(nFd);
  if (port == nullptr) return FALSE;
  port->nFd = 0;
  memset(&port->tTimeouts, 0, sizeof(TNexCommTimeouts));
  return close(nFd) == 0;
}

BOOL32 NexSerialRead(int nFd, u8* pbyBuf, u32 dwLen, u32* pdwRead) {
  if (pbyBuf == nullptr || dwLen == 0) return FALSE;
  TSerialPort* port = FindPort(nFd);
  if (port == nullptr) return FALSE;
  const TNexCommTimeouts& to = port->tTimeouts;
  const u64 total =
      static_cast<u64>(to.dwReadTotalTimeoutMultiplier) * dwLen + to.dwReadTotalTimeoutConstant;
  const bool noLimit = to.dwReadIntervalTimeout == 0 && total == 0;
  const bool totalOnly = to.dwReadIntervalTimeout == 0 && total != 0;
  u64 waitMs = to.dwReadIntervalTimeout != 0 ? to.dwReadIntervalTimeout : total;
  const u64 start = nex::MonotonicMs();
  u32 count = 0;
  while (count < dwLen) {
    pollfd pfd{nFd, POLLIN, 0};
    int timeout = noLimit ? -1 : static_cast<int>(waitMs > 0x7FFFFFFF ? 0x7FFFFFFF : waitMs);
    int rc = poll(&pfd, 1, timeout);
    if (rc < 0) {
      if (errno == EINTR) continue;
      return FALSE;
    }
    if (rc == 0) break;
    u8 byte = 0;
    ssize_t n = read(nFd, &byte, 1);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return FALSE;
    }
    if (n == 0) break;
    pbyBuf[count++] = byte;
    u64 elapsed = nex::MonotonicMs() - start;
    if (total != 0 && elapsed >= total) break;
    if (totalOnly) waitMs = total - elapsed;
  }
  if (pdwRead != nullptr) *pdwRead = count;
  return TRUE;
}

BOOL32 NexSerialWrite(int nFd, const u8* pbyData, u32 dwLen, u32* pdwWritten) {
  if (pdwWritten == nullptr) return FALSE;
  *pdwWritten = 0;
  ssize_t n = write(nFd, pbyData, dwLen);
  if (n < 0) return FALSE;
  *pdwWritten = static_cast<u32>(n);
  return TRUE;
}

BOOL32 NexGetCommTimeouts(int nFd, TNexCommTimeouts* ptTimeouts) {
  if (nFd == 0 || ptTimeouts == nullptr) return FALSE;
  TSerialPort* port = FindPort(nFd);
  if (port == nullptr) return FALSE;
  *ptTimeouts = port->tTimeouts;
  return TRUE;
}

BOOL32 NexSetCommTimeouts(int nFd, const TNexCommTimeouts* ptTimeouts) {
  if (nFd == 0 || ptTimeouts == nullptr) return FALSE;
  TSerialPort* port = FindPort(nFd);
  if (port == nullptr) return FALSE;
  port->tTimeouts = *ptTimeouts;
  return TRUE;
}

BOOL32 NexSetCommState(int nFd, const TNexDcb* ptDcb) {
  if (nFd == 0 || ptDcb == nullptr) return FALSE;
  tcflush(nFd, TCIOFLUSH);
  termios tio{};
  if (tcgetattr(nFd, &tio) != 0) return FALSE;
  const TBaud* baud = nullptr;
  for (const TBaud& b : kBauds) {
    if (b.dwRate == ptDcb->dwBaudRate) baud = &b;
  }
  if (baud == nullptr) return FALSE;
  cfsetispeed(&tio, baud->tSpeed);
  cfsetospeed(&tio, baud->tSpeed);
  static const tcflag_t kSizes[4] = {CS5, CS6, CS7, CS8};
  if (ptDcb->byByteSize < 5 || ptDcb->byByteSize > 8) return FALSE;
  tio.c_cflag = (tio.c_cflag & ~CSIZE) | kSizes[ptDcb->byByteSize - 5];
  switch (ptDcb->byParity) {
    case NEX_PARITY_NONE:
      tio.c_cflag &= ~(PARENB | CMSPAR);
      tio.c_iflag &= ~INPCK;
      break;
    case NEX_PARITY_ODD:
      tio.c_cflag = (tio.c_cflag & ~CMSPAR) | PARENB | PARODD;
      tio.c_iflag |= INPCK;
      break;
    case NEX_PARITY_EVEN:
      tio.c_cflag = (tio.c_cflag & ~(PARODD | CMSPAR)) | PARENB;
      tio.c_iflag |= INPCK;
      break;
    case NEX_PARITY_MARK:
      tio.c_cflag |= PARENB | PARODD | CMSPAR;
      tio.c_iflag |= INPCK;
      break;
    case NEX_PARITY_SPACE:
      tio.c_cflag = (tio.c_cflag & ~PARODD) | PARENB | CMSPAR;
      tio.c_iflag |= INPCK;
      break;
    default:
      NexVosPrint(1, 1, "[NexSetCommState][error]unknown parity %hhu from [%hhu, %hhu]\n",
                ptDcb->byParity, static_cast<unsigned char>(NEX_PARITY_NONE),
                static_cast<unsigned char>(NEX_PARITY_SPACE));
      return FALSE;
  }
  if (ptDcb->byStopBits == 2) {
    tio.c_cflag |= CSTOPB;
  } else if (ptDcb->byStopBits == 1) {
    tio.c_cflag &= ~CSTOPB;
  } else {
    return FALSE;
  }
  return tcsetattr(nFd, TCSANOW, &tio) == 0;
}

BOOL32 NexGetCommState(int nFd, TNexDcb* ptDcb) { return nFd != 0 && ptDcb != nullptr; }
BOOL32 NexPurgeComm(int nFd, u32 dwFlags) { return nFd != 0 && dwFlags != 0; }
BOOL32 NexEscapeCommFunction(int nFd, u32 dwFunc) { return nFd != 0 && dwFunc != 0; }
BOOL32 NexClearCommError(int nFd, u32* pdwErrors) { return nFd != 0 && pdwErrors != nullptr; }
