// Address and dial-string functions of the utility library.
//
// Host order: the first dotted part is the most significant byte. Network
// order: the address as it lies in a socket address (the first part in the
// lowest-addressed byte). Dotted text is at most 15 characters; output
// buffers for dotted text hold at least 16 bytes. All functions are reentrant.
#ifndef MTUTILS_MTADDR_H
#define MTUTILS_MTADDR_H

#include "mtutils/mtutilserr.h"

#define MTUTILS_IPV4_STR_MAX 15

extern "C" {

u32 MtHtonl(u32 dwValue);
// "%d.%d.%d.%d" of a network-order (lowest-addressed byte first) or a
// host-order address into a buffer of at least 16 bytes. 0, or
// MtUtilsErrCode(7) for a null buffer.
u32 MtIpU32ToStr(u32 dwNetIp, char* pchBuf);
u32 MtHostIpToStr(u32 dwHostIp, char* pchBuf);
// 1 for dotted IPv4 text: four parts of one to three digits, no leading zero
// unless the part is "0", each below 256; nothing else (no spaces or signs).
BOOL32 MtIsValidIpStr(const char* pchText);
// 0 with the address, or MtUtilsErrCode(4) for text that is not valid (or null).
u32 MtIpStrToU32(const char* pchText, u32* pdwHostIp);
u32 MtIpStrToNetU32(const char* pchText, u32* pdwNetIp);
// 1 for every value (every 32-bit value prints as valid text).
BOOL32 MtIsValidIpU32(u32 dwHostIp);
// 1 for 224.0.0.0..239.255.255.255, else 0; the text form gives
// MtUtilsErrCode(4) for invalid text.
u32 MtIsMulticastIpStr(const char* pchText);
BOOL32 MtIsMulticastIp(u32 dwHostIp);
// 1 when every bit outside the mask is set in the address; 0 otherwise, also
// for invalid text.
BOOL32 MtIsBroadcastIpStr(const char* pchIp, const char* pchMask);
BOOL32 MtIsBroadcastIp(u32 dwHostIp, u32 dwHostMask);
// 1 when the mask is contiguous and the address is neither the network nor
// the broadcast address under it.
BOOL32 MtIsValidHostIp(u32 dwHostIp, u32 dwHostMask);
// Class default mask in host order: 255.0.0.0 below 128.0.0.0, 255.255.255.0
// from 192.0.0.0 up, else 255.255.0.0.
u32 MtGetDefaultMask(u32 dwHostIp);

// Text forms of inet_ntop and inet_pton. Ntop: 1 when the text and its
// terminator fit in dwSize, else 0 and nothing written. IPv6 text: lower-case
// groups without leading zeros, the first longest run of two or more zero
// groups as "::", an IPv4 tail for ::a.b.c.d and ::ffff:a.b.c.d. Pton: 1 when
// valid, else 0 (output untouched); IPv4 parts may carry leading zeros, IPv6
// groups more than four digits when the value fits 16 bits, and a dotted IPv4
// tail is read in the last 32 bits.
BOOL32 MtInetNtop4(const u8* pbyAddr, char* pchBuf, u32 dwSize);
BOOL32 MtInetNtop6(const u8* pbyAddr, char* pchBuf, u32 dwSize);
BOOL32 MtInetPton4(const char* pchText, u8* pbyAddr);
BOOL32 MtInetPton6(const char* pchText, u8* pbyAddr);
BOOL32 MtIsValidIpv6Str(const char* pchText);

// 1 when not empty and every character is a digit, "*" or "#".
BOOL32 MtIsE164Str(const char* pchText);
// 0 dotted address, 1 dial number, 2 anything else (dwLen characters read).
u32 MtParseAddrType(const char* pchText, u32 dwLen);
// Splits "number@address" or "address#number" into terminated parts, each cut
// to its buffer size - 1 (both buffers are cleared first). 1 when the address
// is valid dotted IPv4 and the number is empty or all digits, else 0.
BOOL32 MtSplitCalledInfo(const char* pchText, char* pchAddr, u32 dwAddrSize, char* pchNum,
                         u32 dwNumSize);

}  // extern "C"

#endif  // MTUTILS_MTADDR_H
