// The checks of one request before the XML-RPC library sees it: its HTTP
// header and its body. Pure functions, any task.
#ifndef MTXMLRPC_MTRPCREQUEST_H
#define MTXMLRPC_MTRPCREQUEST_H

#include <cstddef>
#include <string>

#include "nex/nextypes.h"

struct TMtRpcHead {
  int nStatus = 0;             // 0 to serve, else the HTTP status to refuse with
  const char* pchReason = "";  // its reason phrase, and why, for the log
  bool bKeepAlive = true;      // after the answer
  u32 dwLength = 0;            // the body's length when served
};

// The header block up to and including its blank line (bare "\n" line ends
// are taken too). dwBodyMax bounds Content-Length.
TMtRpcHead MtRpcParseHead(const std::string& strHead, u32 dwBodyMax);

// A Host value that names this machine's loopback: "localhost", 127.x.x.x
// or [::1], each with an optional port.
bool MtRpcHostIsLoopback(const std::string& strHost);

enum EmMtRpcBody {
  emMtRpcBodyOk = 0,
  emMtRpcBodyNotXml,        // not well-formed (also: not UTF-8 where it says so)
  emMtRpcBodyNotCall,       // no methodCall root, or not exactly one methodName
  emMtRpcBodyMarkup,        // comments, CDATA, processing instructions, a document type
  emMtRpcBodyTooDeep,       // arrays and structs nested deeper than allowed
  emMtRpcBodyBadMethodName, // not an identifier, or spelled so that the library reads another
};
// The text of a fault reply or log line for each result.
const char* MtRpcBodyText(EmMtRpcBody emResult);

// A streaming pass over the body with expat: the document's structure, not
// its text, so names and strings that look like tags count for nothing.
// *pstrMethod receives the method name when the result is emMtRpcBodyOk.
EmMtRpcBody MtRpcCheckBody(const char* pchBody, size_t nLen, u32 dwMaxNesting, std::string* pstrMethod);

#endif  // MTXMLRPC_MTRPCREQUEST_H
