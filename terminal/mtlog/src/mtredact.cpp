// The redacting printer of schema messages.
#include "mtlog/mtredact.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/unknown_field_set.h>

#include "mtlog/mtlog.h"
#include "mtlog_internal.h"

namespace pb = google::protobuf;

namespace {

// ---- The name rule -------------------------------------------------------------------
// A field name is cut into word parts at '_' and other non-alphanumerics, at
// letter/digit changes and at lower-to-upper case changes ("achPassword" ->
// ach|password, "sock5password" -> sock|5|password, "XMLKey" -> xml|key).

// A part names a secret when it is one of these words or ends with one
// ("userpwd", "encryptedkey", "oauth_consumer_secret").
constexpr const char* kSecretWords[] = {
    "password", "passwd", "pwd", "passphrase", "secret", "token", "key", "psk",
    "credential", "credentials",
};

// Parts that end like a secret word and are ordinary words.
constexpr const char* kPlainWords[] = {
    "monkey", "donkey", "turkey", "hockey", "jockey", "whiskey", "hotkey", "pubkey", "publickey",
};

// A secret word part directly followed by one of these describes the secret
// (its size, kind, where it is kept) instead of holding it: "key_type",
// "pwd_len", "key_path", "max_key_frame_interval".
constexpr const char* kQualifierWords[] = {
    "len", "length", "size", "count", "num", "type", "kind", "id", "alg", "algorithm",
    "path", "file", "frame", "interval", "source", "mode", "flag", "index", "format",
};

// Bytes fields whose content is a schema message named by a sibling field:
// the content is printed as that message, redacted.
struct TNamedPayload {
  const char* pchMessage;  // full name of the holding message
  const char* pchNameField;
  const char* pchPayloadField;
};
constexpr TNamedPayload kNamedPayloads[] = {
    {"mt.TMsgBody", "name", "content"},
};

constexpr int kMaxDepth = 64;
constexpr const char* kRedacted = "<redacted>";

bool EndsWith(const std::string& s, const char* w) {
  size_t n = strlen(w);
  return s.size() >= n && s.compare(s.size() - n, n, w) == 0;
}

template <size_t N>
bool InList(const std::string& s, const char* const (&list)[N]) {
  for (const char* w : list) {
    if (s == w) return true;
  }
  return false;
}

std::vector<std::string> SplitParts(const char* pchName) {
  std::vector<std::string> parts;
  std::string cur;
  auto flush = [&] {
    if (!cur.empty()) parts.push_back(cur);
    cur.clear();
  };
  const size_t n = strlen(pchName);
  for (size_t i = 0; i < n; i++) {
    const unsigned char c = static_cast<unsigned char>(pchName[i]);
    if (!isalnum(c)) {
      flush();
      continue;
    }
    if (!cur.empty()) {
      const unsigned char prev = static_cast<unsigned char>(pchName[i - 1]);
      const bool digitChange = (isdigit(c) != 0) != (isdigit(prev) != 0);
      const bool lowerToUpper = isupper(c) && islower(prev);
      const bool acronymEnd = isupper(c) && isupper(prev) && i + 1 < n &&
                              islower(static_cast<unsigned char>(pchName[i + 1]));
      if (digitChange || lowerToUpper || acronymEnd) flush();
    }
    cur.push_back(static_cast<char>(tolower(c)));
  }
  flush();
  return parts;
}

bool IsSecretPart(const std::string& strPart) {
  for (const char* w : kPlainWords) {
    if (EndsWith(strPart, w)) return false;
  }
  for (const char* w : kSecretWords) {
    if (EndsWith(strPart, w)) return true;
  }
  return false;
}

// Truth values and enumerations cannot carry a secret.
bool IsSecretField(const pb::FieldDescriptor* f) {
  if (f->cpp_type() == pb::FieldDescriptor::CPPTYPE_BOOL ||
      f->cpp_type() == pb::FieldDescriptor::CPPTYPE_ENUM) {
    return false;
  }
  return MtIsSecretFieldName(f->name().c_str());
}

const pb::TextFormat::Printer& ValuePrinter() {
  static const pb::TextFormat::Printer* s_pcPrinter = new pb::TextFormat::Printer();
  return *s_pcPrinter;
}

class CRedactPrinter {
 public:
  explicit CRedactPrinter(bool bSingleLine) : m_bSingle(bSingleLine) {}

  void Message(const pb::Message& tMsg, int nDepth) {
    const pb::Reflection* r = tMsg.GetReflection();
    std::vector<const pb::FieldDescriptor*> fields;
    r->ListFields(tMsg, &fields);
    const TNamedPayload* ptPayload = FindPayload(tMsg);
    for (const pb::FieldDescriptor* f : fields) {
      const std::string strName = FieldName(f);
      const int nCount = f->is_repeated() ? r->FieldSize(tMsg, f) : 1;
      for (int i = 0; i < nCount; i++) {
        if (IsSecretField(f)) {
          Line(nDepth, strName, kRedacted);
        } else if (f->cpp_type() == pb::FieldDescriptor::CPPTYPE_MESSAGE) {
          const pb::Message& sub = f->is_repeated() ? r->GetRepeatedMessage(tMsg, f, i)
                                                    : r->GetMessage(tMsg, f);
          Nested(nDepth, strName, sub);
        } else if (f->type() == pb::FieldDescriptor::TYPE_BYTES) {
          const std::string strValue = f->is_repeated() ? r->GetRepeatedString(tMsg, f, i)
                                                        : r->GetString(tMsg, f);
          Bytes(tMsg, nDepth, f, strName, strValue, ptPayload);
        } else {
          std::string strValue;
          ValuePrinter().PrintFieldValueToString(tMsg, f, f->is_repeated() ? i : -1, &strValue);
          Line(nDepth, strName, strValue);
        }
      }
    }
    // Unknown fields may come from a newer schema; their content is not shown.
    const pb::UnknownFieldSet& unknown = r->GetUnknownFields(tMsg);
    for (int i = 0; i < unknown.field_count(); i++) {
      Line(nDepth, std::to_string(unknown.field(i).number()), "<unknown>");
    }
  }

  std::string Take() {
    if (m_bSingle && !m_strOut.empty() && m_strOut.back() == ' ') m_strOut.pop_back();
    return std::move(m_strOut);
  }

 private:
  static std::string FieldName(const pb::FieldDescriptor* f) {
    if (f->is_extension()) return "[" + f->full_name() + "]";
    if (f->type() == pb::FieldDescriptor::TYPE_GROUP) return f->message_type()->name();
    return f->name();
  }

  static const TNamedPayload* FindPayload(const pb::Message& tMsg) {
    for (const TNamedPayload& p : kNamedPayloads) {
      if (tMsg.GetDescriptor()->full_name() == p.pchMessage) return &p;
    }
    return nullptr;
  }

  void Indent(int nDepth) {
    if (!m_bSingle) m_strOut.append(static_cast<size_t>(nDepth) * 2, ' ');
  }
  void End() { m_strOut.push_back(m_bSingle ? ' ' : '\n'); }

  void Line(int nDepth, const std::string& strName, const std::string& strValue) {
    Indent(nDepth);
    m_strOut += strName;
    m_strOut += ": ";
    m_strOut += strValue;
    End();
  }

  void Nested(int nDepth, const std::string& strName, const pb::Message& sub) {
    if (nDepth >= kMaxDepth) {
      Line(nDepth, strName, "<too deep>");
      return;
    }
    Indent(nDepth);
    m_strOut += strName;
    m_strOut += " {";
    End();
    Message(sub, nDepth + 1);
    Indent(nDepth);
    m_strOut += "}";
    End();
  }

  // Bytes may hold anything, serialized messages with secrets included:
  // only a content that names its own type is opened (and redacted).
  void Bytes(const pb::Message& tMsg, int nDepth, const pb::FieldDescriptor* f,
             const std::string& strName, const std::string& strValue,
             const TNamedPayload* ptPayload) {
    if (ptPayload != nullptr && f->name() == ptPayload->pchPayloadField && !f->is_repeated()) {
      std::unique_ptr<pb::Message> pcInner = ParsePayload(tMsg, ptPayload, strValue);
      if (pcInner != nullptr) {
        Nested(nDepth, strName, *pcInner);
        return;
      }
    }
    Line(nDepth, strName, "<" + std::to_string(strValue.size()) + " bytes>");
  }

  static std::unique_ptr<pb::Message> ParsePayload(const pb::Message& tMsg,
                                                   const TNamedPayload* ptPayload,
                                                   const std::string& strValue) {
    const pb::Descriptor* d = tMsg.GetDescriptor();
    const pb::FieldDescriptor* fName = d->FindFieldByName(ptPayload->pchNameField);
    if (fName == nullptr || fName->is_repeated() ||
        fName->cpp_type() != pb::FieldDescriptor::CPPTYPE_STRING) {
      return nullptr;
    }
    const std::string strType = tMsg.GetReflection()->GetString(tMsg, fName);
    const pb::Descriptor* dInner = d->file()->pool()->FindMessageTypeByName(strType);
    if (dInner == nullptr) return nullptr;
    const pb::Message* pcProto = tMsg.GetReflection()->GetMessageFactory()->GetPrototype(dInner);
    if (pcProto == nullptr) return nullptr;
    std::unique_ptr<pb::Message> pcInner(pcProto->New());
    if (!pcInner->ParsePartialFromString(strValue)) return nullptr;
    return pcInner;
  }

  bool m_bSingle;
  std::string m_strOut;
};

std::string Print(const pb::Message& tMsg, bool bSingle) {
  CRedactPrinter c(bSingle);
  c.Message(tMsg, 0);
  return c.Take();
}

void VMsgLine(mtlog::EmGate emGate, u32 dwLevel, const std::string& strTag,
              const pb::Message& tMsg, const char* szFormat, va_list ap) {
  bool bConsole = true;
  if (szFormat == nullptr || !mtlog::GatePasses(emGate, strTag, &bConsole)) return;
  std::unique_ptr<char[]> pchText(new char[MT_LOG_TEXT_MAX + 1]);
  if (vsnprintf(pchText.get(), MT_LOG_TEXT_MAX + 1, szFormat, ap) < 0) return;
  std::string strLine(pchText.get());
  if (!strLine.empty()) strLine.push_back(' ');
  strLine += Print(tMsg, true);
  if (strLine.size() > MT_LOG_TEXT_MAX) strLine.resize(MT_LOG_TEXT_MAX);
  mtlog::WriteLine(dwLevel, strTag, strLine.c_str(), bConsole);
}

}  // namespace

bool MtIsSecretFieldName(const char* pchName) {
  if (pchName == nullptr) return false;
  const std::vector<std::string> parts = SplitParts(pchName);
  for (size_t i = 0; i < parts.size(); i++) {
    if (!IsSecretPart(parts[i])) continue;
    if (i + 1 < parts.size() && InList(parts[i + 1], kQualifierWords)) continue;
    return true;
  }
  return false;
}

std::string MtRedactedDebugString(const pb::Message& tMsg) { return Print(tMsg, false); }

std::string MtRedactedShortDebugString(const pb::Message& tMsg) { return Print(tMsg, true); }

#define MT_REDACT_DEFINE_MSG_PRINTER(name, gate, level)                                         \
  void name(const std::string& strTag, const pb::Message& tMsg, const char* szFormat, ...) { \
    va_list ap;                                                                                 \
    va_start(ap, szFormat);                                                                     \
    VMsgLine(gate, level, strTag, tMsg, szFormat, ap);                                          \
    va_end(ap);                                                                                 \
  }

MT_REDACT_DEFINE_MSG_PRINTER(MtLogErrorMsg, mtlog::EmGate::Error, MT_LOG_LEVEL_ERROR)
MT_REDACT_DEFINE_MSG_PRINTER(MtLogWarnMsg, mtlog::EmGate::Always, MT_LOG_LEVEL_WARN)
MT_REDACT_DEFINE_MSG_PRINTER(MtLogInfoMsg, mtlog::EmGate::Info, MT_LOG_LEVEL_INFO)
MT_REDACT_DEFINE_MSG_PRINTER(MtLogDebugMsg, mtlog::EmGate::Debug, MT_LOG_LEVEL_DEBUG)
#undef MT_REDACT_DEFINE_MSG_PRINTER
