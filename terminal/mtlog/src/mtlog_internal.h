// Shared between the module printers and the message printers of mtredact.
#ifndef MTLOG_SRC_MTLOG_INTERNAL_H
#define MTLOG_SRC_MTLOG_INTERNAL_H

#include <string>

#include "nex/nextypes.h"

namespace mtlog {

enum class EmGate {
  Always,  // written always
  Error,   // written always; echoed to the console only while the printf switch is on
  Info,    // the all-on flag or the tag's info switch
  Debug,   // the tag's debug switch
};

// Whether a line of this gate is written now; *pbConsole tells whether it
// may be shown on the console.
bool GatePasses(EmGate emGate, const std::string& strTag, bool* pbConsole);
// Hands a finished line (at most MT_LOG_TEXT_MAX characters) to the hook and
// the log stack.
void WriteLine(u32 dwLevel, const std::string& strTag, const char* pchText, bool bConsole);

}  // namespace mtlog

#endif  // MTLOG_SRC_MTLOG_INTERNAL_H
