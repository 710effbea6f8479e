// Boxed values: by-value copies of records and scalars with the type encoding
// they were boxed with, as carried in a notification's user information.
//
// A box is immutable; copies share its bytes. Reading back is checked: a
// record or scalar asked of a box of another size, or a scalar of another
// kind, yields nothing (and a log line), never bytes from beyond the box.
//
// Type encodings: "i" 32-bit signed, "I" 32-bit unsigned, "q" 64-bit signed,
// "Q" 64-bit unsigned, "c" 8-bit signed, "@" text, a record's or a fixed
// character array's as given ("{StructString=[65c]}").
//
// Thread safety: a Value may be read from any number of threads at once.
#ifndef FOUNDATION_VALUE_H
#define FOUNDATION_VALUE_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace foundation {

class Value {
 public:
  enum class Kind { kRecord, kInt32, kUInt32, kInt64, kUInt64, kInt8, kText, kCharArray };

  // A copy of size bytes at bytes (which may be null only for size 0).
  static Value record(std::string typeName, std::string encoding, const void* bytes, size_t size);
  template <class T>
  static Value record(std::string typeName, std::string encoding, const T& value) {
    static_assert(std::is_trivially_copyable<T>::value, "records are copied bytewise");
    return record(std::move(typeName), std::move(encoding), &value, sizeof value);
  }
  static Value int32(int32_t v);
  static Value uint32(uint32_t v);
  static Value int64(int64_t v);
  static Value uint64(uint64_t v);
  static Value int8(int8_t v);
  // Nothing when utf8 is not valid UTF-8 (the platform's text objects refuse it).
  static std::optional<Value> text(std::string_view utf8);
  // A zero-filled array of capacity bytes (at least 1) holding at most
  // capacity - 1 bytes of text, so it always ends with a NUL; encoded
  // "{<typeName>=[<capacity>c]}".
  static Value charArray(std::string typeName, size_t capacity, std::string_view text);

  Kind kind() const { return kind_; }
  static const char* kindName(Kind kind);
  // The record's or array's type name; the kind's name for scalars and text.
  const std::string& typeName() const { return typeName_; }
  const std::string& encoding() const { return encoding_; }
  size_t size() const { return size_; }
  const void* bytes() const;

  // Copies the box into out when size equals the box's size; otherwise false
  // and out is left alone.
  bool getBytes(void* out, size_t size) const;
  template <class T>
  std::optional<T> as() const {
    static_assert(std::is_trivially_copyable<T>::value, "records are copied bytewise");
    T out;
    if (!getBytes(&out, sizeof out)) return std::nullopt;
    return out;
  }

  // The scalar of exactly that kind.
  std::optional<int32_t> int32Value() const;
  std::optional<uint32_t> uint32Value() const;
  std::optional<int64_t> int64Value() const;
  std::optional<uint64_t> uint64Value() const;
  std::optional<int8_t> int8Value() const;
  // A text, or a character array's text up to its first NUL.
  std::optional<std::string> textValue() const;

  bool operator==(const Value& other) const;
  bool operator!=(const Value& other) const { return !(*this == other); }

 private:
  Value(Kind kind, std::string typeName, std::string encoding);
  static Value scalar(Kind kind, const void* v, size_t size);
  bool wrongKind(Kind wanted) const;

  Kind kind_;
  std::string typeName_;
  std::string encoding_;
  size_t size_ = 0;
  unsigned char inline_[8] = {};                  // scalars
  std::shared_ptr<const std::string> storage_;  // records, texts and arrays
};

// A notification's user information: values keyed by text.
using UserInfo = std::map<std::string, Value>;

// True when text is well-formed UTF-8 (no overlong forms, no surrogates, at
// most U+10FFFF).
bool isValidUtf8(std::string_view text);

}  // namespace foundation

#endif  // FOUNDATION_VALUE_H
