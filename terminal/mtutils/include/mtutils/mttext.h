// Text functions of the utility library: UTF-8, UCS-2 and GBK conversion,
// UTF-8 checks and bounded copying, GUID text, case changes, integer text,
// MD5 digests, CRCs and string hashes.
//
// UCS-2 text is little-endian: two bytes per character, low byte first.
// Conversions take the source, an output buffer with its capacity in bytes and
// an out-parameter for the output length in bytes; the output is not
// terminated. A missing or too small output buffer gives MtUtilsErrCode(1)
// with the needed length in the out-parameter. All functions are reentrant.
#ifndef MTUTILS_MTTEXT_H
#define MTUTILS_MTTEXT_H

#include "mtutils/mtutilserr.h"

// Most bytes MtUcs2ToGbk (and so MtUtf8ToGbk) writes; longer texts are cut.
#define MTUTILS_GBK_OUT_MAX 1024u

extern "C" {

// ---- Character sets ---------------------------------------------------------------

// Terminated UTF-8 (one to three bytes per character) to UCS-2. 0;
// MtUtilsErrCode(2) with length 0 for a four-byte or malformed sequence;
// 1 with length 0 for a missing source.
u32 MtUtf8ToUcs2(const char* pchUtf8, u8* pbyOut, u32 dwOutSize, u32* pdwOutLen);
// UCS-2 of dwInLen bytes (a zero character ends it earlier) to UTF-8. 1 for a
// missing source.
u32 MtUcs2ToUtf8(const u8* pbyUcs2, u32 dwInLen, char* pchOut, u32 dwOutSize, u32* pdwOutLen);
// UCS-2 to GBK, at most 1024 output bytes. ASCII stays one byte; a character
// GBK cannot encode becomes "?". 1 for a missing source.
u32 MtUcs2ToGbk(const u8* pbyUcs2, u32 dwInLen, char* pchOut, u32 dwOutSize, u32* pdwOutLen);
// Terminated GBK to UCS-2. A code GBK does not map becomes "?"; a lead byte
// at the end of the text ends it. 1 for a missing source.
u32 MtGbkToUcs2(const char* pchGbk, u8* pbyOut, u32 dwOutSize, u32* pdwOutLen);
// The two-step conversions: MtUtilsErrCode(7) for a missing source,
// MtUtilsErrCode(3) when out of memory, else the second step's result.
u32 MtUtf8ToGbk(const char* pchUtf8, char* pchOut, u32 dwOutSize, u32* pdwOutLen);
u32 MtGbkToUtf8(const char* pchGbk, char* pchOut, u32 dwOutSize, u32* pdwOutLen);
// The GBK code of one UCS-2 value, lead byte in the high byte (a value below
// 0x100 is the one byte 0x80, the euro sign); 0 when GBK has no code for it.
u16 MtUcs2CharToGbk(u16 wUcs2);

// ---- UTF-8 and plain text --------------------------------------------------------------

// 1 when the terminated text is UTF-8 of one- to three-byte characters with
// proper continuation bytes, else 0 (also for null).
BOOL32 MtIsUtf8Str(const char* pchText);
// Copies the longest prefix of whole characters (one byte below 0x80; 110xxxxx
// plus one non-zero byte; 1110xxxx plus two non-zero bytes) that fits in
// dwSize - 1 bytes and terminates it. Nothing is written for a null argument
// or a size of 0. Returns 0.
u32 MtUtf8SafeCopy(const char* pchSrc, char* pchDst, u32 dwSize);

struct TMtGuid {
  u64 qwData1;  // an unsigned 32-bit value
  u16 wData2;
  u16 wData3;
  u8 abyData4[8];
};
// "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x" with its terminator,
// at most dwOutLen bytes of it copied (so 36 or less leaves it unterminated).
// 1 when dwGuidSize is smaller than the record or an argument is null, else 0.
u32 MtGuidToStr(const TMtGuid* ptGuid, u32 dwGuidSize, char* pchOut, u32 dwOutLen);
// In place, ASCII letters only. 1 for null, else 0.
u32 MtStrToLower(char* pchText);
u32 MtStrToUpper(char* pchText);
u32 MtStrReplaceChar(char* pchText, char chOld, char chNew);
// The value in base 2..36 (digits 0-9 then A-Z), terminated; a minus sign only
// in base 10, other bases print the 32-bit two's complement. The buffer holds
// at least 34 bytes. Another base writes an empty text. Returns the buffer.
char* MtItoa(s32 nValue, char* pchBuf, s32 nBase);

// ---- Digests, codes, checksums -------------------------------------------------------------

// MD5 (RFC 1321) as 32 lower-case hex digits and a terminator (33 bytes).
// 0; MtUtilsErrCode(7) for a null output or null data with a length.
u32 MtMd5String(const void* pData, u32 dwLen, char* pchOut);
// MD5 of a file's contents. 0; MtUtilsErrCode(8) when it cannot be opened or
// read (the output is then left untouched); MtUtilsErrCode(7) for null.
u32 MtMd5File(const char* pchPath, char* pchOut);

// CRCs without reflection or final XOR, register 0 at start. CRC-16: 0x8005
// ("abc" gives 0xCADB); CRC-32: 0x04C11DB7 ("abc" gives 0x2C17398C); CRC-4:
// x^4 + x + 1 ("abc" gives 0xE). 0; MtUtilsErrCode(7) for missing data, a
// length of 0 or a null output.
u32 MtCalcCrc4(const u8* pbyData, u32 dwLen, u8* pbyCrc);
u32 MtCalcCrc16(const u8* pbyData, u32 dwLen, u16* pwCrc);
u32 MtCalcCrc32(const u8* pbyData, u32 dwLen, u32* pdwCrc);
// CRC-32 of a file in 256-byte blocks, the register flushed after every block
// (so it equals MtCalcCrc32 only for files of at most 256 bytes).
// MtUtilsErrCode(8) when it cannot be opened or read.
u32 MtCalcFileCrc32(const char* pchPath, u32* pdwCrc);

// Type 1: h = h * 65599 + c; type 2: the ELF hash masked with 0x7FFFFFFF;
// characters as signed bytes. 1 for another type (output unchanged);
// MtUtilsErrCode(7) for a null text or output.
u32 MtStrHash(const char* pchText, u32* pdwHash, u32 dwType);

}  // extern "C"

#endif  // MTUTILS_MTTEXT_H
