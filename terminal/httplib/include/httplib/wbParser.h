// Parser objects of the platform's XML replies: one factory per reply type
// parses a body at once into a record tree (httplib/wbParseRecords.h) and
// hands back the parser, which owns the tree; its release entry point frees
// parser and tree. The error reply has its own pair.
//
// Factories (wbParse_<type>_new): body is read up to its first NUL byte (len
// is not used); memSize must not be null (a null one is ignored): after a
// successful parse it holds the record size plus what the reader added, after
// a failed one it keeps the caller's value. result, when given, receives the
// record or null. The parser is returned also when the parse failed (null
// only when memory is exhausted); the caller releases it with the matching
// wbParse_<type>_free, after which the record must not be used.
// Thread safety: no shared state; a parser is used by one thread at a time.
#ifndef HTTPLIB_WBPARSER_H
#define HTTPLIB_WBPARSER_H

#include <cstdint>
#include <string>

#include "httplib/wbParseRecords.h"

namespace wbParserNS {

// The data of every parser: the record, the body copy and the record type's
// three operations.
template <class T>
class CParseGenericT {
 public:
  typedef T* (*PfnAlloc)(int32_t count);
  typedef void (*PfnFree)(T* array, int32_t count);
  typedef void (*PfnRead)(const TiXmlElement* e, T* record, uint64_t* memSize);

  CParseGenericT(const char* body, PfnAlloc alloc, PfnFree release, PfnRead reader)
      : m_strBody(body != nullptr ? body : ""),
        m_pfnAlloc(alloc),
        m_pfnFree(release),
        m_pfnRead(reader) {}
  CParseGenericT(const CParseGenericT&) = delete;
  CParseGenericT& operator=(const CParseGenericT&) = delete;

  T* m_ptResult = nullptr;
  std::string m_strBody;
  PfnAlloc m_pfnAlloc;
  PfnFree m_pfnFree;
  PfnRead m_pfnRead;

 protected:
  ~CParseGenericT() = default;  // deleted through CParseGenericSingleT only
};

template <class T>
class CParseGenericSingleT : public CParseGenericT<T> {
 public:
  using CParseGenericT<T>::CParseGenericT;
  // Releases the record (also a null one) with the type's free operation.
  virtual ~CParseGenericSingleT();
  // Parses the held body into a new record; see the factories above.
  virtual void Parse(uint64_t* memSize);
  // Called after the reader; does nothing.
  virtual void OnParsed(T* record);
};

}  // namespace wbParserNS

#define WB_PARSE_ENTRY_POINTS(T)                                                          \
  wbParserNS::CParseGenericSingleT<wbParserNS::t_wbParse_##T>* wbParse_##T##_new(         \
      const char* body, uint32_t len, uint64_t* memSize, wbParserNS::t_wbParse_##T** result); \
  void wbParse_##T##_free(wbParserNS::CParseGenericSingleT<wbParserNS::t_wbParse_##T>* parser);

WB_PARSE_ENTRY_POINTS(Velt_Departments)
WB_PARSE_ENTRY_POINTS(Velt_Department)
WB_PARSE_ENTRY_POINTS(Velt_searchDepartment)
WB_PARSE_ENTRY_POINTS(Velt_searchUser)
WB_PARSE_ENTRY_POINTS(Velt_Like_Page)
WB_PARSE_ENTRY_POINTS(Velt_Result)
WB_PARSE_ENTRY_POINTS(Velt_EntUser)
WB_PARSE_ENTRY_POINTS(Velt_EntUsers)
WB_PARSE_ENTRY_POINTS(Velt_Page)
WB_PARSE_ENTRY_POINTS(Velt_Messages)
WB_PARSE_ENTRY_POINTS(Velt_Notifies)
WB_PARSE_ENTRY_POINTS(Velt_Users)
WB_PARSE_ENTRY_POINTS(Velt_Topic)
WB_PARSE_ENTRY_POINTS(Velt_Like)
WB_PARSE_ENTRY_POINTS(Velt_Groups)
WB_PARSE_ENTRY_POINTS(Velt_GroupCreate)
WB_PARSE_ENTRY_POINTS(Velt_PrivateContacters)
WB_PARSE_ENTRY_POINTS(Velt_PrivateFeeds)
WB_PARSE_ENTRY_POINTS(Velt_PrivateFeed)
WB_PARSE_ENTRY_POINTS(Velt_User)
WB_PARSE_ENTRY_POINTS(m_meeting_list)
WB_PARSE_ENTRY_POINTS(m_meeting_info)
WB_PARSE_ENTRY_POINTS(m_room_list)
WB_PARSE_ENTRY_POINTS(m_normal_room_list)
WB_PARSE_ENTRY_POINTS(m_room_info)
WB_PARSE_ENTRY_POINTS(m_room_status)
WB_PARSE_ENTRY_POINTS(m_short_rooms)
WB_PARSE_ENTRY_POINTS(m_templateList)
WB_PARSE_ENTRY_POINTS(m_template_info)
WB_PARSE_ENTRY_POINTS(m_notifys)
WB_PARSE_ENTRY_POINTS(m_notify)
WB_PARSE_ENTRY_POINTS(m_regular_info)
WB_PARSE_ENTRY_POINTS(app_notifys)
WB_PARSE_ENTRY_POINTS(monitor_group)
WB_PARSE_ENTRY_POINTS(monitor_groups)
WB_PARSE_ENTRY_POINTS(addressbook)
WB_PARSE_ENTRY_POINTS(m_regions)
WB_PARSE_ENTRY_POINTS(m_room_lock_result_items)

// The platform's XML error reply: "code" (also as codeText), "error" and
// "request", each cut to its field less one byte; params 0. A body that does
// not parse gives empty texts and code 0. *memSize (when given) becomes 0;
// result, when given, receives the record. Null only when the record cannot be
// allocated (result untouched). Free it with wbFreeErrorReply.
wbParserNS::t_wbParse_ErrorReply* wbParseErrorReply(const char* body, uint32_t len,
                                                    uint64_t* memSize,
                                                    wbParserNS::t_wbParse_ErrorReply** result);
void wbFreeErrorReply(wbParserNS::t_wbParse_ErrorReply* reply);

#endif  // HTTPLIB_WBPARSER_H
