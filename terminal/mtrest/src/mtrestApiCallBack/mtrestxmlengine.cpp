// The reading engine of the platform's XML replies: one pass over a key
// table fills a schema message from an element, lists walked sibling by
// sibling; and the converters of the meeting service's numbers.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <cstring>
#include <mutex>
#include <unordered_map>

#include "httplib/loTextConv.h"
#include "httplib/xmlhelper.h"
#include "mtlog/mtlog.h"
#include "mtrestreaders.h"

namespace pb = google::protobuf;

namespace {

// ---- Converter tables -------------------------------------------------------------------

constexpr TRestMapRow kResolution[] = {
    {1, mt::emMtQCIF},
    {2, mt::emMtCIF},
    {3, mt::emMt4CIF},
    {4, mt::emMt16CIF},
    {5, mt::emMtResAuto},
    {6, mt::emMtVGA640x480},
    {7, mt::emMtVGA800x600},
    {8, mt::emMtVGA1600x1200},
    {9, mt::emMtVResEnd},
    {10, mt::emMtVGA1024x768},
    {11, mt::emMtVGA1280x1024},
    {12, mt::emMtHD720p1280x720},
    {13, mt::emMtHD1080p1920x1080},
    {14, mt::emMtHD1080i1920x1080},
    {15, mt::emMtVW4CIF},
    {16, mt::emMtV3840x2160},
};
// Numbers without a row become emAddrIP in RestToMtAddrType, so 5 gives emAddrE164 while 2 gives
// emAddrIP.
constexpr TRestMapRow kAddrType[] = {{1, mt::emAddrStid}, {5, mt::emAddrE164}, {6, mt::emDialNum}};
// The numbers have gaps: 9, 10 and 12, for instance, have no row. RestToMtVmpStyle then returns
// false, and the reader leaves the style field as it was.
constexpr TRestMapRow kVmpStyle[] = {
    {0, mt::emMt_VMP_STYLE_DYNAMIC},
    {1, mt::emMt_VMP_STYLE_1},
    {2, mt::emMt_VMP_STYLE_2_1X2},
    {3, mt::emMt_VMP_STYLE_2_B1_S1RD},
    {4, mt::emMt_VMP_STYLE_3_1U_2D1X2},
    {5, mt::emMt_VMP_STYLE_4_2X2},
    {6, mt::emMt_VMP_STYLE_6_B1LU_S2RU2X1_S3D1X3},
    {7, mt::emMt_VMP_STYLE_8_B1LU_S3RU3X1_S4D1X4},
    {8, mt::emMt_VMP_STYLE_9_3X3},
    {11, mt::emMt_VMP_STYLE_16_4X4},
    {13, mt::emMt_VMP_STYLE_7_B2U1X2_B1LD_S4RD2X2},
    {14, mt::emMt_VMP_STYLE_20_B2U1X2_S18D3X6},
    {17, mt::emMt_VMP_STYLE_14_B2LU1X2_S2RU2X1_S10D2X5},
    {18, mt::emMt_VMP_STYLE_10_S4U1X4_B2M1X2_S4D1X4},
    {19, mt::emMt_VMP_STYLE_13_S4U1X4_S2LM2X1_B1MM_S2LM2X1_S4D1X4},
    {20, mt::emMt_VMP_STYLE_15_B3U1X3_S12D2X6},
    {23, mt::emMt_VMP_STYLE_3_1L_2R2X1},
    {27, mt::emMt_VMP_STYLE_25_5X5},
    {35, mt::emMt_VMP_STYLE_5_B1U_S4D1X4},
    {38, mt::emMt_VMP_STYLE_11_B1U_S10D2X5},
    {39, mt::emMt_VMP_STYLE_12_B2U1X2_B1LD_S9RD3X3},
    {46, mt::emMt_VMP_STYLE_17_B1LU_S6RU3X2_S10D2X5},
    {48, mt::emMt_VMP_STYLE_18_S6U1X6_B6M2X3_S6D1X6},
    {51, mt::emMt_VMP_STYLE_19_B2LU1X2_S2RU2X1_S15D3X5},
    {54, mt::emMt_VMP_STYLE_21_S6U1X6_S4LM4X1_B1MM_S4RM4X1_S6D1X6},
    {56, mt::emMt_VMP_STYLE_22_B1LU_S6RU2X3_S15D3X5},
    {59, mt::emMt_VMP_STYLE_24_S6U1X6_S4LM4X1_B4MM2X2_S4RM4X1_S6D1X6},
};

// One row per number of the service. The profile is written only when nProfile is 0 or more, which
// is why -1 can stand for none.
struct TVideoRow {
  u32 n;
  mt::EmVidFormat eFormat;
  int nProfile;  // -1: none
};
// Numbers 4 and 5 both give emVH264, and only the profile tells them apart.
constexpr TVideoRow kVideo[] = {
    {1, mt::emVMPEG4, -1},
    {2, mt::emVH261, -1},
    {3, mt::emVH263, -1},
    {4, mt::emVH264, mt::emHigh},
    {5, mt::emVH264, mt::emBaseline},
    {6, mt::emVH265, -1},
};
// Here 4 and 5 fold into one format, as no profile is kept, and 6 has no row, so it ends as
// emVEnd.
constexpr TRestMapRow kDualVideo[] = {
    {1, mt::emVMPEG4}, {2, mt::emVH261}, {3, mt::emVH263}, {4, mt::emVH264}, {5, mt::emVH264}};

// The channel number follows the same rule as the video profile: a negative value means the
// entry's channel field is not written.
struct TAudioRow {
  u32 n;
  mt::EmAudFormat eFormat;
  int nChannels;  // -1: none
};
// The two AAC formats appear twice, once per channel number: 9 and 11 are both emAMpegAACLC, with
// emCnNum1 and emCnNum2.
constexpr TAudioRow kAudio[] = {
    {1, mt::emAG722, -1},
    {2, mt::emAG711u, -1},
    {3, mt::emAG711a, -1},
    {4, mt::emAG729, -1},
    {5, mt::emAG728, -1},
    {6, mt::emAG7221, -1},
    {7, mt::emAMP3, -1},
    {8, mt::emAG719, -1},
    {9, mt::emAMpegAACLC, mt::emCnNum1},
    {10, mt::emAMpegAACLD, mt::emCnNum1},
    {11, mt::emAMpegAACLC, mt::emCnNum2},
    {12, mt::emAMpegAACLD, mt::emCnNum2},
    {13, mt::emAOpus, -1},
};

struct TCometdRow {
  const char* pchText;
  mt::EmRestMeetingNotifyType eType;
};
// The texts are compared whole and with case, so a name in lower case finds no row and gives
// emRestMeetingNotifyTypeUnknown.
constexpr TCometdRow kCometd[] = {
    {"CREATE_MEETING", mt::emCreateMeeting},
    {"UPDATE_MEETING", mt::emUpdateMeeting},
    {"DELETE_MEETING", mt::emDeleteMeeting},
    {"CREATE_REGULAR", mt::emCreateRegular},
    {"UPDATE_REGULAR", mt::emUpdateRegular},
    {"DELETE_REGULAR", mt::emDeleteRegular},
    {"UPDATE_MEETING_CANCEL_PERSON", mt::emUpdateMeetingCancelPerson},
    {"AHEAD_OF_MEETING", mt::emAheadOfMeeting},
    {"CANCEL_ROOM", mt::emCancelRoom},
    {"DEADLINE_CHANGED", mt::emDeadLineChanged},
    {"USER_FEEDBACKED", mt::emUserFeedbacked},
    {"FORBIDDEN_ROOM", mt::emForbiddenRoom},
    {"DELETE_ROOM", mt::emDeleteRoom},
    {"START_TIME_ACHIEVE", mt::emStartTimeAchieve},
    {"NORMAL_START", mt::emNormalStart},
    {"START_MEETING_REMIND", mt::emStartMeetingRemind},
    {"START_BEFORE_MEETING", mt::emStartBeforeMeeting},
    {"PARTICIPATE_MEETING_REMIND", mt::emParticipant_Meeting_Remind},
};

// ---- Field resolution ---------------------------------------------------------------------

// The fields of a table, resolved once per table.
struct TResolved {
  // Null when the schema has no message of the table's name; RestXmlRead then refuses the table.
  const pb::Descriptor* ptType = nullptr;
  // Runs parallel to the table's keys: entry i belongs to row i, and is null when the message has
  // no such field.
  std::vector<const pb::FieldDescriptor*> vecFields;
};

// The cache key is the address of the table, so a table must stay at its address, unchanged, for
// as long as the program reads with it. The reference outlives the lock because an unordered_map
// does not move its elements when it grows, and nothing here erases one.
const TResolved& Resolve(const TXmlTable& tTable) {
  static std::mutex s_cLock;
  // The map is never deleted, so readers still running while static objects are destroyed at exit
  // find it intact.
  static std::unordered_map<const TXmlTable*, TResolved>* s_pMap =
      new std::unordered_map<const TXmlTable*, TResolved>();
  std::lock_guard<std::mutex> g(s_cLock);
  auto it = s_pMap->find(&tTable);
  if (it != s_pMap->end()) return it->second;
  // The entry is inserted and filled under the same lock, so another thread cannot find it half
  // built.
  TResolved& r = (*s_pMap)[&tTable];
  r.ptType = pb::DescriptorPool::generated_pool()->FindMessageTypeByName(tTable.type);
  // A field that is not found still pushes a null; skipping it would shift the later fields
  // against their rows.
  for (u32 i = 0; i < tTable.count; i++)
    r.vecFields.push_back(r.ptType != nullptr ? r.ptType->FindFieldByName(tTable.keys[i].field)
                                              : nullptr);
  return r;
}

// ---- Values ------------------------------------------------------------------------------

const char* TextOf(const TiXmlElement* e, const char* pchKey, uint32_t* pdwLen) {
  *pdwLen = 0;
  const char* pch = XmlGetChildText(pchKey, e, pdwLen);
  return pch;
}

// A width of 0 means no limit. The length is passed on explicitly, so the text need not end at
// pch[n].
void SetText(pb::Message* m, const pb::FieldDescriptor* f, const char* pch, size_t n, u32 dwWidth) {
  if (dwWidth != 0 && n > dwWidth) n = Utf8CutLength(pch, n, dwWidth);
  m->GetReflection()->SetString(m, f, std::string(pch, n));
}

// A number into a field of any scalar type: the low bits the field holds; an
// enumeration takes a defined value only (else 0, or its first value when 0
// is none of its values); a text field takes the decimal digits.
void SetNumber(pb::Message* m, const pb::FieldDescriptor* f, s64 ll) {
  const pb::Reflection* r = m->GetReflection();
  switch (f->cpp_type()) {
    case pb::FieldDescriptor::CPPTYPE_UINT32:
      r->SetUInt32(m, f, static_cast<u32>(ll));
      break;
    case pb::FieldDescriptor::CPPTYPE_INT32:
      r->SetInt32(m, f, static_cast<s32>(ll));
      break;
    case pb::FieldDescriptor::CPPTYPE_UINT64:
      r->SetUInt64(m, f, static_cast<u64>(ll));
      break;
    case pb::FieldDescriptor::CPPTYPE_INT64:
      r->SetInt64(m, f, ll);
      break;
    case pb::FieldDescriptor::CPPTYPE_BOOL:
      r->SetBool(m, f, ll != 0);
      break;
    case pb::FieldDescriptor::CPPTYPE_ENUM: {
      const pb::EnumDescriptor* ptEnum = f->enum_type();
      // The range is tested before the cast: 4294967297 cut to 32 bits would be 1 and could pass
      // for a defined value.
      const pb::EnumValueDescriptor* v = ll >= INT32_MIN && ll <= INT32_MAX
                                             ? ptEnum->FindValueByNumber(static_cast<int>(ll))
                                             : nullptr;
      if (v == nullptr) v = ptEnum->FindValueByNumber(0);
      if (v == nullptr) v = ptEnum->value(0);
      r->SetEnum(m, f, v);
      break;
    }
    case pb::FieldDescriptor::CPPTYPE_STRING:
      r->SetString(m, f, std::to_string(ll));
      break;
    // Floating-point and message fields are skipped without a word; KindFits refuses such rows for
    // the number kinds.
    default:
      break;
  }
}

// Appends to a repeated field. The three types handled are the ones KindFits admits for
// emXIntList, so a type added in one place must be added in the other.
void AddNumber(pb::Message* m, const pb::FieldDescriptor* f, s64 ll) {
  const pb::Reflection* r = m->GetReflection();
  switch (f->cpp_type()) {
    case pb::FieldDescriptor::CPPTYPE_UINT32:
      r->AddUInt32(m, f, static_cast<u32>(ll));
      break;
    case pb::FieldDescriptor::CPPTYPE_INT32:
      r->AddInt32(m, f, static_cast<s32>(ll));
      break;
    case pb::FieldDescriptor::CPPTYPE_UINT64:
      r->AddUInt64(m, f, static_cast<u64>(ll));
      break;
    default:
      break;
  }
}

// Unlike SetNumber, a number the enumeration does not define leaves the field untouched instead of
// falling back to 0.
void SetEnumNumber(pb::Message* m, const pb::FieldDescriptor* f, int n) {
  const pb::EnumValueDescriptor* v = f->enum_type()->FindValueByNumber(n);
  if (v != nullptr) m->GetReflection()->SetEnum(m, f, v);
}

// Reads leading digits only and keeps the low 32 bits: "12ab" gives 12, "-3" gives 0 and
// "4294967297" gives 1. Missing or empty text gives 0 too.
s64 UnsignedOf(const char* pch, uint32_t dwLen) {
  if (pch == nullptr || dwLen == 0 || pch[0] < '0' || pch[0] > '9') return 0;
  u64 qw = 0;
  for (uint32_t i = 0; i < dwLen && pch[i] >= '0' && pch[i] <= '9'; i++) {
    qw = qw * 10 + static_cast<u64>(pch[i] - '0');
    if (qw > 0xFFFFFFFFFFFFull) break;  // far past any 32-bit value: stop before it wraps
  }
  return static_cast<s64>(qw & 0xFFFFFFFFull);
}

// Finds where a list starts. A null key means the items are children of e itself, and an empty
// item name takes the first child element whatever its name. The item name must not be null, since
// it is dereferenced here; KindFits demands one for the list kinds.
const TiXmlElement* FirstItem(const TiXmlElement* e, const TXmlKey& k) {
  const TiXmlElement* ptList = k.key != nullptr ? XmlGetChild(k.key, e) : e;
  if (ptList == nullptr) return nullptr;
  if (*k.item == '\0') return XmlGetNthChildElement(0, &ptList);
  return XmlGetChild(k.item, ptList);
}

// Fills one field from one row. The kinds differ mostly in what a missing element does: some leave
// the field unset, others write a value anyway. Nothing here tests that the field suits the kind,
// and protobuf reflection treats a wrong field type as a fatal error, so a table should pass
// RestXmlTableCheck first.
void ReadKey(const TiXmlElement* e, const TXmlKey& k, const pb::FieldDescriptor* f,
             pb::Message* m) {
  const pb::Reflection* r = m->GetReflection();
  uint32_t dwLen = 0;
  switch (k.kind) {
    case emXText: {
      const char* pch = TextOf(e, k.key, &dwLen);
      // Missing and empty text are treated alike: the field stays unset. emXTextAll below writes
      // an empty string in both cases instead.
      if (pch != nullptr && dwLen != 0) SetText(m, f, pch, dwLen, k.width);
      return;
    }
    case emXTextAll: {
      const char* pch = TextOf(e, k.key, &dwLen);
      SetText(m, f, pch != nullptr ? pch : "", pch != nullptr ? dwLen : 0, k.width);
      return;
    }
    case emXNum:
      // Written even without the element, with whatever XmlGetChildLong returns then. Use
      // emXNumPresent where an absent number must stay distinguishable from a sent one.
      SetNumber(m, f, XmlGetChildLong(k.key, e));
      return;
    case emXNumPresent:
      if (XmlGetChild(k.key, e) != nullptr) SetNumber(m, f, XmlGetChildLong(k.key, e));
      return;
    // The digits are taken from the text rather than through a long, so 3000000000 reaches an
    // unsigned 32-bit field whole even where long has 32 bits. An element that is present but
    // empty writes 0.
    case emXUnsigned: {
      if (XmlGetChild(k.key, e) == nullptr) return;
      const char* pch = TextOf(e, k.key, &dwLen);
      SetNumber(m, f, UnsignedOf(pch, dwLen));
      return;
    }
    case emXFlag: {
      const char* pch = TextOf(e, k.key, &dwLen);
      if (pch == nullptr || dwLen == 0) return;
      const int n = RestXmlFlagOf(pch, dwLen);
      if (n < 0) {
        MtLogInfo(MT_REST_LOG_TAG,
                  "[OnParseXMLEntUser] flag %s is neither true nor false: left unset", k.key);
        return;
      }
      r->SetBool(m, f, n == 1);
      return;
    }
    case emXSex: {
      const char* pch = TextOf(e, k.key, &dwLen);
      if (pch == nullptr || dwLen == 0) return;
      // Only the exact text "0" gives false; "1", "2" and even "00" give true.
      r->SetBool(m, f, !(dwLen == 1 && pch[0] == '0'));
      return;
    }
    case emXOne:
      // Differs from emXNonZero for values other than 0 and 1: a 2 is false here and true there.
      r->SetBool(m, f, XmlGetChildLong(k.key, e) == 1);
      return;
    case emXNonZero:
      r->SetBool(m, f, XmlGetChildLong(k.key, e) != 0);
      return;
    case emXEnum:
      SetNumber(m, f, XmlGetChildLong(k.key, e));
      return;
    case emXOpenMode:
      // Only 1 means hidden; every other number opens the meeting.
      SetEnumNumber(m, f, XmlGetChildLong(k.key, e) == 1 ? mt::emMt_Hide : mt::emMt_OPEN);
      return;
    case emXResolution:
      SetEnumNumber(m, f, RestToMtResolution(static_cast<s32>(XmlGetChildLong(k.key, e))));
      return;
    case emXAddrType:
      SetEnumNumber(m, f, RestToMtAddrType(static_cast<s32>(XmlGetChildLong(k.key, e))));
      return;
    case emXVmpStyle: {
      mt::EmMtVmpStyle eStyle;
      // eStyle is set only when the converter returns true, so it must not be read otherwise.
      if (RestToMtVmpStyle(&eStyle, static_cast<u32>(XmlGetChildLong(k.key, e))))
        SetEnumNumber(m, f, eStyle);
      return;
    }
    case emXVideo:
      // The converter writes into m itself and f is not used. The cast relies on the table being
      // one for mt.TMTVideoFormatList, which KindFits tests through the field's containing type;
      // the dual format below works the same way.
      RestSetVideoFormat(static_cast<u32>(XmlGetChildLong(k.key, e)),
                         static_cast<mt::TMTVideoFormatList*>(m));
      return;
    case emXDualVideo:
      RestSetDualVideoFormat(static_cast<u32>(XmlGetChildLong(k.key, e)),
                             static_cast<mt::TMTDualFormatList*>(m));
      return;
    case emXMessage:
    case emXMessageAll: {
      // A null key reads the sub-table from the same element, which lets a flat element fill a
      // nested message.
      const TiXmlElement* c = k.key != nullptr ? XmlGetChild(k.key, e) : e;
      // Without the element, emXMessage leaves the sub-message absent, while emXMessageAll goes on
      // and creates it with its defaults.
      if (c == nullptr && k.kind == emXMessage) return;
      pb::Message* ptSub = r->MutableMessage(m, f);
      if (c != nullptr) RestXmlRead(c, *k.sub, ptSub);
      return;
    }
    case emXList:
      // The entry is added before its element is read, so an item with no known children still
      // counts as one entry. The recursion follows the nesting of the tables, not the depth of the
      // XML.
      for (const TiXmlElement* c = FirstItem(e, k); c != nullptr; c = XmlNextSibling(k.item, c))
        RestXmlRead(c, *k.sub, r->AddMessage(m, f));
      return;
    case emXIntList:
      for (const TiXmlElement* c = FirstItem(e, k); c != nullptr; c = XmlNextSibling(k.item, c))
        AddNumber(m, f, XmlNodeLong(c));
      return;
    case emXAudioList:
      // An entry is added for each item, even one whose number has no row in kAudio; its format
      // then stays unset.
      for (const TiXmlElement* c = FirstItem(e, k); c != nullptr; c = XmlNextSibling(k.item, c))
        RestSetAudioFormat(static_cast<u32>(XmlNodeLong(c)),
                           static_cast<mt::TMTAudioFormatList*>(r->AddMessage(m, f)));
      return;
    case emXResponse: {
      const long l = XmlGetChildLong(k.key, e);
      // Three outcomes from one number: 1 takes part, 0 rejects, and anything else, such as 2,
      // counts as no feedback.
      SetEnumNumber(m, f,
                    l == 1 ? mt::emResponseParticipant
                           : (l == 0 ? mt::emResponseReject : mt::emResponseNoFeedback));
      return;
    }
  }
}

// Tells whether a row's kind suits its field, and gives the reason if not. The conditions mirror
// the casts and reflection calls in ReadKey, so a new kind needs a case in both functions. pstrWhy
// is written only on failure.
bool KindFits(const TXmlKey& k, const pb::FieldDescriptor* f, std::string* pstrWhy) {
  using FD = pb::FieldDescriptor;
  const FD::CppType t = f->cpp_type();
  const bool bRepeated = f->is_repeated();
  // Returns false in every case, so a failing branch can record its reason and give the result in
  // one expression.
  auto fail = [&](const char* pch) {
    *pstrWhy = std::string(k.field) + ": " + pch;
    return false;
  };
  switch (k.kind) {
    case emXText:
    case emXTextAll:
      return t == FD::CPPTYPE_STRING && !bRepeated ? true : fail("not a text");
    case emXNum:
    case emXNumPresent:
    case emXUnsigned:
    case emXEnum:
      // Booleans, enumerations and texts pass too, because SetNumber converts into each of them.
      return !bRepeated && t != FD::CPPTYPE_MESSAGE && t != FD::CPPTYPE_DOUBLE &&
                     t != FD::CPPTYPE_FLOAT
                 ? true
                 : fail("not a number");
    case emXFlag:
    case emXSex:
    case emXOne:
    case emXNonZero:
      return t == FD::CPPTYPE_BOOL && !bRepeated ? true : fail("not a flag");
    case emXOpenMode:
      return t == FD::CPPTYPE_ENUM && f->enum_type()->full_name() == "mt.EmMtOpenMode"
                 ? true
                 : fail("not an open mode");
    case emXResolution:
      return t == FD::CPPTYPE_ENUM && f->enum_type()->full_name() == "mt.EmMtResolution"
                 ? true
                 : fail("not a resolution");
    case emXAddrType:
      return t == FD::CPPTYPE_ENUM && f->enum_type()->full_name() == "mt.EmMtAddrType"
                 ? true
                 : fail("not an address type");
    case emXVmpStyle:
      return t == FD::CPPTYPE_ENUM && f->enum_type()->full_name() == "mt.EmMtVmpStyle"
                 ? true
                 : fail("not a style");
    case emXVideo:
      // Tests the message that holds the field, not the field's own type, because the converter
      // chooses which fields to write.
      return f->containing_type()->full_name() == "mt.TMTVideoFormatList"
                 ? true
                 : fail("not a video format");
    case emXDualVideo:
      return f->containing_type()->full_name() == "mt.TMTDualFormatList"
                 ? true
                 : fail("not a dual format");
    case emXMessage:
    case emXMessageAll:
      // The sub-table's type must equal the field's message type, or RestXmlRead would refuse the
      // sub-message and leave it empty.
      return t == FD::CPPTYPE_MESSAGE && !bRepeated && k.sub != nullptr &&
                     f->message_type()->full_name() == k.sub->type
                 ? true
                 : fail("not the sub-message");
    case emXList:
      return t == FD::CPPTYPE_MESSAGE && bRepeated && k.sub != nullptr && k.item != nullptr &&
                     f->message_type()->full_name() == k.sub->type
                 ? true
                 : fail("not the list");
    case emXIntList:
      return bRepeated && k.item != nullptr &&
                     (t == FD::CPPTYPE_UINT32 || t == FD::CPPTYPE_INT32 || t == FD::CPPTYPE_UINT64)
                 ? true
                 : fail("not a number list");
    case emXResponse:
      return t == FD::CPPTYPE_ENUM && f->enum_type()->full_name() == "mt.EmParticipantResponse"
                 ? true
                 : fail("not a response");
    case emXAudioList:
      return bRepeated && k.item != nullptr && t == FD::CPPTYPE_MESSAGE &&
                     f->message_type()->full_name() == "mt.TMTAudioFormatList"
                 ? true
                 : fail("not an audio list");
  }
  // Reached only by a kind value with no case above.
  return fail("unknown kind");
}

}  // namespace

// ---- Engine ------------------------------------------------------------------------------

void RestXmlRead(const TiXmlElement* e, const TXmlTable& tTable, pb::Message* ptMsg) {
  const TResolved& tRes = Resolve(tTable);
  // The descriptors are compared by address, so a message built from another descriptor pool is
  // refused even if its name is the same. On a mismatch the message is left untouched.
  if (ptMsg == nullptr || tRes.ptType == nullptr || ptMsg->GetDescriptor() != tRes.ptType) {
    MtLogError(MT_REST_LOG_TAG, "[RestXmlRead] table %s does not fit the message", tTable.type);
    return;
  }
  // Rows run in table order, so when two rows write the same single field, the later one wins.
  for (u32 i = 0; i < tTable.count; i++) {
    const pb::FieldDescriptor* f = tRes.vecFields[i];
    if (f == nullptr) continue;  // RestXmlTableCheck names it
    // The two format converters write their own fields: the row's field only names the message.
    ReadKey(e, tTable.keys[i], f, ptMsg);
  }
}

std::vector<const TXmlTable*> RestXmlTables() {
  std::vector<const TXmlTable*> vec = RestDirXmlTables();
  for (const TXmlTable* pt : RestMeetXmlTables()) vec.push_back(pt);
  return vec;
}

// Returns an empty string for a table that fits, else the first fault found. It looks names up
// afresh, without the cache of Resolve, and descends into sub-tables.
std::string RestXmlTableCheck(const TXmlTable& tTable) {
  const pb::Descriptor* ptType =
      pb::DescriptorPool::generated_pool()->FindMessageTypeByName(tTable.type);
  if (ptType == nullptr) return std::string("no message ") + tTable.type;
  std::string strWhy;
  for (u32 i = 0; i < tTable.count; i++) {
    const TXmlKey& k = tTable.keys[i];
    // Only these three kinds may go without a key; they then read from the current element.
    if (k.key == nullptr && k.kind != emXList && k.kind != emXMessage && k.kind != emXMessageAll)
      return std::string(tTable.type) + ": row without a key";
    const pb::FieldDescriptor* f = ptType->FindFieldByName(k.field);
    if (f == nullptr) return std::string(tTable.type) + ": no field " + k.field;
    if (!KindFits(k, f, &strWhy)) return std::string(tTable.type) + ": " + strWhy;
    if (k.sub != nullptr) {
      // Nothing stops a cycle here, so a table must not reach itself through its sub-tables.
      const std::string strSub = RestXmlTableCheck(*k.sub);
      if (!strSub.empty()) return strSub;
    }
  }
  return std::string();
}

// Gives 1 for true, 0 for false and -1 for anything else. Case is ignored but the length must
// match exactly: "TRUE" gives 1, while "2" or "true" with a trailing space gives -1.
int RestXmlFlagOf(const char* pchText, uint32_t dwLen) {
  auto is = [&](const char* pchWord) {
    const size_t n = strlen(pchWord);
    if (dwLen != n) return false;
    for (size_t i = 0; i < n; i++) {
      char c = pchText[i];
      // Folds only the letters A to Z, so the result does not depend on the locale.
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != pchWord[i]) return false;
    }
    return true;
  };
  // The lambda above is only defined before this test; it first reads the text after it.
  if (pchText == nullptr) return -1;
  if (is("true") || is("1")) return 1;
  if (is("false") || is("0")) return 0;
  return -1;
}

// Opens SetNumber, which is private to this source, to other sources, with the same narrowing and
// enumeration fallback.
void RestSetFieldNumber(pb::Message* ptMsg, const pb::FieldDescriptor* ptField, s64 ll) {
  SetNumber(ptMsg, ptField, ll);
}

// ---- Record engine -------------------------------------------------------------------------

namespace {
// Counterpart of TResolved for record tables, with the same null entries for fields not found.
struct TRecResolved {
  const pb::Descriptor* ptType = nullptr;
  std::vector<const pb::FieldDescriptor*> vecFields;
};
// Works like Resolve, with its own lock and map, and likewise needs tables that keep their
// address.
const TRecResolved& ResolveRec(const TRecTable& tTable) {
  static std::mutex s_cLock;
  static std::unordered_map<const TRecTable*, TRecResolved>* s_pMap =
      new std::unordered_map<const TRecTable*, TRecResolved>();
  std::lock_guard<std::mutex> g(s_cLock);
  auto it = s_pMap->find(&tTable);
  if (it != s_pMap->end()) return it->second;
  TRecResolved& r = (*s_pMap)[&tTable];
  r.ptType = pb::DescriptorPool::generated_pool()->FindMessageTypeByName(tTable.type);
  for (u32 i = 0; i < tTable.count; i++)
    r.vecFields.push_back(r.ptType != nullptr ? r.ptType->FindFieldByName(tTable.keys[i].field)
                                              : nullptr);
  return r;
}
}  // namespace

// Copies a flat record in memory into a message by byte offsets. The record's length is not known
// here, so it must reach at least to the end of the furthest field the table names.
void RestRecRead(const void* pRecord, const TRecTable& tTable, pb::Message* ptMsg) {
  const TRecResolved& tRes = ResolveRec(tTable);
  if (pRecord == nullptr || ptMsg == nullptr || tRes.ptType == nullptr ||
      ptMsg->GetDescriptor() != tRes.ptType) {
    MtLogError(MT_REST_LOG_TAG, "[RestRecRead] table %s does not fit the message", tTable.type);
    return;
  }
  const char* pchBase = static_cast<const char*>(pRecord);
  for (u32 i = 0; i < tTable.count; i++) {
    const TRecKey& k = tTable.keys[i];
    const pb::FieldDescriptor* f = tRes.vecFields[i];
    if (f == nullptr) continue;
    if (k.kind == emRI32) {
      int32_t n = 0;
      // Copied byte by byte because the offset need not be aligned for an int32_t. Four bytes are
      // read whatever k.size says; RestRecTableCheck demands that it be 4.
      memcpy(&n, pchBase + k.offset, sizeof(n));
      SetNumber(ptMsg, f, n);
    } else {
      const char* pch = pchBase + k.offset;
      // The size bounds the search for the terminator: a 32-byte field with no zero byte gives all
      // 32 characters and reads no further.
      ptMsg->GetReflection()->SetString(ptMsg, f, std::string(pch, strnlen(pch, k.size)));
    }
  }
}

// Same contract as RestXmlTableCheck: empty when the table fits, else the first fault. Record
// tables have no sub-tables, so one loop is enough.
std::string RestRecTableCheck(const TRecTable& tTable) {
  const pb::Descriptor* ptType =
      pb::DescriptorPool::generated_pool()->FindMessageTypeByName(tTable.type);
  if (ptType == nullptr) return std::string("no message ") + tTable.type;
  for (u32 i = 0; i < tTable.count; i++) {
    const TRecKey& k = tTable.keys[i];
    const pb::FieldDescriptor* f = ptType->FindFieldByName(k.field);
    if (f == nullptr) return std::string(tTable.type) + ": no field " + k.field;
    if (f->is_repeated() || f->cpp_type() == pb::FieldDescriptor::CPPTYPE_MESSAGE)
      return std::string(tTable.type) + ": " + k.field + " is not a scalar";
    if (k.kind == emRI32 && k.size != 4)
      return std::string(tTable.type) + ": " + k.field + " is not 32 bits";
    // Only the text kind needs a text field. A 32-bit number may also go into one, since SetNumber
    // then writes its decimal digits.
    if (k.kind == emRText && f->cpp_type() != pb::FieldDescriptor::CPPTYPE_STRING)
      return std::string(tTable.type) + ": " + k.field + " is not a text";
  }
  return std::string();
}

// ---- Converters --------------------------------------------------------------------------

mt::EmMtResolution RestToMtResolution(s32 n) {
  // An unlisted number gives emMtVResEnd, the same result as the listed 9; 12 gives
  // emMtHD720p1280x720.
  return static_cast<mt::EmMtResolution>(RestMapOf(kResolution, n, mt::emMtVResEnd));
}

mt::EmMtAddrType RestToMtAddrType(s32 n) {
  return static_cast<mt::EmMtAddrType>(RestMapOf(kAddrType, n, mt::emAddrIP));
}

// Returns false and leaves *peOut alone for an unknown number. The fallback of -1 works as a
// marker because the styles in the table are expected to be 0 or more.
bool RestToMtVmpStyle(mt::EmMtVmpStyle* peOut, u32 n) {
  const int nStyle = RestMapOf(kVmpStyle, n, -1);
  if (nStyle < 0 || peOut == nullptr) return false;
  *peOut = static_cast<mt::EmMtVmpStyle>(nStyle);
  return true;
}

// 5 sets emVH264 with emBaseline; 6 sets emVH265 and does not touch the profile; 7 has no row and
// sets emVEnd.
void RestSetVideoFormat(u32 n, mt::TMTVideoFormatList* ptEntry) {
  for (const TVideoRow& r : kVideo) {
    if (r.n != n) continue;
    ptEntry->set_videoformat(r.eFormat);
    if (r.nProfile >= 0) ptEntry->set_videoprofile(static_cast<mt::EmH264Profile>(r.nProfile));
    return;
  }
  ptEntry->set_videoformat(mt::emVEnd);
}

void RestSetDualVideoFormat(u32 n, mt::TMTDualFormatList* ptEntry) {
  ptEntry->set_videoformat(static_cast<mt::EmVidFormat>(RestMapOf(kDualVideo, n, mt::emVEnd)));
}

// Unlike the video converters, an unknown number writes nothing, not even an end marker. 11 sets
// emAMpegAACLC with emCnNum2.
void RestSetAudioFormat(u32 n, mt::TMTAudioFormatList* ptEntry) {
  for (const TAudioRow& r : kAudio) {
    if (r.n != n) continue;
    ptEntry->set_audioformat(r.eFormat);
    if (r.nChannels >= 0) ptEntry->set_aaccnnlnum(static_cast<mt::EmAacChnlNum>(r.nChannels));
    return;
  }
}

mt::EmRestMeetingNotifyType RestCometdTypeFromString(const std::string& str) {
  for (const TCometdRow& r : kCometd)
    if (str == r.pchText) return r.eType;
  return mt::emRestMeetingNotifyTypeUnknown;
}

// ---- Posting -----------------------------------------------------------------------------

mt::TRestErrorInfo RestOkHeader() {
  mt::TRestErrorInfo t;
  t.set_errorid(MT_REST_OK);
  return t;
}

// Posts without a request context and with routing off.
void RestPostPlain(const std::string& strName, std::initializer_list<const pb::Message*> lst) {
  RestPostReply(nullptr, false, strName, lst);
}

// Sends a long list in pages. The expected order is Add, fill the item, Filled, and one Flush at
// the end. The pager keeps bare pointers to the posted message, the holder and the context, so
// they must outlive it. The holder is used at once and must not be null; it should be the posted
// message or a part of it, or the items would not travel with the page.
CRestPager::CRestPager(pb::Message* ptPosted, pb::Message* ptHolder, const char* pchRepeated,
                       const char* pchCount, u32 dwPage, std::string strName, bool bHeader,
                       const TRestReqContext* ptCtx, bool bRoute)
    : m_ptPosted(ptPosted),
      m_ptHolder(ptHolder),
      m_ptRepeated(ptHolder->GetDescriptor()->FindFieldByName(pchRepeated)),
      m_ptCount(pchCount != nullptr ? ptHolder->GetDescriptor()->FindFieldByName(pchCount)
                                    : nullptr),
      m_dwPage(dwPage),
      m_strName(std::move(strName)),
      m_bHeader(bHeader),
      m_ptCtx(ptCtx),
      m_bRoute(bRoute) {}

// The item belongs to the holder and must not be used once its page is posted, because Post clears
// the list. Null comes back when the field was not found or does not hold messages, so callers
// must test for it.
pb::Message* CRestPager::Add() {
  if (m_ptRepeated == nullptr || m_ptRepeated->cpp_type() != pb::FieldDescriptor::CPPTYPE_MESSAGE)
    return nullptr;
  return m_ptHolder->GetReflection()->AddMessage(m_ptHolder, m_ptRepeated);
}

u32 CRestPager::Size() const {
  return m_ptRepeated != nullptr
             ? static_cast<u32>(m_ptHolder->GetReflection()->FieldSize(*m_ptHolder, m_ptRepeated))
             : 0;
}

// Call it only once the item is complete, as it may post straight away. With a page of 10 and 23
// items it posts after the 10th and 20th, leaving 3 for Flush. A page of 0 turns paging off, and
// Flush sends everything at once.
void CRestPager::Filled() {
  if (m_dwPage != 0 && Size() >= m_dwPage) Post();
}

// When the last page was exactly full nothing is left, and only bEvenEmpty makes it post, with an
// empty list. The same flag lets a reply without items be announced.
void CRestPager::Flush(bool bEvenEmpty) {
  if (Size() > 0 || bEvenEmpty) Post();
}

void CRestPager::Post() {
  // Set before posting, and it is the count of this page, not of the whole list.
  if (m_ptCount != nullptr) SetNumber(m_ptHolder, m_ptCount, Size());
  const mt::TRestErrorInfo tOk = RestOkHeader();
  // The OK header, when wanted, goes ahead of the message on every page, not just the first.
  if (m_bHeader)
    RestPostReply(m_ptCtx, m_bRoute, m_strName, {&tOk, m_ptPosted});
  else
    RestPostReply(m_ptCtx, m_bRoute, m_strName, {m_ptPosted});
  m_dwPages++;
  // Only the list and its count are emptied, so other fields of the posted message go out again
  // with the next page. Clearing here requires RestPostReply to be done with the messages when it
  // returns; tOk also ends with this call.
  if (m_ptRepeated != nullptr) m_ptHolder->GetReflection()->ClearField(m_ptHolder, m_ptRepeated);
  if (m_ptCount != nullptr) m_ptHolder->GetReflection()->ClearField(m_ptHolder, m_ptCount);
}

// Sizes for the tests; the user record's table is counted where it lives.
u32 RestUserKeyCount();
// The sizes are computed from the arrays, so a row added to a table changes the reported number
// without an edit here.
TRestReaderSizes RestReaderTableSizes() {
  TRestReaderSizes t{};
  t.resolution = sizeof(kResolution) / sizeof(kResolution[0]);
  t.addrType = sizeof(kAddrType) / sizeof(kAddrType[0]);
  t.vmpStyle = sizeof(kVmpStyle) / sizeof(kVmpStyle[0]);
  t.videoFormat = sizeof(kVideo) / sizeof(kVideo[0]);
  t.dualFormat = sizeof(kDualVideo) / sizeof(kDualVideo[0]);
  t.audioFormat = sizeof(kAudio) / sizeof(kAudio[0]);
  t.cometdTypes = sizeof(kCometd) / sizeof(kCometd[0]);
  t.userKeys = RestUserKeyCount();
  return t;
}
