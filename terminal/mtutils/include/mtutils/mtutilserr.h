// Error codes and shared types of the utility library.
#ifndef MTUTILS_MTUTILSERR_H
#define MTUTILS_MTUTILSERR_H

#include "nex/nextypes.h"

// Error code of the library: MtMakeErrCode(17, 0, id, 0) = 170000000 + id.
constexpr u32 MtUtilsErrCode(u32 dwId) { return 170000000u + dwId; }

#define MTUTILS_ERR_EXIST 0u   // the thing to create exists already (not a success)
#define MTUTILS_ERR_BUF 1u     // output buffer missing or too small
#define MTUTILS_ERR_SEQ 2u     // malformed character sequence
#define MTUTILS_ERR_NOMEM 3u   // out of memory
#define MTUTILS_ERR_IP 4u      // text is not a valid IPv4 address
#define MTUTILS_ERR_ARG 7u     // missing or empty argument
#define MTUTILS_ERR_FILE 8u    // file or directory cannot be opened or created

// printf-style print function (the module log's MtPrintf is one).
typedef void (*TMtPrintFunc)(const char* szFormat, ...);

#endif  // MTUTILS_MTUTILSERR_H
