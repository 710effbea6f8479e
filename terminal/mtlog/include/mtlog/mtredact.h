// The one printer for schema messages in logs, debug prints and dumps. Use
// it wherever DebugString / ShortDebugString would be used.
//
// Prints a message in the text form of DebugString with:
// - the value of every field whose name looks secret replaced by
//   "<redacted>" (a whole sub-message too), by the name rule of the platform
//   (redact/redact.h): "account_token", "achPassword", "passWord" and
//   "sock5password" are masked while "keyboard", "keyframe", "pubkey" and
//   "key_type" are not.
//   Truth values and enumerations are never masked (they cannot hold one).
// - bytes fields shown only as "<N bytes>": they may hold serialized
//   messages. The body content of a TMessage (mt.TMsgBody) is the exception:
//   it is parsed as the message its name gives and printed redacted in
//   braces ("<N bytes>" when it does not parse).
// - unknown fields shown as "<number>: <unknown>", without content.
// The rule applies at any depth: nested messages, each element of repeated
// fields and messages inside TMessage bodies.
//
// Thread safety: every function may be called from any thread; they keep no
// state beyond constant tables.
#ifndef MTLOG_MTREDACT_H
#define MTLOG_MTREDACT_H

#include <string>

namespace google {
namespace protobuf {
class Message;
}  // namespace protobuf
}  // namespace google

// Multi-line text form ("name: value\n", nested messages in braces), secrets
// masked. Never fails; an empty message gives "".
std::string MtRedactedDebugString(const google::protobuf::Message& tMsg);

// The same on one line, fields separated by blanks (for module log lines).
std::string MtRedactedShortDebugString(const google::protobuf::Message& tMsg);

// True when a field of this name holds a secret (the platform's name rule;
// false for null). For printers of records other than schema messages, so
// that one rule decides.
bool MtIsSecretFieldName(const char* pchName);

// Module log line of a message: the caller's formatted text, a blank and the
// message on one line, secrets masked, cut to MT_LOG_TEXT_MAX characters.
// Each is gated like its plain printer of mtlog.h (MtLogError, MtLogWarn,
// MtLogInfo, MtLogDebug); the message is printed only when the line is
// written.
void MtLogErrorMsg(const std::string& strTag, const google::protobuf::Message& tMsg,
                   const char* szFormat, ...) __attribute__((format(printf, 3, 4)));
void MtLogWarnMsg(const std::string& strTag, const google::protobuf::Message& tMsg,
                  const char* szFormat, ...) __attribute__((format(printf, 3, 4)));
void MtLogInfoMsg(const std::string& strTag, const google::protobuf::Message& tMsg,
                  const char* szFormat, ...) __attribute__((format(printf, 3, 4)));
void MtLogDebugMsg(const std::string& strTag, const google::protobuf::Message& tMsg,
                   const char* szFormat, ...) __attribute__((format(printf, 3, 4)));

#endif  // MTLOG_MTREDACT_H
