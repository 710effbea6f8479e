// The two table walkers behind every CConvertTool overload, and the small
// helpers that the code steps (hooks) of the record tables share.
#ifndef MTCONVERT_MTCONVENGINE_H
#define MTCONVERT_MTCONVENGINE_H

#include <cstring>
#include <string>

#include "mtconvert/mtrecdesc.h"

namespace google {
namespace protobuf {
class FieldDescriptor;
}  // namespace protobuf
}  // namespace google

// Message to record by the record's table. 0 for a null message or record,
// for a list the table refuses, and when a hook fails; the record is then
// partly written. Members that no row writes keep their contents.
BOOL32 MtConvP2S(const TMtRecordDesc& tDesc, const google::protobuf::Message* ptMsg, void* pvRec);
// Record to message. 0 for a null message or record, an enum member outside
// its schema enum (no substitute in the table), a list the table refuses or a
// failing hook; the message is then partly filled.
BOOL32 MtConvS2P(const TMtRecordDesc& tDesc, const void* pvRec, google::protobuf::Message* ptMsg);

// Messages of one field: a 32-bit member (a number, a flag or an enum
// number, by emKind) from or to pchField, and a text of at most dwMax bytes
// (up to its NUL) to it. 0 for a null argument and, towards the message, a
// number outside the field's enum.
BOOL32 MtConvValueP2S(const google::protobuf::Message* ptMsg, const char* pchField, EmMtMemberKind emKind,
                      void* pvValue);
BOOL32 MtConvValueS2P(const void* pvValue, EmMtMemberKind emKind, google::protobuf::Message* ptMsg,
                      const char* pchField);
BOOL32 MtConvTextS2P(const char* pchText, size_t dwMax, google::protobuf::Message* ptMsg, const char* pchField);

// The entries Struct2Proto sends of an array row of the record at pvRec.
u32 MtRowEntriesToSend(const TMtFieldRow& tRow, const void* pvRec);

// The text rule towards a record: at most dwSize - 1 bytes up to the first
// NUL, a cut text cut before a UTF-8 character that would not fit whole, the
// rest of the array NULs. Nothing is written for a size of 0.
void MtTextToArray(const char* pchSrc, size_t dwLen, char* pchDst, u32 dwSize);
inline void MtTextToArray(const std::string& strSrc, char* pchDst, u32 dwSize) {
  MtTextToArray(strSrc.data(), strSrc.size(), pchDst, dwSize);
}
template <size_t N>
inline void MtTextToArray(const std::string& strSrc, char (&achDst)[N]) {
  MtTextToArray(strSrc.data(), strSrc.size(), achDst, static_cast<u32>(N));
}
// The text of an array towards a message: its bytes up to the first NUL,
// never more than the array holds.
inline std::string MtTextOfArray(const char* pchSrc, size_t dwSize) {
  return std::string(pchSrc, strnlen(pchSrc, dwSize));
}
template <size_t N>
inline std::string MtTextOfArray(const char (&achSrc)[N]) {
  return MtTextOfArray(achSrc, N);
}
// True when the number is a member of the enum of field ptField.
bool MtEnumHasValue(const google::protobuf::FieldDescriptor* ptField, s64 llValue);

#endif  // MTCONVERT_MTCONVENGINE_H
