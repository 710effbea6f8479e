// The flat event record of the file writer and of the remote receiver.
#include <arpa/inet.h>

#include <cstring>

#include <log4cplus/helpers/socketbuffer.h>
#include <log4cplus/helpers/timehelper.h>

#include "logstack/logappender.h"

namespace {

constexpr u32 kIntLen = 4;
// Five text length prefixes (logger, context, message, thread, file) plus four plain integers
// (level, seconds, microseconds, line): 9 * 4 = 36 bytes of every record are not text.
constexpr u32 kFieldCount = 9;
// Caps of the fields other than the message; the message gets what is left,
// so that no field is ever left out of a record.
constexpr size_t kLoggerCap = 256;
constexpr size_t kContextCap = 1024;
constexpr size_t kThreadCap = 256;
constexpr size_t kFileCap = 256;

// Counts bytes, not characters, so a cut can fall inside a multi-byte character.
std::string Cut(const std::string& s, size_t cap) { return s.size() <= cap ? s : s.substr(0, cap); }

class CRecordReader {
 public:
  CRecordReader(const u8* p, u32 len) : m_p(p), m_len(len) {}
  bool Int(u32* out) {
    // m_pos never passes m_len, so the unsigned difference cannot wrap; adding to m_pos instead
    // could.
    if (m_len - m_pos < kIntLen) return false;
    u32 v;
    memcpy(&v, m_p + m_pos, kIntLen);
    *out = ntohl(v);
    m_pos += kIntLen;
    return true;
  }
  bool Text(std::string* out) {
    u32 n = 0;
    // The length comes from the record itself, so it is checked against the bytes left before
    // anything is copied.
    if (!Int(&n) || n > m_len - m_pos) return false;
    out->assign(reinterpret_cast<const char*>(m_p + m_pos), n);
    m_pos += n;
    return true;
  }
  bool AtEnd() const { return m_pos == m_len; }

 private:
  const u8* m_p;
  u32 m_len;
  u32 m_pos = 0;
};

}  // namespace

u32 LogStackEncodeRecord(const log4cplus::spi::InternalLoggingEvent& tEvent,
                         const std::string& strContext, char* pchBuf) {
  const std::string strLogger = Cut(tEvent.getLoggerName(), kLoggerCap);
  const std::string strCtx = Cut(strContext, kContextCap);
  const std::string strThread = Cut(tEvent.getThread(), kThreadCap);
  const std::string strFile = Cut(tEvent.getFile(), kFileCap);
  const size_t fixed = kFieldCount * kIntLen + strLogger.size() + strCtx.size() +
                       strThread.size() + strFile.size();
  // At their caps the other fields take 36 + 256 + 1024 + 256 + 256 = 1828 bytes.
  // LOGSTACK_RECORD_MAX has to stay above that, or this unsigned subtraction wraps and the message
  // is no longer cut.
  const std::string strMessage = Cut(tEvent.getMessage(), LOGSTACK_RECORD_MAX - fixed);

  const log4cplus::helpers::Time& t = tEvent.getTimestamp();
  log4cplus::helpers::SocketBuffer cBuf(LOGSTACK_RECORD_MAX);
  cBuf.appendString(strLogger);
  cBuf.appendInt(static_cast<unsigned int>(tEvent.getLogLevel()));
  cBuf.appendString(strCtx);
  cBuf.appendString(strMessage);
  cBuf.appendString(strThread);
  cBuf.appendInt(static_cast<unsigned int>(log4cplus::helpers::to_time_t(t)));
  cBuf.appendInt(static_cast<unsigned int>(log4cplus::helpers::microseconds_part(t)));
  cBuf.appendString(strFile);
  cBuf.appendInt(static_cast<unsigned int>(tEvent.getLine()));
  const u32 dwLen = static_cast<u32>(cBuf.getSize());
  // No length is passed in: the caller's buffer must hold LOGSTACK_RECORD_MAX bytes.
  memcpy(pchBuf, cBuf.getBuffer(), dwLen);
  return dwLen;
}

// Fields are read in exactly the order LogStackEncodeRecord appends them, so both change together.
// Leftover bytes refuse the record too, and *ptRecord is written only on success.
BOOL32 LogStackDecodeRecord(const u8* pbyBuf, u32 dwLen, TLogEventRecord* ptRecord) {
  if (pbyBuf == nullptr || ptRecord == nullptr || dwLen > LOGSTACK_RECORD_MAX) return FALSE;
  CRecordReader r(pbyBuf, dwLen);
  TLogEventRecord t;
  u32 dwLine = 0;
  if (!r.Text(&t.strLogger) || !r.Int(&t.dwLevel) || !r.Text(&t.strContext) ||
      !r.Text(&t.strMessage) || !r.Text(&t.strThread) || !r.Int(&t.dwSeconds) ||
      !r.Int(&t.dwMicros) || !r.Text(&t.strFile) || !r.Int(&dwLine) || !r.AtEnd() ||
      t.dwMicros >= 1000000) {
    return FALSE;
  }
  // A line of -1 travels as 0xFFFFFFFF and becomes -1 again here.
  t.nLine = static_cast<s32>(dwLine);
  *ptRecord = std::move(t);
  return TRUE;
}
