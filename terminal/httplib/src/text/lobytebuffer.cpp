#include "httplib/loByteBuffer.h"

#include <cstring>
#include <new>

LoByteBuffer::LoByteBuffer() {
  m_pData = new (std::nothrow) uint8_t[kDefaultCapacity];
  m_qwCapacity = m_pData != nullptr ? kDefaultCapacity : 0;
}

LoByteBuffer::LoByteBuffer(const void* bytes, uint64_t length) {
  if (bytes == nullptr) length = 0;
  m_pData = new (std::nothrow) uint8_t[length > 0 ? length : 1];
  if (m_pData == nullptr) return;
  m_qwCapacity = length;
  if (length > 0) memcpy(m_pData, bytes, length);
  m_qwEnd = length;
}

LoByteBuffer::LoByteBuffer(const char* text)
    : LoByteBuffer(text, text != nullptr ? strlen(text) : 0) {}

LoByteBuffer::~LoByteBuffer() { delete[] m_pData; }

bool LoByteBuffer::Grow(uint64_t need, bool compact) {
  uint64_t capacity = need;
  if (m_qwCapacity < need && m_qwCapacity <= UINT64_MAX / 3) {
    uint64_t larger = m_qwCapacity + m_qwCapacity / 2;
    if (larger > need) capacity = larger;
  }
  uint8_t* data = new (std::nothrow) uint8_t[capacity > 0 ? capacity : 1];
  if (data == nullptr) return false;
  if (compact) {
    uint64_t keep = m_qwEnd - m_qwReadPos;
    if (keep > capacity) keep = capacity;
    if (keep > 0) memcpy(data, m_pData + m_qwReadPos, keep);
    m_qwReadPos = 0;
    m_qwEnd = keep;
  } else if (m_qwEnd > 0) {
    memcpy(data, m_pData, m_qwEnd);
  }
  delete[] m_pData;
  m_pData = data;
  m_qwCapacity = capacity;
  return true;
}

bool LoByteBuffer::Append(const void* bytes, uint64_t length) {
  if (length == 0) return true;
  if (bytes == nullptr) return false;
  const uint64_t unread = m_qwEnd - m_qwReadPos;
  if (length > UINT64_MAX - unread) return false;
  const uint64_t need = unread + length;
  if (need > m_qwCapacity - m_qwReadPos && !Grow(need, true)) return false;
  memcpy(m_pData + m_qwEnd, bytes, length);
  m_qwEnd += length;
  return true;
}

bool LoByteBuffer::AppendByte(uint8_t value) { return Append(&value, 1); }

bool LoByteBuffer::AppendU16(uint16_t value) {
  const uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  return Append(b, 2);
}

bool LoByteBuffer::AppendU32(uint32_t value) {
  const uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                        static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return Append(b, 4);
}

bool LoByteBuffer::AppendString(const std::string& s) { return Append(s.data(), s.size()); }

bool LoByteBuffer::WriteAt(uint64_t offset, const void* bytes, uint64_t length) {
  if (offset >= m_qwEnd) return Append(bytes, length);
  if (length == 0) return true;
  if (bytes == nullptr || length > UINT64_MAX - offset) return false;
  const uint64_t last = offset + length;
  if (last > m_qwCapacity && !Grow(last, false)) return false;
  memmove(m_pData + offset, bytes, length);
  if (last > m_qwEnd) m_qwEnd = last;
  return true;
}

bool LoByteBuffer::ReadByte(uint8_t* out) { return ReadBytes(out, 1); }

bool LoByteBuffer::ReadBytes(void* out, uint64_t length) {
  if (length > m_qwEnd - m_qwReadPos) return false;
  if (length == 0) return true;
  if (out == nullptr) return false;
  memcpy(out, m_pData + m_qwReadPos, length);
  m_qwReadPos += length;
  return true;
}

bool LoByteBuffer::ReadU16(uint16_t* out) {
  uint8_t b[2];
  if (out == nullptr || !ReadBytes(b, 2)) return false;
  *out = static_cast<uint16_t>(b[0] | (b[1] << 8));
  return true;
}

bool LoByteBuffer::ReadU32(uint32_t* out) {
  uint8_t b[4];
  if (out == nullptr || !ReadBytes(b, 4)) return false;
  *out = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
         (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
  return true;
}

bool LoByteBuffer::ReadString(std::string* out, uint64_t length) {
  if (out == nullptr || length > m_qwEnd - m_qwReadPos) return false;
  out->append(reinterpret_cast<const char*>(m_pData + m_qwReadPos), length);
  m_qwReadPos += length;
  return true;
}

void LoByteBuffer::Consume(uint64_t n) {
  const uint64_t unread = m_qwEnd - m_qwReadPos;
  if (n > unread) return;
  const uint64_t rest = unread - n;
  if (rest > 0) memmove(m_pData, m_pData + m_qwReadPos + n, rest);
  m_qwReadPos = 0;
  m_qwEnd = rest;
}
