// LoByteBuffer: the growable byte container of the handle API (a request
// body). Bytes are written at the end and read from a read position; the
// unread bytes lie between the read position and the end.
//
// Not thread safe; not copyable. Every writing member returns false and leaves
// the buffer as it was when a size would overflow or memory runs out.
#ifndef HTTPLIB_LOBYTEBUFFER_H
#define HTTPLIB_LOBYTEBUFFER_H

#include <cstdint>
#include <string>

class LoByteBuffer {
 public:
  static constexpr uint64_t kDefaultCapacity = 2048;

  LoByteBuffer();  // capacity 2048 (0 when that allocation fails)
  LoByteBuffer(const void* bytes, uint64_t length);
  explicit LoByteBuffer(const char* text);  // the text without its NUL
  ~LoByteBuffer();
  LoByteBuffer(const LoByteBuffer&) = delete;
  LoByteBuffer& operator=(const LoByteBuffer&) = delete;

  bool Append(const void* bytes, uint64_t length);
  bool AppendByte(uint8_t value);
  bool AppendU16(uint16_t value);  // little-endian
  bool AppendU32(uint32_t value);  // little-endian
  bool AppendString(const std::string& s);  // no terminator
  // Offsets count from the start of the array. At or past the end: append.
  // Below the end: overwrite in place, growing when the write passes the end;
  // such a growth keeps every byte in place (also those already read), so
  // offsets stay valid.
  bool WriteAt(uint64_t offset, const void* bytes, uint64_t length);

  bool ReadByte(uint8_t* out);
  bool ReadBytes(void* out, uint64_t length);  // false: fewer unread bytes, nothing moves
  bool ReadU16(uint16_t* out);
  bool ReadU32(uint32_t* out);
  bool ReadString(std::string* out, uint64_t length);  // appends to *out

  // With at least n unread bytes: drops the read bytes and n more, moves the
  // rest to the start (read position 0). Otherwise nothing happens.
  void Consume(uint64_t n);
  // Drops everything (capacity is kept).
  void Clear() { m_qwReadPos = m_qwEnd = 0; }

  const uint8_t* Data() const { return m_pData; }        // start of the array
  const uint8_t* Unread() const { return m_pData + m_qwReadPos; }
  uint64_t Capacity() const { return m_qwCapacity; }
  uint64_t ReadPos() const { return m_qwReadPos; }
  uint64_t End() const { return m_qwEnd; }
  uint64_t Size() const { return m_qwEnd - m_qwReadPos; }  // unread bytes

 private:
  // Makes room so that `need` bytes fit after the kept part; compact moves the
  // unread bytes to the start, otherwise the whole array is kept in place.
  bool Grow(uint64_t need, bool compact);

  uint8_t* m_pData = nullptr;
  uint64_t m_qwCapacity = 0;
  uint64_t m_qwReadPos = 0;
  uint64_t m_qwEnd = 0;
};

#endif  // HTTPLIB_LOBYTEBUFFER_H
