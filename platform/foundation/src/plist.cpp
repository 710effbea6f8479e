/*
 * Converts between XML property lists and PlistValue trees through libplist, and reads and writes
 * them as files. Text coming in passes the size, form, NUL and nesting checks in parse before
 * libplist sees it; convert then copies the nodes into values. Going out, build makes the nodes,
 * plistToXml the text, and writePlistFile replaces the file. Failures come back as a status with a
 * text, and the outer functions do the logging, so that the file's path can be added first.
 */
#include "foundation/plist.h"

#include <plist/plist.h>

#include <cstring>
#include <limits>
#include <memory>

#include "foundation/files.h"
#include "foundation/log.h"

namespace foundation {
namespace {

// libplist counts dates from 2001-01-01.
constexpr int64_t kAppleEpochOffset = 978307200;
// Deeper nesting than any settings file has; libplist's reader recurses.
constexpr int kMaxDepth = 256;

// plist_free releases a node with everything below it, so only the root of a tree needs a Node.
struct PlistFree {
  void operator()(void* p) const { plist_free(static_cast<plist_t>(p)); }
};
using Node = std::unique_ptr<void, PlistFree>;

PlistResult failure(PlistStatus status, std::string error) {
  PlistResult r;
  r.status = status;
  r.error = std::move(error);
  return r;
}

// An upper bound of the container nesting, counted from the tags alone:
// comments or CDATA holding tags can only make it larger.
bool nestingWithin(std::string_view xml, int limit) {
  int depth = 0;
  for (size_t i = 0; i + 1 < xml.size(); i++) {
    if (xml[i] != '<') continue;
    const std::string_view rest = xml.substr(i + 1);
    const bool closing = !rest.empty() && rest[0] == '/';
    const std::string_view tag = closing ? rest.substr(1) : rest;
    // Compares only the start of the name, so a tag with attributes counts too, and so does a
    // longer name such as "arrays".
    if (tag.compare(0, 5, "array") != 0 && tag.compare(0, 4, "dict") != 0) continue;
    if (closing) {
      depth--;
      continue;
    }
    const size_t end = rest.find('>');
    // An empty element such as <array/> opens no level, and no closing tag will follow to take one
    // back.
    if (end != std::string_view::npos && end > 0 && rest[end - 1] == '/') continue;
    if (++depth > limit) return false;
  }
  return true;
}

// libplist keeps texts NUL-terminated and asserts that their length matches:
// a NUL byte, or a character reference that is (or wraps to) 0, never reaches
// it. XML allows neither.
bool nulFree(std::string_view xml) {
  if (xml.find('\0') != std::string_view::npos) return false;
  for (size_t at = xml.find("&#"); at != std::string_view::npos; at = xml.find("&#", at + 2)) {
    size_t i = at + 2;
    const bool hex = i < xml.size() && (xml[i] == 'x' || xml[i] == 'X');
    if (hex) i++;
    uint64_t value = 0;
    size_t digits = 0;
    for (; i < xml.size() && xml[i] != ';'; i++, digits++) {
      const char c = xml[i];
      int d;
      if (c >= '0' && c <= '9')
        d = c - '0';
      else if (hex && c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
      else if (hex && c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
      else
        return false;
      value = value * (hex ? 16 : 10) + static_cast<uint64_t>(d);
      // Refusing anything above the last Unicode code point here, after each digit, also keeps
      // value from wrapping round to a small number or 0, however many digits follow.
      if (value > 0x10FFFF) return false;
    }
    // Refuses "&#;" for its lack of digits, "&#x0;" for its value, and "&#65" at the end of the
    // text because no semicolon closes it.
    if (digits == 0 || value == 0 || i == xml.size()) return false;
  }
  return true;
}

// Copies a node and all below it, calling itself for the items of arrays and dictionaries. out is
// set only when the whole node has been converted; on failure error tells why. The node still
// belongs to the caller.
bool convert(plist_t node, int depth, PlistValue* out, std::string* error) {
  if (depth > kMaxDepth) {
    *error = "nested deeper than " + std::to_string(kMaxDepth);
    return false;
  }
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      uint8_t b = 0;
      plist_get_bool_val(node, &b);
      *out = PlistValue(b != 0);
      return true;
    }
    case PLIST_UINT: {
      // Negative integers come back as their two's complement.
      uint64_t u = 0;
      plist_get_uint_val(node, &u);
      *out = PlistValue(static_cast<int64_t>(u));
      return true;
    }
    case PLIST_REAL: {
      double d = 0;
      plist_get_real_val(node, &d);
      *out = PlistValue(d);
      return true;
    }
    case PLIST_STRING: {
      char* s = nullptr;
      // libplist hands out a copy of the text, which is freed once the string has been made.
      plist_get_string_val(node, &s);
      *out = PlistValue(std::string(s ? s : ""));
      free(s);
      return true;
    }
    case PLIST_DATA: {
      char* d = nullptr;
      uint64_t len = 0;
      plist_get_data_val(node, &d, &len);
      PlistData data;
      if (d && len) data.bytes.assign(d, d + len);
      free(d);
      *out = PlistValue(std::move(data));
      return true;
    }
    case PLIST_DATE: {
      int32_t sec = 0, usec = 0;
      // Only whole seconds are kept: 0 in the file, the start of 2001, becomes the Unix time
      // 978307200.
      plist_get_date_val(node, &sec, &usec);
      *out = PlistValue(PlistDate{static_cast<int64_t>(sec) + kAppleEpochOffset});
      return true;
    }
    case PLIST_UID: {
      // What the XML said: a dictionary with the one key CF$UID.
      uint64_t uid = 0;
      plist_get_uid_val(node, &uid);
      PlistDict d;
      d.emplace("CF$UID", PlistValue(static_cast<int64_t>(uid)));
      *out = PlistValue(std::move(d));
      return true;
    }
    case PLIST_ARRAY: {
      PlistArray a;
      const uint32_t n = plist_array_get_size(node);
      a.reserve(n);
      for (uint32_t i = 0; i < n; i++) {
        PlistValue item;
        if (!convert(plist_array_get_item(node, i), depth + 1, &item, error)) return false;
        a.push_back(std::move(item));
      }
      *out = PlistValue(std::move(a));
      return true;
    }
    case PLIST_DICT: {
      PlistDict d;
      plist_dict_iter it = nullptr;
      plist_dict_new_iter(node, &it);
      for (;;) {
        char* key = nullptr;
        plist_t item = nullptr;
        // A null item marks the end. The key is a copy that has to be freed in each round, and the
        // iterator on both ways out of the loop.
        plist_dict_next_item(node, it, &key, &item);
        if (item == nullptr) {
          free(key);
          break;
        }
        PlistValue v;
        const bool ok = convert(item, depth + 1, &v, error);
        if (ok) d[std::string(key ? key : "")] = std::move(v);
        free(key);
        if (!ok) {
          free(it);
          return false;
        }
      }
      free(it);
      *out = PlistValue(std::move(d));
      return true;
    }
    default:
      *error = "a value of no property-list type";
      return false;
  }
}

bool hasNul(const std::string& s) { return s.find('\0') != std::string::npos; }

// Makes the libplist tree for a value; the caller owns the result. A null return means failure.
// While a container is being filled its Node owns it, so an early return frees it with the
// children added so far, and release() hands it over once complete.
plist_t build(const PlistValue& v, std::string* error) {
  switch (v.type()) {
    case PlistValue::Type::kDict: {
      Node d(plist_new_dict());
      for (const auto& [key, item] : *v.dict()) {
        // The key goes to libplist as a C string, which would end at the NUL: "a", NUL, "b" would
        // be stored as "a" and could collide with another key.
        if (hasNul(key)) {
          *error = "a key holds a NUL byte";
          return nullptr;
        }
        plist_t child = build(item, error);
        if (!child) return nullptr;
        // The dictionary takes the child over, so it is not freed here.
        plist_dict_set_item(d.get(), key.c_str(), child);
      }
      return d.release();
    }
    case PlistValue::Type::kArray: {
      Node a(plist_new_array());
      for (const PlistValue& item : *v.array()) {
        plist_t child = build(item, error);
        if (!child) return nullptr;
        plist_array_append_item(a.get(), child);
      }
      return a.release();
    }
    case PlistValue::Type::kString:
      if (hasNul(*v.string())) {
        *error = "a text holds a NUL byte";
        return nullptr;
      }
      return plist_new_string(v.string()->c_str());
    case PlistValue::Type::kBool:
      return plist_new_bool(*v.boolean() ? 1 : 0);
    case PlistValue::Type::kInteger:
      return plist_new_uint(static_cast<uint64_t>(*v.integer()));
    case PlistValue::Type::kReal:
      return plist_new_real(*v.real());
    case PlistValue::Type::kData: {
      const std::vector<uint8_t>& b = v.data()->bytes;
      return plist_new_data(reinterpret_cast<const char*>(b.data()), b.size());
    }
    case PlistValue::Type::kDate: {
      const int64_t sec = v.date()->unixSeconds - kAppleEpochOffset;
      // Tested before the cast, which would otherwise turn a distant date into a wrong one. Unix
      // time 0 gives -978307200, which fits.
      if (sec < std::numeric_limits<int32_t>::min() || sec > std::numeric_limits<int32_t>::max()) {
        *error = "a date outside 1933-12-13 .. 2069-01-19";
        return nullptr;
      }
      return plist_new_date(static_cast<int32_t>(sec), 0);
    }
  }
  *error = "a value of no property-list type";
  return nullptr;
}

// A missing file is logged as info, which the default sink drops; other failures are warnings. The
// result passes through unchanged, so this can wrap a return value.
PlistResult logged(PlistResult r) {
  if (r.status == PlistStatus::kAbsent)
    logf(LogLevel::kInfo, "plist: %s", r.error.c_str());
  else if (!r.ok())
    logf(LogLevel::kWarning, "plist: %s (%s)", r.error.c_str(), plistStatusName(r.status));
  return r;
}

// An earlier failure passes through as it is, since readPlistFile has already logged it; only the
// wrong type found here is logged.
PlistResult withRoot(PlistResult r, PlistValue::Type want, const std::string& path) {
  if (!r.ok() || r.value.type() == want) return r;
  return logged(failure(PlistStatus::kWrongType, path + ": holds " +
                                                     PlistValue::typeName(r.value.type()) +
                                                     ", not " + PlistValue::typeName(want)));
}

// Declared ahead for parsePlistXml, which stands before the definition.
PlistResult parse(std::string_view xml);

}  // namespace

const char* PlistValue::typeName(Type type) {
  switch (type) {
    case Type::kDict:
      return "a dictionary";
    case Type::kArray:
      return "an array";
    case Type::kString:
      return "a text";
    case Type::kBool:
      return "a boolean";
    case Type::kInteger:
      return "an integer";
    case Type::kReal:
      return "a real";
    case Type::kData:
      return "data";
    case Type::kDate:
      return "a date";
  }
  return "?";
}

const char* plistStatusName(PlistStatus status) {
  switch (status) {
    case PlistStatus::kOk:
      return "ok";
    case PlistStatus::kAbsent:
      return "absent";
    case PlistStatus::kTooLarge:
      return "too large";
    case PlistStatus::kMalformed:
      return "malformed";
    case PlistStatus::kWrongType:
      return "wrong type";
    case PlistStatus::kIoError:
      return "i/o error";
    case PlistStatus::kRefused:
      return "refused";
  }
  return "?";
}

// A missing key gives null silently, a value of another type gives null with a warning. The
// pointer leads into dict, so it must not be used after that entry is gone.
const PlistValue* plistLookup(const PlistDict& dict, const std::string& key, PlistValue::Type type,
                              const char* what) {
  auto it = dict.find(key);
  if (it == dict.end()) return nullptr;
  if (it->second.type() != type) {
    logf(LogLevel::kWarning, "%s: key %s holds %s, not %s; ignored", what, key.c_str(),
         PlistValue::typeName(it->second.type()), PlistValue::typeName(type));
    return nullptr;
  }
  return &it->second;
}

PlistResult parsePlistXml(std::string_view xml) { return logged(parse(xml)); }

namespace {

// Logs nothing itself. The order matters: nulFree and nestingWithin have to pass before
// plist_from_xml runs, because libplist asserts on NULs in texts and its reader recurses.
PlistResult parse(std::string_view xml) {
  if (xml.size() > kMaxPlistBytes)
    return failure(PlistStatus::kTooLarge, "property list of " + std::to_string(xml.size()) +
                                               " bytes, more than " +
                                               std::to_string(kMaxPlistBytes));
  // Tested ahead of the search for the tag, so that a binary list gets a message of its own.
  if (xml.size() >= 8 && memcmp(xml.data(), "bplist00", 8) == 0)
    return failure(PlistStatus::kMalformed, "a binary property list; only the XML form is read");
  // The tag must lie wholly within the first 4096 bytes; after a longer comment at the top the
  // list is refused.
  const std::string_view head = xml.substr(0, 4096);
  if (head.find("<plist") == std::string_view::npos)
    return failure(PlistStatus::kMalformed, "not an XML property list");
  if (!nulFree(xml))
    return failure(PlistStatus::kMalformed,
                   "a NUL byte or a character reference that is none in the property list");
  if (!nestingWithin(xml, kMaxDepth))
    return failure(PlistStatus::kMalformed,
                   "property list nested deeper than " + std::to_string(kMaxDepth));
  plist_t raw = nullptr;
  plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &raw);
  // Owns the tree from here on, so it is freed on each return, also when convert fails.
  Node root(raw);
  if (!root) return failure(PlistStatus::kMalformed, "not a well-formed XML property list");
  PlistResult r;
  std::string error;
  if (!convert(root.get(), 0, &r.value, &error)) return failure(PlistStatus::kMalformed, error);
  r.status = PlistStatus::kOk;
  return r;
}

}  // namespace

// xml is changed only on success. The reason goes to a local text first, because build needs
// somewhere to write it while error may be null.
PlistStatus plistToXml(const PlistValue& value, std::string* xml, std::string* error) {
  std::string why;
  Node root(build(value, &why));
  if (!root) {
    logf(LogLevel::kWarning, "plist: not written: %s", why.c_str());
    if (error) *error = why;
    return PlistStatus::kRefused;
  }
  char* text = nullptr;
  uint32_t len = 0;
  plist_to_xml(root.get(), &text, &len);
  if (!text) {
    if (error) *error = "libplist produced no XML";
    return PlistStatus::kRefused;
  }
  xml->assign(text, len);
  plist_to_xml_free(text);
  return PlistStatus::kOk;
}

// Both a path that is no regular file and a failed read are reported as kIoError; the error text
// tells them apart.
PlistResult readPlistFile(const std::string& path) {
  std::string bytes, error;
  switch (readFileLimited(path, kMaxPlistBytes, &bytes, &error)) {
    case FileStatus::kOk:
      break;
    case FileStatus::kAbsent:
      return logged(failure(PlistStatus::kAbsent, error));
    case FileStatus::kTooLarge:
      return logged(failure(PlistStatus::kTooLarge, error));
    case FileStatus::kNotRegular:
    case FileStatus::kIoError:
      return logged(failure(PlistStatus::kIoError, error));
  }
  // parse is called rather than parsePlistXml, which would log the failure before the path is put
  // in front of it, and a second time below.
  PlistResult r = parse(bytes);
  if (!r.ok()) r.error = path + ": " + r.error;
  return logged(std::move(r));
}

PlistResult readPlistDict(const std::string& path) {
  return withRoot(readPlistFile(path), PlistValue::Type::kDict, path);
}

PlistResult readPlistArray(const std::string& path) {
  return withRoot(readPlistFile(path), PlistValue::Type::kArray, path);
}

// The XML is complete before the file is touched, so a value that cannot be written leaves an
// existing file as it was.
PlistStatus writePlistFile(const std::string& path, const PlistValue& value, std::string* error) {
  std::string xml;
  const PlistStatus st = plistToXml(value, &xml, error);
  if (st != PlistStatus::kOk) return st;
  std::string why;
  // Mode 0600 lets only the file's owner read and write it, whatever mode the replaced file had.
  if (!writeFileAtomically(path, xml, 0600, &why)) {
    logf(LogLevel::kWarning, "plist: %s", why.c_str());
    if (error) *error = why;
    return PlistStatus::kIoError;
  }
  return PlistStatus::kOk;
}

}  // namespace foundation
