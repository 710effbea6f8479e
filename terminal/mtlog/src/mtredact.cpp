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
#include "redact/redact.h"

namespace pb = google::protobuf;

namespace {

// Bytes fields whose content is a schema message named by a sibling field:
// the content is printed as that message, redacted.
struct TNamedPayload {
  const char* pchMessage;  // full name of the holding message
  const char* pchNameField;
  const char* pchPayloadField;
};
// FindPayload returns the first row that matches, so a message type can have one payload field
// only. A new envelope type needs just a row here.
constexpr TNamedPayload kNamedPayloads[] = {
    {"mt.TMsgBody", "name", "content"},
};

// Bounds the recursion between Message and Nested. Payloads are opened at run time and may contain
// further payloads, so the schema alone sets no limit. The fields of the outermost message are at
// depth 0.
constexpr int kMaxDepth = 64;
const std::string kRedacted(redact::kRedacted);

// Truth values and enumerations cannot carry a secret.
bool IsSecretField(const pb::FieldDescriptor* f) {
  if (f->cpp_type() == pb::FieldDescriptor::CPPTYPE_BOOL ||
      f->cpp_type() == pb::FieldDescriptor::CPPTYPE_ENUM) {
    return false;
  }
  // The rule sees the short field name. For an extension this is the last part of its name, not
  // the bracketed full name that gets printed.
  return MtIsSecretFieldName(f->name().c_str());
}

// Created once and never freed, so printing still works during exit. It gets single values only,
// never a whole message, because it would print nested fields unmasked.
const pb::TextFormat::Printer& ValuePrinter() {
  static const pb::TextFormat::Printer* s_pcPrinter = new pb::TextFormat::Printer();
  return *s_pcPrinter;
}

// Collects the text in m_strOut. Message walks the fields and Nested wraps a sub-message in braces
// and calls Message again, one level deeper. Take ends the use of an object, so each print makes
// its own.
class CRedactPrinter {
 public:
  explicit CRedactPrinter(bool bSingleLine) : m_bSingle(bSingleLine) {}

  void Message(const pb::Message& tMsg, int nDepth) {
    const pb::Reflection* r = tMsg.GetReflection();
    std::vector<const pb::FieldDescriptor*> fields;
    // Lists just the fields that are set, ordered by field number. A message with nothing set
    // therefore adds no text.
    r->ListFields(tMsg, &fields);
    const TNamedPayload* ptPayload = FindPayload(tMsg);
    for (const pb::FieldDescriptor* f : fields) {
      const std::string strName = FieldName(f);
      const int nCount = f->is_repeated() ? r->FieldSize(tMsg, f) : 1;
      for (int i = 0; i < nCount; i++) {
        // This test must stay ahead of the type branches: a sub-message with a secret name becomes
        // a single "<redacted>" and is not entered. Repeated fields are masked element by element,
        // so three secret values give three masked lines and their number stays visible.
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
          // The index -1 is what the text printer expects for a field that is not repeated. String
          // values come back quoted and escaped, so a newline inside a value cannot break the
          // line.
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
    // In single-line mode End puts a blank after each item, so "a: 1 b: 2 " loses its last one
    // here. The multi-line form keeps its final newline.
    if (m_bSingle && !m_strOut.empty() && m_strOut.back() == ' ') m_strOut.pop_back();
    return std::move(m_strOut);
  }

 private:
  // Follows the naming of protobuf's text form: extensions in brackets with their full name,
  // groups under the name of their type.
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
    // Two blanks a level, in the multi-line form only.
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
    // A repeated payload field is not opened, since the single name field could not tell the type
    // of each element.
    if (ptPayload != nullptr && f->name() == ptPayload->pchPayloadField && !f->is_repeated()) {
      // Null covers an unknown type name as well as content that does not parse. Both fall through
      // to the size, such as "<12 bytes>" for 12 bytes of content.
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
    // GetString may only be called on a singular string field; on another kind protobuf's
    // reflection aborts the process. The check keeps a changed schema from ending in that.
    if (fName == nullptr || fName->is_repeated() ||
        fName->cpp_type() != pb::FieldDescriptor::CPPTYPE_STRING) {
      return nullptr;
    }
    const std::string strType = tMsg.GetReflection()->GetString(tMsg, fName);
    // The type is looked up in the pool of the holding message and created by that message's
    // factory, so both come from the same set of descriptors. An unknown name gives null.
    const pb::Descriptor* dInner = d->file()->pool()->FindMessageTypeByName(strType);
    if (dInner == nullptr) return nullptr;
    const pb::Message* pcProto = tMsg.GetReflection()->GetMessageFactory()->GetPrototype(dInner);
    if (pcProto == nullptr) return nullptr;
    std::unique_ptr<pb::Message> pcInner(pcProto->New());
    // The partial form accepts content that lacks required fields, so an incomplete message can
    // still be shown in a log. Malformed bytes fail.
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
  // Walking a message costs far more than testing a gate, so Print runs only after the gate has
  // let the line through.
  if (szFormat == nullptr || !mtlog::GatePasses(emGate, strTag, &bConsole)) return;
  std::unique_ptr<char[]> pchText(new char[MT_LOG_TEXT_MAX + 1]);
  if (vsnprintf(pchText.get(), MT_LOG_TEXT_MAX + 1, szFormat, ap) < 0) return;
  std::string strLine(pchText.get());
  // With an empty caller text the line starts with the message itself, without a leading blank.
  if (!strLine.empty()) strLine.push_back(' ');
  strLine += Print(tMsg, true);
  // The limit covers text and message together: with 8190 characters allowed, a text of 100 and
  // the blank leave 8089 for the message. Cutting the finished line means that masking was done on
  // whole fields.
  if (strLine.size() > MT_LOG_TEXT_MAX) strLine.resize(MT_LOG_TEXT_MAX);
  mtlog::WriteLine(dwLevel, strTag, strLine.c_str(), bConsole);
}

}  // namespace

bool MtIsSecretFieldName(const char* pchName) {
  // The null test must come first, since it keeps a null name from reaching the platform's rule.
  return pchName != nullptr && redact::isSecretFieldName(pchName);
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
