// The reply readers: the platform XML replies of ApiCallBack_, the
// conference JSON replies of ApiCallBack_Meeting and the web SDK's records,
// each family read by one engine driven by key tables (key, field, kind).
//
// Threads: the readers run on the HTTP client's network thread (or the
// thread that closes the HTTP stack); they keep nothing between calls, and
// the only shared state they read is the portrait folder (under its lock).
#ifndef MTREST_SRC_MTRESTAPICALLBACK_MTRESTREADERS_H
#define MTREST_SRC_MTRESTAPICALLBACK_MTRESTREADERS_H

#include <json/json.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mtrestreplyinner.h"
#include "structim.pb.h"
#include "structrest.pb.h"

namespace google {
namespace protobuf {
class FieldDescriptor;
}  // namespace protobuf
}  // namespace google

class TiXmlElement;

// ---- Platform XML reading engine ----------------------------------------------------------

enum EmXmlKind : u8 {
  emXText,        // set to the child's text when it has one (cut to the width)
  emXTextAll,     // always set; "" when missing
  emXNum,         // signed decimal, low 32 bits (64 for a 64-bit field); always set
  emXNumPresent,  // as emXNum, only when the child is present
  emXUnsigned,    // unsigned decimal (0 unless it begins with a digit), when present
  emXFlag,        // "true"/"1" true, "false"/"0" false (case ignored); else unset, logged
  emXSex,         // "0" false, any other text true; unset without text
  emXOne,         // number == 1; always set
  emXNonZero,     // number != 0; always set
  emXEnum,        // a defined value of the field's enumeration, else 0
  emXOpenMode,    // 1: emMt_Hide, any other number: emMt_OPEN
  emXResolution,  // RestToMtResolution
  emXAddrType,    // RestToMtAddrType
  emXVmpStyle,    // RestToMtVmpStyle (nothing for an undefined number)
  emXVideo,       // RestSetVideoFormat on this message
  emXDualVideo,   // RestSetDualVideoFormat on this message
  emXMessage,     // child element -> sub-message by `sub`, set only when present
  emXMessageAll,  // as emXMessage, the sub-message always set
  emXList,        // children `item` of child `key` (of this element when key is
                  // null) -> repeated message field by `sub`
  emXIntList,     // children `item` of child `key`, each own text as a number ->
                  // repeated number field
  emXAudioList,   // children `item` of child `key`, each own text through
                  // RestSetAudioFormat -> repeated message field
  emXResponse,    // 1: emResponseParticipant, 0: emResponseReject, else emResponseNoFeedback
};
// emXMessage and emXMessageAll with a null key read the sub-message from the
// element itself; a list item of "" takes child elements of any name.

struct TXmlTable;
struct TXmlKey {
  const char* key;
  const char* field;
  EmXmlKind kind;
  const TXmlTable* sub;  // sub-message and list tables
  const char* item;      // list items
  u32 width;             // texts: bytes kept (0: the whole text)
};
struct TXmlTable {
  const char* type;  // full name of the message the table fills
  const TXmlKey* keys;
  u32 count;
};

constexpr TXmlKey XKey(const char* key, const char* field, EmXmlKind kind, u32 width = 0) {
  return TXmlKey{key, field, kind, nullptr, nullptr, width};
}
constexpr TXmlKey XSub(const char* key, const char* field, EmXmlKind kind, const TXmlTable* sub,
                       const char* item = nullptr) {
  return TXmlKey{key, field, kind, sub, item, 0};
}
constexpr TXmlKey XList(const char* key, const char* item, const char* field, EmXmlKind kind,
                        const TXmlTable* sub = nullptr) {
  return TXmlKey{key, field, kind, sub, item, 0};
}
template <size_t N>
constexpr TXmlTable XTable(const char* type, const TXmlKey (&keys)[N]) {
  return TXmlTable{type, keys, static_cast<u32>(N)};
}

// Fills msg from element e, key by key in table order. Null e reads as an
// element without children. A table whose message type differs from msg's
// is refused with a log line.
void RestXmlRead(const TiXmlElement* e, const TXmlTable& tTable, google::protobuf::Message* ptMsg);
// Every table of the readers (for the tests: each must name existing fields
// of fitting types).
std::vector<const TXmlTable*> RestXmlTables();
std::vector<const TXmlTable*> RestDirXmlTables();
std::vector<const TXmlTable*> RestMeetXmlTables();
// The reason a table does not fit its message ("" when it does).
std::string RestXmlTableCheck(const TXmlTable& tTable);
// A user flag's text as the user record reads it: 1 true, 0 false, -1 unset.
int RestXmlFlagOf(const char* pchText, uint32_t dwLen);

// A number into a scalar field of any type: the low bits it holds; an
// enumeration takes a defined value (else 0, or its first value when 0 is
// none); a text field the decimal digits.
void RestSetFieldNumber(google::protobuf::Message* ptMsg,
                        const google::protobuf::FieldDescriptor* ptField, s64 ll);

// ---- Web SDK record engine ---------------------------------------------------------------

enum EmRecKind : u8 {
  emRI32,   // int32_t (or uint32_t) of the record -> number field
  emRText,  // char[size] of the record -> text field (up to its NUL)
};
struct TRecKey {
  size_t offset;
  u32 size;
  EmRecKind kind;
  const char* field;
};
struct TRecTable {
  const char* type;
  const TRecKey* keys;
  u32 count;
};
#define REST_REC_NUM(T, member, field) \
  TRecKey { offsetof(T, member), sizeof(T::member), emRI32, field }
#define REST_REC_TEXT(T, member, field) \
  TRecKey { offsetof(T, member), sizeof(T::member), emRText, field }
template <size_t N>
constexpr TRecTable RTable(const char* type, const TRecKey (&keys)[N]) {
  return TRecTable{type, keys, static_cast<u32>(N)};
}
void RestRecRead(const void* pRecord, const TRecTable& tTable, google::protobuf::Message* ptMsg);
std::string RestRecTableCheck(const TRecTable& tTable);
std::vector<const TRecTable*> RestRecTables();
std::vector<const TRecTable*> RestMeetRecTables();

// ---- Converters of the meeting service ----------------------------------------------------

mt::EmMtResolution RestToMtResolution(s32 n);
mt::EmMtAddrType RestToMtAddrType(s32 n);
// False (and nothing written) for a number without a style.
bool RestToMtVmpStyle(mt::EmMtVmpStyle* peOut, u32 n);
void RestSetVideoFormat(u32 n, mt::TMTVideoFormatList* ptEntry);
void RestSetDualVideoFormat(u32 n, mt::TMTDualFormatList* ptEntry);
void RestSetAudioFormat(u32 n, mt::TMTAudioFormatList* ptEntry);
mt::EmRestMeetingNotifyType RestCometdTypeFromString(const std::string& str);
struct TRestReaderSizes {
  u32 resolution, addrType, vmpStyle, videoFormat, dualFormat, audioFormat, cometdTypes, userKeys;
};
TRestReaderSizes RestReaderTableSizes();

// ---- Posting -----------------------------------------------------------------------------

// The success header (errorid 1000).
mt::TRestErrorInfo RestOkHeader();
// A reply with no session string and no path (the readers of ApiCallBack_
// and the web SDK entries).
void RestPostPlain(const std::string& strName,
                   std::initializer_list<const google::protobuf::Message*> lst);

// A list posted in pages under one name: the holder carries the repeated
// field and the count field (may be null), the posted message is the holder
// or one that contains it. A page goes out as soon as it is full, with the
// success header first unless bHeader is false; after a post the entries and
// the count are emptied (the posted message's other fields stay).
class CRestPager {
 public:
  CRestPager(google::protobuf::Message* ptPosted, google::protobuf::Message* ptHolder,
             const char* pchRepeated, const char* pchCount, u32 dwPage, std::string strName,
             bool bHeader = true, const TRestReqContext* ptCtx = nullptr, bool bRoute = false);
  // The entry appended (null for a repeated field of scalars).
  google::protobuf::Message* Add();
  // Posts the page when it is full.
  void Filled();
  // Posts the entries left; with bEvenEmpty also an empty page.
  void Flush(bool bEvenEmpty);
  u32 Size() const;
  u32 Pages() const { return m_dwPages; }
  google::protobuf::Message* Holder() { return m_ptHolder; }

 private:
  void Post();
  google::protobuf::Message* m_ptPosted;
  google::protobuf::Message* m_ptHolder;
  const google::protobuf::FieldDescriptor* m_ptRepeated;
  const google::protobuf::FieldDescriptor* m_ptCount;
  u32 m_dwPage;
  std::string m_strName;
  bool m_bHeader;
  const TRestReqContext* m_ptCtx;
  bool m_bRoute;
  u32 m_dwPages = 0;
};

// ---- Readers of ApiCallBack_ (root element, context) -------------------------------------

void OnRestGetAccountInfoRsp(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx);
void OnRestQueryUserInfoRsp(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx);
void OnRestUserListByStrRsp(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx);
void OnRestConditionQueryRsp(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx);
void OnRestUpdateAccountInfoRsp(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx);
void OnRestUpdatePasswordRsp(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx);
void OnRestMotifyUserPortraitRsp(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx);
void OnRestUpdateBriefRsp(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx);
void OnRestPassWordByMailRsp(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx);
void OnRestGetDepartmentVersionRsp(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx);
void OnRestGetDepartmentAllRsp(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx);
void OnRestGetDepartmentCompanyRsp(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx);
void OnRestGetDepartmentUserRsp(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx);
void OnParseXMLEntUser(const TiXmlElement* ptUser, mt::TMTWbParse_Velt_EntUser* ptOut);
void OnParseXMLEntDept(const TiXmlElement* ptDept, mt::TMTWbParseVeltDept* ptOut);
void OnParseXMLDepartmentUsers(const TiXmlElement* ptDept,
                               mt::TMTWbParse_Velt_departmentUsers* ptPage, u32 dwDepartmentId);

void OnSharedDirectoryVersionRsp(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx);
void OnSharedDirectoryRsp(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx);
void OnRestGetCompanyEmployeeCountRsp(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx);
void OnRestGetUserDomainAddressBookForPageRsp(const TiXmlElement* ptRoot,
                                              const TRestReqContext* ptCtx);
void OnRestGetUserDomainRsp(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx);
void OnRestGetUserDomainDepartmentsRsp(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx);
void OnRestGetAllUserDomainUserRsp(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx);
void OnRestGetGroupAllDepartmentUserCountRsp(const TiXmlElement* ptRoot,
                                             const TRestReqContext* ptCtx);
void OnRestGetGroupRsp(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx);
void OnRestGetPublicGroupVersionRsp(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx);
void OnRestGetPublicGroupRsp(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx);
void OnRestGetPublicGroupUserRsp(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx);

void OnRestGetPersonalTemplateByIDRsp(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx);
void OnRestGetNotifyByIdRsp(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx);
void OnRestGetMeetingInfoRsp(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx);

void OnRestGetPersonalTemplateListRsp(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx);
void OnRestPersonalTemplateConfirmRsp(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx);
void OnRestGetPublicTemplateListRsp(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx);
void OnRestGetPublicTemplateByIDRsp(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx);
void OnRestPublicTemplateConfirmRsp(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx);
void OnRestGetAllMonitorsRsp(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx);
void OnRestPlainConfirmRsp(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx);
void OnRestMeetingRegularFeedRsp(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx);
void OnRestMeetingIdRsp(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx);
// The four that read the body again through a web SDK reader.
void OnRestAppGetAllNotifyRsp(const char* body, uint64_t bodyLen, const TRestReqContext* ptCtx);
void OnRestQueryFreeRoomsRsp(const char* body, uint64_t bodyLen, const TRestReqContext* ptCtx);
void OnRestQueryMeetingRegionsRsp(const char* body, uint64_t bodyLen, const TRestReqContext* ptCtx);
void OnRestLockMeetingRoomsRsp(const char* body, uint64_t bodyLen, const TRestReqContext* ptCtx);

// ---- Readings of ApiCallBack_Meeting (JSON root, full context) ----------------------------

// The rows of the templates, conferences, recordings and terminals; false
// for an event without a reading here.
bool RestConfReading(const std::string& strEvent, const Json::Value& tRoot,
                     const TRestReqContext* ptCtx);
// The value maps of the conference replies.
mt::EmMtOpenMode RestMapSafeConf(s64 n);
mt::EmEncryptArithmetic RestMapEncryptedType(s64 n);
mt::EmMtFecMode RestMapFecMode(s64 n);
mt::EmMtType Json2EmMtType(s64 n);
// Element tables of the JSON family (for the tests).
struct TRestConfTableSizes {
  u32 templateMember, personal, common, simple, booked, bookedInfo, running, runningInfo,
      recordState, terminal;
};
TRestConfTableSizes RestConfTableSizes();
// Every element table's fields exist ("" rows when they do).
std::vector<std::string> RestConfTableCheck();

// ---- Web SDK entries ---------------------------------------------------------------------

// The free and parse-body entries of an API id (null when it has none).
TWbSdkStatusCallback RestWbFreeEntry(int nApiId);
TWbSdkBodyCallback RestWbBodyEntry(int nApiId);
TRestHeaderEntry RestWbHeaderEntry(int nApiId);
void WbFreeRequestOnEnd(int32_t state, int32_t result, void* userData, TWbSdkRequest* request);
void WbFreeReplyHolder(int32_t state, int32_t result, void* userData, TWbSdkRequest* request);
void WbFreePortraitQuery(int32_t state, int32_t result, void* userData, TWbSdkRequest* request);
void WbFreeNone(int32_t state, int32_t result, void* userData, TWbSdkRequest* request);
// A holder of a request object (user data of APIs 42 and 67).
struct TRestReplyHolder {
  TWbSdkRequest* m_ptRequest;
};
// The notification sequence of the meeting lists and one meeting notification.
void RestPostMeetingListPages(const wbParserNS::t_wbParse_m_meeting_list& tList,
                              const std::string& strRsp);
void RestPostMeetingNotify(const wbParserNS::t_wbParse_m_notify& tNotify,
                           const std::string& strRsp);
// The portrait file of a folder and a file name; "" when refused.
std::string RestPortraitFilePath(const std::string& strFolder, const std::string& strName);
// Test seam: the web SDK readers act as if memory ran out (no record).
void RestSetWbReaderFault(bool bFail);

#endif  // MTREST_SRC_MTRESTAPICALLBACK_MTRESTREADERS_H
