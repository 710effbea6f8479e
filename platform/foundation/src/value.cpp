/*
 * Boxes a scalar, text, a char array or a record's raw bytes together with its kind, type name and
 * encoding string. Scalars are copied into inline_, the others into a constant string held by
 * storage_; bytes() picks the one in use, so getBytes and the comparison need not care. The
 * numeric getters answer only for their exact kind and otherwise log a warning and give nullopt,
 * with no conversion between widths.
 */
#include "foundation/value.h"

#include <algorithm>

#include "foundation/log.h"

namespace foundation {

Value::Value(Kind kind, std::string typeName, std::string encoding)
    : kind_(kind), typeName_(std::move(typeName)), encoding_(std::move(encoding)) {}

const char* Value::kindName(Kind kind) {
  switch (kind) {
    case Kind::kRecord:
      return "record";
    case Kind::kInt32:
      return "int32";
    case Kind::kUInt32:
      return "uint32";
    case Kind::kInt64:
      return "int64";
    case Kind::kUInt64:
      return "uint64";
    case Kind::kInt8:
      return "int8";
    case Kind::kText:
      return "text";
    case Kind::kCharArray:
      return "char array";
  }
  return "?";
}

namespace {

const char* scalarEncoding(Value::Kind kind) {
  switch (kind) {
    case Value::Kind::kInt32:
      return "i";
    case Value::Kind::kUInt32:
      return "I";
    case Value::Kind::kInt64:
      return "q";
    case Value::Kind::kUInt64:
      return "Q";
    case Value::Kind::kInt8:
      return "c";
    default:
      return "";
  }
}

}  // namespace

Value Value::scalar(Kind kind, const void* v, size_t size) {
  Value out(kind, kindName(kind), scalarEncoding(kind));
  out.size_ = size;
  // REQUIRES: size fits inline_. The callers below pass at most eight bytes.
  memcpy(out.inline_, v, size);
  return out;
}

Value Value::record(std::string typeName, std::string encoding, const void* bytes, size_t size) {
  Value out(Kind::kRecord, std::move(typeName), std::move(encoding));
  out.size_ = size;
  // With size 0 bytes may be null, and a std::string must not be built from a null pointer.
  out.storage_ = std::make_shared<const std::string>(
      size == 0 ? std::string() : std::string(static_cast<const char*>(bytes), size));
  return out;
}

Value Value::int32(int32_t v) { return scalar(Kind::kInt32, &v, sizeof v); }
Value Value::uint32(uint32_t v) { return scalar(Kind::kUInt32, &v, sizeof v); }
Value Value::int64(int64_t v) { return scalar(Kind::kInt64, &v, sizeof v); }
Value Value::uint64(uint64_t v) { return scalar(Kind::kUInt64, &v, sizeof v); }
Value Value::int8(int8_t v) { return scalar(Kind::kInt8, &v, sizeof v); }

std::optional<Value> Value::text(std::string_view utf8) {
  if (!isValidUtf8(utf8)) {
    logf(LogLevel::kWarning, "value: text of %zu bytes is not UTF-8, not boxed", utf8.size());
    return std::nullopt;
  }
  Value out(Kind::kText, kindName(Kind::kText), "@");
  out.size_ = utf8.size();
  out.storage_ = std::make_shared<const std::string>(utf8);
  return out;
}

Value Value::charArray(std::string typeName, size_t capacity, std::string_view text) {
  // Leaves room for the terminator and keeps capacity - 1 below from wrapping around.
  if (capacity == 0) capacity = 1;
  std::string bytes(capacity, '\0');
  // Longer text is cut to keep a final zero: capacity 4 and "hello" store "hel" and a zero, with
  // the encoding "{T=[4c]}" for a type named T.
  const size_t n = std::min(text.size(), capacity - 1);
  memcpy(&bytes[0], text.data(), n);
  std::string encoding = "{" + typeName + "=[" + std::to_string(capacity) + "c]}";
  // The encoding is built beforehand because typeName is moved from here.
  Value out(Kind::kCharArray, std::move(typeName), std::move(encoding));
  out.size_ = capacity;
  out.storage_ = std::make_shared<const std::string>(std::move(bytes));
  return out;
}

const void* Value::bytes() const {
  return storage_ ? static_cast<const void*>(storage_->data()) : static_cast<const void*>(inline_);
}

bool Value::getBytes(void* out, size_t size) const {
  // The size must match exactly; on a mismatch out is left untouched.
  if (size != size_) {
    logf(LogLevel::kWarning, "value: %s box of %zu bytes (%s) read as %zu bytes, refused",
         typeName_.c_str(), size_, encoding_.c_str(), size);
    return false;
  }
  if (size != 0) memcpy(out, bytes(), size);
  return true;
}

// True means refused, and the warning is already logged, so callers just return nullopt.
bool Value::wrongKind(Kind wanted) const {
  if (kind_ == wanted) return false;
  logf(LogLevel::kWarning, "value: %s box (%s) read as %s, refused", kindName(kind_),
       encoding_.c_str(), kindName(wanted));
  return true;
}

std::optional<int32_t> Value::int32Value() const {
  if (wrongKind(Kind::kInt32)) return std::nullopt;
  return as<int32_t>();
}

std::optional<uint32_t> Value::uint32Value() const {
  if (wrongKind(Kind::kUInt32)) return std::nullopt;
  return as<uint32_t>();
}

std::optional<int64_t> Value::int64Value() const {
  if (wrongKind(Kind::kInt64)) return std::nullopt;
  return as<int64_t>();
}

std::optional<uint64_t> Value::uint64Value() const {
  if (wrongKind(Kind::kUInt64)) return std::nullopt;
  return as<uint64_t>();
}

std::optional<int8_t> Value::int8Value() const {
  if (wrongKind(Kind::kInt8)) return std::nullopt;
  return as<int8_t>();
}

std::optional<std::string> Value::textValue() const {
  if (kind_ == Kind::kText) return *storage_;
  // Stops at the first zero byte, which charArray guarantees to exist. A text box, by contrast, is
  // returned whole, embedded zeros included.
  if (kind_ == Kind::kCharArray) return std::string(storage_->c_str());
  // Called for its warning alone; the kind is known to differ here.
  wrongKind(Kind::kText);
  return std::nullopt;
}

// Kind, names and size must agree before the bytes are compared, so an int32 5 differs from an
// int64 5. For records every byte counts, padding included.
bool Value::operator==(const Value& other) const {
  return kind_ == other.kind_ && typeName_ == other.typeName_ &&
         encoding_ == other.encoding_ && size_ == other.size_ &&
         (size_ == 0 || memcmp(bytes(), other.bytes(), size_) == 0);
}

bool isValidUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* end = p + text.size();
  while (p < end) {
    const unsigned char c = *p;
    if (c < 0x80) {
      p++;
      continue;
    }
    size_t len;
    uint32_t cp;
    // The lead byte gives the sequence length and the top bits of the code point. A stray
    // continuation byte or 0xF8 and above fits no pattern and is refused.
    if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (static_cast<size_t>(end - p) < len) return false;
    for (size_t i = 1; i < len; i++) {
      if ((p[i] & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    static constexpr uint32_t kMinForLength[5] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms (C0 80 decodes to 0, below the 0x80 that two bytes require),
    // surrogates (ED A0 80 is 0xD800) and values past the Unicode range (F4 90 80 80 is 0x110000).
    if (cp < kMinForLength[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    p += len;
  }
  return true;
}

}  // namespace foundation
