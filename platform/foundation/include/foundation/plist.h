// Property lists in the XML form, read and written through libplist.
//
// Values: dictionary (text keys), array, text, boolean, integer (64-bit
// signed), real, data and date (whole seconds; the XML form keeps no more).
// Reading takes the whole file, at most kMaxPlistBytes; a file that is not an
// XML property list, truncated, too large or whose root is of another type
// than asked is refused with a status, an error text and a log line. Writing
// replaces the file atomically: a temporary file in the same folder, written,
// flushed to disk, mode 0600, then renamed over the old one, so a reader sees
// the old or the new file whole. Paths go to the system calls only, never to
// a shell.
//
// Thread safety: the functions are reentrant; two writers of one file race
// (the last rename wins, neither file is torn).
#ifndef FOUNDATION_PLIST_H
#define FOUNDATION_PLIST_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace foundation {

constexpr size_t kMaxPlistBytes = 1u << 20;

struct PlistData {
  std::vector<uint8_t> bytes;
  bool operator==(const PlistData& o) const { return bytes == o.bytes; }
};

// Seconds since 1970-01-01 00:00:00 UTC. libplist keeps dates as 32-bit
// seconds from 2001, so 1933-12-13 to 2069-01-19 can be written.
struct PlistDate {
  int64_t unixSeconds = 0;
  bool operator==(const PlistDate& o) const { return unixSeconds == o.unixSeconds; }
};

class PlistValue;
using PlistArray = std::vector<PlistValue>;
using PlistDict = std::map<std::string, PlistValue>;

class PlistValue {
 public:
  enum class Type { kDict, kArray, kString, kBool, kInteger, kReal, kData, kDate };

  PlistValue() : v_(PlistDict()) {}
  PlistValue(PlistDict d) : v_(std::move(d)) {}
  PlistValue(PlistArray a) : v_(std::move(a)) {}
  PlistValue(std::string s) : v_(std::move(s)) {}
  PlistValue(const char* s) : v_(std::string(s)) {}
  PlistValue(bool b) : v_(b) {}
  PlistValue(int i) : v_(static_cast<int64_t>(i)) {}
  PlistValue(int64_t i) : v_(i) {}
  PlistValue(double d) : v_(d) {}
  PlistValue(PlistData d) : v_(std::move(d)) {}
  PlistValue(PlistDate d) : v_(d) {}

  Type type() const { return static_cast<Type>(v_.index()); }
  static const char* typeName(Type type);

  // Null or nothing when the value is of another type.
  const PlistDict* dict() const { return std::get_if<PlistDict>(&v_); }
  PlistDict* dict() { return std::get_if<PlistDict>(&v_); }
  const PlistArray* array() const { return std::get_if<PlistArray>(&v_); }
  PlistArray* array() { return std::get_if<PlistArray>(&v_); }
  const std::string* string() const { return std::get_if<std::string>(&v_); }
  std::optional<bool> boolean() const { return get<bool>(); }
  std::optional<int64_t> integer() const { return get<int64_t>(); }
  std::optional<double> real() const { return get<double>(); }
  const PlistData* data() const { return std::get_if<PlistData>(&v_); }
  std::optional<PlistDate> date() const { return get<PlistDate>(); }

  bool operator==(const PlistValue& o) const { return v_ == o.v_; }
  bool operator!=(const PlistValue& o) const { return !(v_ == o.v_); }

 private:
  template <class T>
  std::optional<T> get() const {
    if (const T* p = std::get_if<T>(&v_)) return *p;
    return std::nullopt;
  }
  // Alternatives in the order of Type.
  std::variant<PlistDict, PlistArray, std::string, bool, int64_t, double, PlistData, PlistDate> v_;
};

// Looks key up in dict and checks its type: null when absent, and null with a
// log line naming what when it holds another type.
const PlistValue* plistLookup(const PlistDict& dict, const std::string& key,
                              PlistValue::Type type, const char* what = "plist");

enum class PlistStatus {
  kOk,
  kAbsent,     // no such file
  kTooLarge,   // over kMaxPlistBytes
  kMalformed,  // not an XML property list
  kWrongType,  // the root is not of the type asked for
  kIoError,    // could not be read or written
  kRefused,    // a value the XML form cannot hold (writing)
};
const char* plistStatusName(PlistStatus status);

struct PlistResult {
  PlistStatus status = PlistStatus::kMalformed;
  PlistValue value;
  std::string error;  // empty for kOk
  bool ok() const { return status == PlistStatus::kOk; }
};

// Parses an XML property list held in memory.
PlistResult parsePlistXml(std::string_view xml);
// The XML text of value; kRefused for a text or key holding a NUL byte or a
// date out of range.
PlistStatus plistToXml(const PlistValue& value, std::string* xml, std::string* error = nullptr);

PlistResult readPlistFile(const std::string& path);
// As readPlistFile, with kWrongType when the root is not a dictionary (array).
PlistResult readPlistDict(const std::string& path);
PlistResult readPlistArray(const std::string& path);

// Writes value atomically with mode 0600; the folder must exist.
PlistStatus writePlistFile(const std::string& path, const PlistValue& value,
                           std::string* error = nullptr);

}  // namespace foundation

#endif  // FOUNDATION_PLIST_H
