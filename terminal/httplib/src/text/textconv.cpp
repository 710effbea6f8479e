#include "httplib/loTextConv.h"

#include <errno.h>
#include <iconv.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "foundation/percent_encoding.h"

// glibc's name for the platform's wchar_t form (UCS-4 in host order).
const char* const kLoWideCharset = "WCHAR_T";

namespace {

// Opening a converter costs far more than a short conversion, so each thread
// keeps the ones it opened; per-thread converters need no lock.
class ConverterCache {
 public:
  ~ConverterCache() {
    for (auto& e : entries_) iconv_close(e.cd);
  }
  iconv_t Get(const char* to, const char* from) {
    for (auto& e : entries_) {
      if (e.to == to && e.from == from) return e.cd;
    }
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return cd;
    entries_.push_back(Entry{to, from, cd});
    return cd;
  }

 private:
  struct Entry {
    std::string to;
    std::string from;
    iconv_t cd;
  };
  std::vector<Entry> entries_;
};

thread_local ConverterCache t_converters;

bool IsWide(const char* name) { return strcmp(name, kLoWideCharset) == 0; }

void PutUnit(char** out, size_t* outLeft, size_t unit, wchar_t value) {
  if (unit == 1) {
    **out = static_cast<char>(value);
  } else {
    memcpy(*out, &value, sizeof(value));
  }
  *out += unit;
  *outLeft -= unit;
}

bool Cont(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

// The walk shared by the UTF-8 estimates: calls count(bytes of a well-formed
// one-, two- or three-byte character) and skips what is not one.
template <typename F>
void WalkUtf8(const char* text, uint64_t len, F count) {
  const unsigned char* t = reinterpret_cast<const unsigned char*>(text);
  uint64_t i = 0;
  while (i < len) {
    const unsigned char b = t[i];
    if (b < 0x80) {
      count(1);
      i += 1;
    } else if (b >= 0xC0 && b <= 0xDF && i + 1 < len && Cont(t[i + 1])) {
      count(2);
      i += 2;
    } else if (len - i - 1 >= 2) {
      if (b >= 0xE0 && b <= 0xEF && Cont(t[i + 1]) && Cont(t[i + 2])) count(3);
      i += 3;
    } else if (len - i - 1 == 1) {
      i += 2;
    } else {
      i += 1;
    }
  }
}

uint64_t GbkLikeSize(const char* text, uint64_t len) {
  if (text == nullptr) return 0;
  const unsigned char* t = reinterpret_cast<const unsigned char*>(text);
  uint64_t n = 0;
  for (uint64_t i = 0; i < len;) {
    if (t[i] < 0x80) {
      n += 1;
      i += 1;
    } else if (i + 1 < len) {
      const unsigned char s = t[i + 1];
      n += ((s >= 0x40 && s <= 0x7E) || (s >= 0x80 && s <= 0xFE)) ? 3 : 1;
      i += 2;
    } else {
      i += 1;
    }
  }
  return n;
}

// Buffer form over IconvConvert. Input and output lengths are in units of
// InT and OutT; one output unit is kept for the terminator.
template <typename InT, typename OutT>
int ConvertBuf(const char* to, const char* from, const InT* text, uint64_t len, OutT* out,
               uint64_t* outSize) {
  if (outSize == nullptr || *outSize == 0) return 0;
  if (out == nullptr) return -1;
  if (text == nullptr) len = 0;
  char* in = const_cast<char*>(reinterpret_cast<const char*>(text));
  size_t inLeft = static_cast<size_t>(len) * sizeof(InT);
  char* o = reinterpret_cast<char*>(out);
  size_t room = static_cast<size_t>(*outSize - 1) * sizeof(OutT);
  int r = IconvConvert(to, from, &in, &inLeft, &o, &room);
  const uint64_t written = static_cast<uint64_t>(o - reinterpret_cast<char*>(out)) / sizeof(OutT);
  out[written] = 0;
  *outSize = written;
  return r;
}

// Room for the output: the estimate; for UTF-8 input at least the input length
// and one unit more, as its estimate counts nothing for the "?" of a bad
// sequence and a "?" needs a unit after it.
uint64_t Room(const char* from, uint64_t estimate, uint64_t len) {
  if (strcmp(from, "UTF-8") != 0) return estimate;
  return (len > estimate ? len : estimate) + 1;
}

template <typename InT, typename OutT, typename Str>
int ConvertString(const char* to, const char* from, const InT* text, uint64_t len,
                  uint64_t estimate, Str* s) {
  if (estimate == 0 || s == nullptr) return -1;
  const uint64_t room = Room(from, estimate, len);
  std::vector<OutT> buf(room + 1);
  uint64_t size = room + 1;
  ConvertBuf(to, from, text, len, buf.data(), &size);
  s->assign(buf.data(), size);
  return 0;
}

template <typename InT, typename OutT>
int ConvertAlloc(const char* to, const char* from, const InT* text, uint64_t len,
                 uint64_t estimate, OutT** result) {
  if (estimate == 0 || result == nullptr) return -1;
  const uint64_t room = Room(from, estimate, len);
  if (room > SIZE_MAX / sizeof(OutT) - 1) return -1;
  OutT* p = static_cast<OutT*>(malloc((room + 1) * sizeof(OutT)));
  if (p == nullptr) return -1;
  uint64_t size = room + 1;
  ConvertBuf(to, from, text, len, p, &size);
  *result = p;
  return static_cast<int>(size);
}

uint64_t WideLen(const wchar_t* text) { return text != nullptr ? wcslen(text) : 0; }
uint64_t ByteLen(const char* text) { return text != nullptr ? strlen(text) : 0; }

}  // namespace

int IconvConvert(const char* to, const char* from, char** in, size_t* inLeft, char** out,
                 size_t* outLeft) {
  if (to == nullptr || from == nullptr || in == nullptr || inLeft == nullptr || out == nullptr ||
      outLeft == nullptr)
    return -1;
  iconv_t cd = t_converters.Get(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return -1;
  const size_t unit = IsWide(to) ? sizeof(wchar_t) : 1;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a reused converter starts clean
  size_t r = iconv(cd, in, inLeft, out, outLeft);
  int result = r == static_cast<size_t>(-1) ? -1 : static_cast<int>(r);
  if (result == -1 && errno != E2BIG && strcasecmp(from, "UTF-8") == 0) {
    for (;;) {
      if (*inLeft == 0 || *outLeft < 2 * unit) {
        result = -1;
        break;
      }
      PutUnit(out, outLeft, unit, L'?');
      if (*inLeft < 4) {
        result = -1;
        break;
      }
      *in += 3;
      *inLeft -= 3;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      r = iconv(cd, in, inLeft, out, outLeft);
      if (r != static_cast<size_t>(-1)) {
        result = static_cast<int>(r);
        break;
      }
      if (errno == E2BIG) {
        result = -1;
        break;
      }
    }
  }
  if (*outLeft >= unit) memset(*out, 0, unit);
  return result;
}

// ---- size estimates ---------------------------------------------------------------

uint64_t Utf8ToGbkSize(const char* text, uint64_t len) {
  if (text == nullptr) return 0;
  uint64_t n = 0;
  WalkUtf8(text, len, [&](int bytes) { n += bytes == 1 ? 1 : 2; });
  return n;
}

uint64_t Utf8ToWideSize(const char* text, uint64_t len) {
  if (text == nullptr) return 0;
  uint64_t n = 0;
  WalkUtf8(text, len, [&](int) { n += 1; });
  return n;
}

uint64_t GbkToUtf8Size(const char* text, uint64_t len) { return GbkLikeSize(text, len); }
uint64_t Gb2312ToUtf8Size(const char* text, uint64_t len) { return GbkLikeSize(text, len); }

uint64_t WideToUtf8Size(const wchar_t* text, uint64_t len) {
  if (text == nullptr) return 0;
  uint64_t n = 0;
  for (uint64_t i = 0; i < len; ++i) {
    const int64_t v = text[i];
    if (v < 0x80) {
      n += 1;
    } else if (v < 0x800) {
      n += 2;
    } else if (v < 0x10000) {
      n += 3;
    }
  }
  return n;
}

uint64_t WideToGbkSize(const wchar_t* text, uint64_t len) {
  if (text == nullptr) return 0;
  uint64_t n = 0;
  for (uint64_t i = 0; i < len; ++i) n += static_cast<int64_t>(text[i]) < 0x80 ? 1 : 2;
  return n;
}

uint64_t GbkToWideSize(const char* text, uint64_t len) {
  return text != nullptr && len <= UINT64_MAX / 4 ? 4 * len : 0;
}

// ---- the seven directions -----------------------------------------------------------

int Utf8ToGbkBuf(const char* text, uint64_t len, char* out, uint64_t* outSize) {
  return ConvertBuf("GBK", "UTF-8", text, len, out, outSize);
}
int Utf8ToGbk(const char* text, uint64_t len, std::string* out) {
  return ConvertString<char, char>("GBK", "UTF-8", text, len, Utf8ToGbkSize(text, len), out);
}
int Utf8ToGbkAlloc(char** result, const char* text) {
  const uint64_t len = ByteLen(text);
  return ConvertAlloc("GBK", "UTF-8", text, len, Utf8ToGbkSize(text, len), result);
}

int GbkToUtf8Buf(const char* text, uint64_t len, char* out, uint64_t* outSize) {
  return ConvertBuf("UTF-8", "GBK", text, len, out, outSize);
}
int GbkToUtf8(const char* text, uint64_t len, std::string* out) {
  return ConvertString<char, char>("UTF-8", "GBK", text, len, GbkToUtf8Size(text, len), out);
}
int GbkToUtf8Alloc(char** result, const char* text) {
  const uint64_t len = ByteLen(text);
  return ConvertAlloc("UTF-8", "GBK", text, len, GbkToUtf8Size(text, len), result);
}
char* GbkToUtf8Dup(const char* text, char** result) {
  if (text == nullptr) return nullptr;
  const uint64_t len = strlen(text);
  const uint64_t estimate = GbkToUtf8Size(text, len);
  char* p = static_cast<char*>(malloc(estimate + 1));
  if (p == nullptr) return nullptr;
  uint64_t size = estimate + 1;
  GbkToUtf8Buf(text, len, p, &size);
  if (result != nullptr) *result = p;
  return p;
}

int Gb2312ToUtf8Buf(const char* text, uint64_t len, char* out, uint64_t* outSize) {
  return ConvertBuf("UTF-8", "GB2312", text, len, out, outSize);
}
int Gb2312ToUtf8(const char* text, uint64_t len, std::string* out) {
  return ConvertString<char, char>("UTF-8", "GB2312", text, len, Gb2312ToUtf8Size(text, len), out);
}

int Utf8ToWideBuf(const char* text, uint64_t len, wchar_t* out, uint64_t* outSize) {
  return ConvertBuf(kLoWideCharset, "UTF-8", text, len, out, outSize);
}
int Utf8ToWide(const char* text, uint64_t len, std::wstring* out) {
  return ConvertString<char, wchar_t>(kLoWideCharset, "UTF-8", text, len,
                                      Utf8ToWideSize(text, len), out);
}
int Utf8ToWideAlloc(wchar_t** result, const char* text) {
  const uint64_t len = ByteLen(text);
  return ConvertAlloc(kLoWideCharset, "UTF-8", text, len, Utf8ToWideSize(text, len), result);
}

int WideToUtf8Buf(const wchar_t* text, uint64_t len, char* out, uint64_t* outSize) {
  return ConvertBuf("UTF-8", kLoWideCharset, text, len, out, outSize);
}
int WideToUtf8(const wchar_t* text, uint64_t len, std::string* out) {
  return ConvertString<wchar_t, char>("UTF-8", kLoWideCharset, text, len,
                                      WideToUtf8Size(text, len), out);
}
int WideToUtf8Alloc(char** result, const wchar_t* text) {
  const uint64_t len = WideLen(text);
  return ConvertAlloc("UTF-8", kLoWideCharset, text, len, WideToUtf8Size(text, len), result);
}

int WideToGbkBuf(const wchar_t* text, uint64_t len, char* out, uint64_t* outSize) {
  return ConvertBuf("GBK", kLoWideCharset, text, len, out, outSize);
}
int WideToGbk(const wchar_t* text, uint64_t len, std::string* out) {
  return ConvertString<wchar_t, char>("GBK", kLoWideCharset, text, len, WideToGbkSize(text, len),
                                      out);
}
int WideToGbkAlloc(char** result, const wchar_t* text) {
  const uint64_t len = WideLen(text);
  return ConvertAlloc("GBK", kLoWideCharset, text, len, WideToGbkSize(text, len), result);
}

int GbkToWideBuf(const char* text, uint64_t len, wchar_t* out, uint64_t* outSize) {
  return ConvertBuf(kLoWideCharset, "GBK", text, len, out, outSize);
}
int GbkToWide(const char* text, uint64_t len, std::wstring* out) {
  return ConvertString<char, wchar_t>(kLoWideCharset, "GBK", text, len, GbkToWideSize(text, len),
                                      out);
}
int GbkToWideAlloc(wchar_t** result, const char* text) {
  const uint64_t len = ByteLen(text);
  return ConvertAlloc(kLoWideCharset, "GBK", text, len, GbkToWideSize(text, len), result);
}

// ---- percent decoding ------------------------------------------------------------------

namespace {

int Hex(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

int UrlDecode(std::string* out, const char* bytes, uint64_t len) {
  if (out == nullptr) return -1;
  std::string s;  // the input may be *out itself
  int result = 0;
  for (uint64_t i = 0; bytes != nullptr && i < len; ++i) {
    const char c = bytes[i];
    if (c != '%') {
      s.push_back(c);
      continue;
    }
    if (len - i - 1 < 2) {
      result = -1;
      break;
    }
    const int hi = Hex(static_cast<unsigned char>(bytes[i + 1]));
    const int lo = Hex(static_cast<unsigned char>(bytes[i + 2]));
    if (hi < 0 || lo < 0) {
      s.push_back(c);  // not an escape: kept as it came
      continue;
    }
    s.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  out->swap(s);
  return result;
}

int UrlEncodeWide(std::wstring* out, const char* bytes, uint64_t len) {
  if (out == nullptr) return -1;
  const std::string s =
      bytes == nullptr ? std::string() : foundation::percentEncode(std::string_view(bytes, len), kUrlKeptMarks);
  out->clear();
  GbkToWide(s.data(), s.size(), out);
  return 0;
}

int UrlDecodeWide(std::wstring* out, const char* bytes, uint64_t len) {
  if (out == nullptr) return -1;
  std::string s;
  const int r = UrlDecode(&s, bytes, len);
  out->clear();
  GbkToWide(s.data(), s.size(), out);
  return r;
}

// ---- string wrappers --------------------------------------------------------------------

std::wstring StrGbkToWide(const char* text) {
  std::wstring s;
  if (text != nullptr) GbkToWide(text, strlen(text), &s);
  return s;
}

std::string StrWideToGbk(const wchar_t* text) {
  std::string s;
  if (text != nullptr) WideToGbk(text, wcslen(text), &s);
  return s;
}

std::string StrWideToUtf8(const wchar_t* text) {
  std::string s;
  if (text != nullptr) WideToUtf8(text, wcslen(text), &s);
  return s;
}

std::string StrGbkToUtf8(const char* text) {
  std::string s;
  if (text != nullptr) GbkToUtf8(text, strlen(text), &s);
  return s;
}

// ---- cutting at a character boundary ---------------------------------------------------

size_t Utf8CutLength(const char* text, size_t len, size_t max) {
  if (text == nullptr) return 0;
  if (len <= max) return len;
  size_t cut = max;
  // the first byte left out must not continue a character that was kept
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

void Utf8CopyCut(char* dst, size_t size, const char* src) {
  if (dst == nullptr || size == 0) return;
  const size_t n = src != nullptr ? Utf8CutLength(src, strlen(src), size - 1) : 0;
  if (n > 0) memmove(dst, src, n);
  dst[n] = '\0';
}
