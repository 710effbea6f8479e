// The one reader, freer and allocator behind every record type.
#include <tinyxml.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "http_stack/lohttpinner.h"
#include "httplib/wbParseRecords.h"
#include "httplib/xmlhelper.h"
#include "wbparser/recorddesc.h"

namespace wbParserNS {
namespace {

std::atomic<uint64_t> g_qwRecordBudget{256ull * 1024 * 1024};

// Paths are a few short element names; a longer segment cannot name a field.
constexpr size_t kMaxSegment = 63;

const TiXmlElement* Resolve(const TiXmlElement* e, const char* path) {
  while (e != nullptr && path != nullptr && *path != '\0') {
    const char* slash = strchr(path, '/');
    size_t n = slash != nullptr ? static_cast<size_t>(slash - path) : strlen(path);
    if (n > kMaxSegment) return nullptr;
    char seg[kMaxSegment + 1];
    memcpy(seg, path, n);
    seg[n] = '\0';
    e = e->FirstChildElement(seg);
    path = slash != nullptr ? slash + 1 : path + n;
  }
  return e;
}

const char* TextAt(const TiXmlElement* e, const char* path) { return XmlNodeText(Resolve(e, path)); }

bool IsTrue(const char* t) {
  if (t == nullptr) return false;
  static const char kTrue[] = "true";
  for (int i = 0; i < 4; ++i) {
    char c = t[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kTrue[i]) return false;
  }
  return t[4] == '\0';
}

// Device numbers 1..32 of a comma-separated text (at most 1023 bytes read).
uint32_t MaskFromCsv(const char* text) {
  if (text == nullptr) return 0;
  char buf[1024];
  size_t len = strnlen(text, sizeof(buf) - 1);
  memcpy(buf, text, len);
  buf[len] = '\0';
  uint32_t mask = 0;
  char* p = buf;
  while (true) {
    char* comma = strchr(p, ',');
    if (comma != nullptr) *comma = '\0';
    if (*p != '\0') {
      char* end = nullptr;
      long long v = strtoll(p, &end, 10);
      if (end != p && v >= 1 && v <= 32) mask |= 1u << (v - 1);
    }
    if (comma == nullptr) break;
    p = comma + 1;
  }
  return mask;
}

uint32_t MaskFromInts(const TiXmlElement* list) {
  uint32_t mask = 0;
  for (const TiXmlElement* c = list != nullptr ? list->FirstChildElement("int") : nullptr;
       c != nullptr; c = c->NextSiblingElement("int")) {
    int64_t v = XmlNodeLongLong(c);
    if (v >= 1 && v <= 4) mask |= 1u << (v - 1);
  }
  return mask;
}

void Account(detail::ReadCtx& ctx, uint64_t bytes) {
  if (ctx.memSize != nullptr) *ctx.memSize += bytes;
}

// Zeroed records within the read's budget; null when refused.
void* Request(detail::ReadCtx& ctx, const detail::RecordDesc& d, int32_t count) {
  if (count < 1) return nullptr;
  uint64_t bytes = static_cast<uint64_t>(count) * d.size;
  if (bytes > ctx.remaining) {
    if (!ctx.warned)
      SdkLogPrintf("XML reply too large: %d records of %s refused (over %llu bytes)\n", count,
                   d.name, static_cast<unsigned long long>(wbGetRecordBudget()));
    ctx.warned = true;
    return nullptr;
  }
  void* p = calloc(static_cast<size_t>(count), d.size);
  if (p != nullptr) ctx.remaining -= bytes;
  return p;
}

void ReadScalar(const detail::RecordDesc& d, const TiXmlElement* e, void* rec) {
  int64_t v = XmlNodeLongLong(e);
  if (d.scalar == detail::Scalar::kInt32) {
    *static_cast<int32_t*>(rec) = static_cast<int32_t>(static_cast<uint32_t>(v));
  } else {
    *static_cast<int64_t*>(rec) = v;
  }
}

void ReadText(const TiXmlElement* e, const detail::FieldDesc& f, char* field) {
  memset(field, 0, f.cap);
  const char* t = TextAt(e, f.path);
  if (t == nullptr) return;
  size_t len = strnlen(t, f.keep + 4);
  memcpy(field, t, detail::Utf8Cut(t, len, f.keep));
}

}  // namespace

void wbSetRecordBudget(uint64_t bytes) { g_qwRecordBudget = bytes; }
uint64_t wbGetRecordBudget() { return g_qwRecordBudget; }

namespace detail {

size_t Utf8Cut(const char* text, size_t len, size_t max) {
  if (len <= max) return len;
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  // Walk back over continuation bytes to the lead byte of the character
  // that the cut would split.
  size_t k = max;
  while (k > 0 && max - k < 3 && (s[k] & 0xC0) == 0x80) --k;
  unsigned char lead = s[k];
  size_t seq = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if ((lead & 0xC0) == 0x80 || seq == 1) return max;  // not UTF-8 there: cut as is
  return k + seq > max ? k : max;
}

ReadCtx MakeCtx(uint64_t* memSize) { return ReadCtx{memSize, wbGetRecordBudget(), false}; }

void* AllocRecords(const RecordDesc& d, int32_t count) {
  if (count < 1) return nullptr;
  return calloc(static_cast<size_t>(count), d.size);
}

void ReadList(ReadCtx& ctx, bool account, const TiXmlElement* list, const char* item,
              const RecordDesc& itemDesc, int32_t* count, void** items) {
  if (list == nullptr) return;
  int n = item != nullptr ? XmlGetNamedChildCount(item, list) : XmlGetChildCount(list);
  if (n <= 0) return;
  if (account) Account(ctx, static_cast<uint64_t>(n) * itemDesc.size);
  char* arr = static_cast<char*>(Request(ctx, itemDesc, n));
  if (arr == nullptr) return;
  *count = n;
  *items = arr;
  int i = 0;
  for (const TiXmlElement* c =
           item != nullptr ? list->FirstChildElement(item) : list->FirstChildElement();
       c != nullptr && i < n;
       c = item != nullptr ? c->NextSiblingElement(item) : c->NextSiblingElement(), ++i)
    ReadRecord(ctx, itemDesc, c, arr + static_cast<size_t>(i) * itemDesc.size);
}

void ReadRecord(ReadCtx& ctx, const RecordDesc& d, const TiXmlElement* e, void* rec) {
  if (e == nullptr || rec == nullptr) return;
  if (d.scalar != Scalar::kNone) {
    ReadScalar(d, e, rec);
    return;
  }
  char* base = static_cast<char*>(rec);
  for (uint32_t i = 0; i < d.nFields; ++i) {
    const FieldDesc& f = d.fields[i];
    char* at = base + f.off;
    switch (f.kind) {
      case FK::kText:
        ReadText(e, f, at);
        break;
      case FK::kInt: {
        int64_t v = XmlTextToInt64(TextAt(e, f.path));
        int32_t low = static_cast<int32_t>(static_cast<uint32_t>(v));
        memcpy(at, &low, sizeof(low));
        break;
      }
      case FK::kDecimal:
        // snprintf cuts to cap - 1 characters and terminates
        snprintf(at, f.cap, "%lld", static_cast<long long>(XmlTextToInt64(TextAt(e, f.path))));
        break;
      case FK::kTruth: {
        int32_t v = IsTrue(TextAt(e, f.path)) ? 1 : 0;
        memcpy(at, &v, sizeof(v));
        break;
      }
      case FK::kMaskCsv: {
        uint32_t m = MaskFromCsv(TextAt(e, f.path));
        memcpy(at, &m, sizeof(m));
        break;
      }
      case FK::kMaskInts: {
        uint32_t m = MaskFromInts(Resolve(e, f.path));
        memcpy(at, &m, sizeof(m));
        break;
      }
      case FK::kChild: {
        const TiXmlElement* c = Resolve(e, f.path);
        if (c == nullptr) break;
        if (d.older) Account(ctx, f.sub->size);
        void* p = Request(ctx, *f.sub, 1);
        memcpy(at, &p, sizeof(p));
        ReadRecord(ctx, *f.sub, c, p);
        break;
      }
      case FK::kItems:
      case FK::kInline: {
        int32_t count = 0;
        void* items = nullptr;
        ReadList(ctx, d.older, Resolve(e, f.path), f.kind == FK::kInline ? f.item : nullptr,
                 *f.sub, &count, &items);
        memcpy(at, &count, sizeof(count));
        memcpy(base + f.off2, &items, sizeof(items));
        break;
      }
      case FK::kContent: {
        int32_t type = 0;
        memcpy(&type, base + f.off2, sizeof(type));
        const RecordDesc* cd = ContentDesc(type);
        if (cd == nullptr) break;
        if (d.older) Account(ctx, cd->size);
        void* p = Request(ctx, *cd, 1);
        memcpy(at, &p, sizeof(p));
        ReadRecord(ctx, *cd, Resolve(e, f.path), p);
        break;
      }
    }
  }
}

void FreeRecords(const RecordDesc& d, void* array, int32_t count) {
  if (array == nullptr) return;
  if (d.scalar == Scalar::kNone) {
    for (int32_t r = 0; r < count; ++r) {
      char* base = static_cast<char*>(array) + static_cast<size_t>(r) * d.size;
      for (uint32_t i = 0; i < d.nFields; ++i) {
        const FieldDesc& f = d.fields[i];
        void* p = nullptr;
        switch (f.kind) {
          case FK::kChild:
            memcpy(&p, base + f.off, sizeof(p));
            FreeRecords(*f.sub, p, 1);
            break;
          case FK::kItems:
          case FK::kInline: {
            int32_t n = 0;
            memcpy(&n, base + f.off, sizeof(n));
            memcpy(&p, base + f.off2, sizeof(p));
            FreeRecords(*f.sub, p, n);
            break;
          }
          case FK::kContent: {
            int32_t type = 0;
            memcpy(&type, base + f.off2, sizeof(type));
            memcpy(&p, base + f.off, sizeof(p));
            const RecordDesc* cd = ContentDesc(type);
            // a content of an unknown kind is never made; free the block alone
            if (cd != nullptr) FreeRecords(*cd, p, 1);
            else free(p);
            break;
          }
          default:
            break;
        }
      }
    }
  }
  free(array);
}

}  // namespace detail
}  // namespace wbParserNS
