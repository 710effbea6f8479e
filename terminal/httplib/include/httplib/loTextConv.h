// Character-set conversions between GBK, GB2312, UTF-8 and wide texts (one
// wchar_t per character holding its code point), on glibc iconv; and percent
// decoding of URL text into strings.
//
// Converters are opened once per thread and encoding pair and reused, so every
// function may be called from any thread without a lock.
//
// Forms of each direction:
//   *Size(text, len)            output size (bytes or wide elements) that the
//                               buffer form needs, without the terminator
//   *Buf(text, len, out, &size) size in: room in bytes or elements (the
//                               terminator included); 0 writes nothing and
//                               returns 0. Out: the output size. Returns the
//                               last iconv result (-1 when the conversion
//                               failed or stopped early; out then holds what
//                               fitted, terminated). Never writes past size.
//   string form (text, len, &s) -1 and s untouched when the estimate is 0;
//                               else 0 and s = what was converted
//   *Alloc(&result, text)       NUL-terminated input; malloc'd output that the
//                               caller frees; returns the output size, or -1
//                               (estimate 0 or no memory; *result untouched)
// Bad input: UTF-8 input gets "?" per bad sequence (see IconvConvert); other
// inputs stop at the first bad sequence.
#ifndef HTTPLIB_LOTEXTCONV_H
#define HTTPLIB_LOTEXTCONV_H

#include <cstddef>
#include <cstdint>
#include <string>

// The iconv name of the wide side.
extern const char* const kLoWideCharset;

// One conversion with the calling thread's converter for (to, from); in,
// inLeft, out and outLeft advance as with iconv. UTF-8 input that fails is
// repaired: "?" (one output unit) is written and 3 input bytes are skipped,
// until fewer than 4 input bytes or fewer than 2 units of room remain (-1).
// A terminator unit is written after the output when room is left (not
// counted). Returns -1 when the pair cannot be opened, else the last iconv
// result. The unit is a wchar_t when `to` is kLoWideCharset, else a byte.
int IconvConvert(const char* to, const char* from, char** in, size_t* inLeft, char** out,
                 size_t* outLeft);

uint64_t Utf8ToGbkSize(const char* text, uint64_t len);
int Utf8ToGbkBuf(const char* text, uint64_t len, char* out, uint64_t* outSize);
int Utf8ToGbk(const char* text, uint64_t len, std::string* out);
int Utf8ToGbkAlloc(char** result, const char* text);

uint64_t GbkToUtf8Size(const char* text, uint64_t len);
int GbkToUtf8Buf(const char* text, uint64_t len, char* out, uint64_t* outSize);
int GbkToUtf8(const char* text, uint64_t len, std::string* out);
int GbkToUtf8Alloc(char** result, const char* text);
// UTF-8 copy of a NUL-terminated GBK text, malloc'd, also stored in *result;
// null when memory is short or the text is null. Empty input gives "".
char* GbkToUtf8Dup(const char* text, char** result);

uint64_t Gb2312ToUtf8Size(const char* text, uint64_t len);
int Gb2312ToUtf8Buf(const char* text, uint64_t len, char* out, uint64_t* outSize);
int Gb2312ToUtf8(const char* text, uint64_t len, std::string* out);

uint64_t Utf8ToWideSize(const char* text, uint64_t len);
int Utf8ToWideBuf(const char* text, uint64_t len, wchar_t* out, uint64_t* outSize);
int Utf8ToWide(const char* text, uint64_t len, std::wstring* out);
int Utf8ToWideAlloc(wchar_t** result, const char* text);

uint64_t WideToUtf8Size(const wchar_t* text, uint64_t len);
int WideToUtf8Buf(const wchar_t* text, uint64_t len, char* out, uint64_t* outSize);
int WideToUtf8(const wchar_t* text, uint64_t len, std::string* out);
int WideToUtf8Alloc(char** result, const wchar_t* text);

uint64_t WideToGbkSize(const wchar_t* text, uint64_t len);
int WideToGbkBuf(const wchar_t* text, uint64_t len, char* out, uint64_t* outSize);
int WideToGbk(const wchar_t* text, uint64_t len, std::string* out);
int WideToGbkAlloc(char** result, const wchar_t* text);

uint64_t GbkToWideSize(const char* text, uint64_t len);
int GbkToWideBuf(const char* text, uint64_t len, wchar_t* out, uint64_t* outSize);
int GbkToWide(const char* text, uint64_t len, std::wstring* out);
int GbkToWideAlloc(wchar_t** result, const char* text);

// What the terminal's percent-encoding (foundation::percentEncode) keeps
// besides ASCII letters, digits and "-._~": a space becomes "%20", every other
// byte "%XX" (upper-case hex).
constexpr char kUrlKeptMarks[] = "!'()*";
// "%" and two hex digits give that byte; a "%" not followed by two hex digits
// is copied as it is; every other byte is copied. Replaces *out. -1 when a
// "%" has fewer than two bytes after it (*out keeps what came before), else 0.
int UrlDecode(std::string* out, const char* bytes, uint64_t len);
// Encode (as above) or decode, then GBK to wide. 0, or -1 as UrlDecode.
int UrlEncodeWide(std::wstring* out, const char* bytes, uint64_t len);
int UrlDecodeWide(std::wstring* out, const char* bytes, uint64_t len);

// String wrappers: an empty result when the conversion fails (or for null).
std::wstring StrGbkToWide(const char* text);
std::string StrWideToGbk(const wchar_t* text);
std::string StrWideToUtf8(const wchar_t* text);
std::string StrGbkToUtf8(const char* text);

// Longest prefix of at most `max` bytes of text that ends on a UTF-8 character
// boundary (a partial multi-byte sequence at the cut is left out).
size_t Utf8CutLength(const char* text, size_t len, size_t max);
// Copies src into dst[size] cut at a character boundary, always terminated.
void Utf8CopyCut(char* dst, size_t size, const char* src);

#endif  // HTTPLIB_LOTEXTCONV_H
