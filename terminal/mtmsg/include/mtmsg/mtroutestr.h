// Routing strings of the envelope header:
//   session string  "%d*%d"     instance address, node  (header session_id,
//                                and each hop of req_path)
//   module string   "%s*%s*%s"  module, first, second   (header user_data);
//                                0xFFFFFFFF is written "INVALID_U32"
// Parsers leave their outputs untouched on failure, so callers initialise
// them first. None of these functions logs. Any thread.
#ifndef MTMSG_MTROUTESTR_H
#define MTMSG_MTROUTESTR_H

#include <string>

#include "nex/nextypes.h"

#define MT_SESSION_STR_MAX 21
#define MT_DST_MODULE_STR_MAX 127
#define MT_INVALID_U32_TEXT "INVALID_U32"

// Note the order: the node comes first here, the text puts the address first.
// Always 1.
BOOL32 MtMakeSessionStr(u32 dwNode, u32 dwInsAddr, std::string& strOut);
// 1 with both outputs set for a valid session string: 3 to 21 characters,
// 1 to 10 before the first star, 1 to 10 after it, each part a number read
// like atoi where a part reading 0 must be exactly "0".
BOOL32 MtParseSessionStr(const std::string& strText, u32& dwNode, u32& dwInsAddr);

// 0 (strOut untouched) for a null module.
BOOL32 MtMakeDstModuleStr(const char* pchModule, u32 dwFirst, u32 dwSecond, std::string& strOut);
// 1 with both numbers when the text begins with the module and, after the
// one character that follows the module, carries "first*second". Only the
// first 64 characters are looked at; a number text longer than 32 characters
// is refused.
BOOL32 MtParseDstModuleStr(const std::string& strText, const char* pchModule, u32& dwFirst,
                           u32& dwSecond);

#endif  // MTMSG_MTROUTESTR_H
