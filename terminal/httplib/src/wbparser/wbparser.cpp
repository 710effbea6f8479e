// The parser template, its factories and the error reply.
#include "httplib/wbParser.h"

#include <tinyxml.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "httplib/xmlhelper.h"
#include "nex/nexvos.h"
#include "wbparser/recorddesc.h"

namespace wbParserNS {

template <class T>
CParseGenericSingleT<T>::~CParseGenericSingleT() {
  if (this->m_pfnFree != nullptr) this->m_pfnFree(this->m_ptResult, 1);
  this->m_ptResult = nullptr;
}

template <class T>
void CParseGenericSingleT<T>::Parse(uint64_t* memSize) {
  if (this->m_pfnRead == nullptr) return;
  TiXmlElement* root = XmlParseRoot(this->m_strBody.c_str(), "");
  if (root == nullptr) return;
  uint64_t ignored = 0;
  if (memSize == nullptr) memSize = &ignored;
  this->m_ptResult = this->m_pfnAlloc != nullptr ? this->m_pfnAlloc(1) : nullptr;
  *memSize = sizeof(T);
  this->m_pfnRead(root, this->m_ptResult, memSize);
  OnParsed(this->m_ptResult);
  XmlFreeNode(root);
}

template <class T>
void CParseGenericSingleT<T>::OnParsed(T* /*record*/) {}

}  // namespace wbParserNS

namespace {

template <class T>
wbParserNS::CParseGenericSingleT<T>* NewParser(const char* body, uint64_t* memSize, T** result) {
  using namespace wbParserNS;
  auto* parser = new (std::nothrow)
      CParseGenericSingleT<T>(body, &wbRecordAlloc<T>, &wbRecordFree<T>, &wbRecordRead<T>);
  if (parser != nullptr) parser->Parse(memSize);
  if (result != nullptr) *result = parser != nullptr ? parser->m_ptResult : nullptr;
  return parser;
}

}  // namespace

#define WB_PARSE_DEFINE(T)                                                                  \
  template class wbParserNS::CParseGenericSingleT<wbParserNS::t_wbParse_##T>;               \
  wbParserNS::CParseGenericSingleT<wbParserNS::t_wbParse_##T>* wbParse_##T##_new(           \
      const char* body, uint32_t /*len*/, uint64_t* memSize,                                \
      wbParserNS::t_wbParse_##T** result) {                                                 \
    return NewParser(body, memSize, result);                                                \
  }                                                                                         \
  void wbParse_##T##_free(wbParserNS::CParseGenericSingleT<wbParserNS::t_wbParse_##T>* p) { \
    delete p;                                                                               \
  }

WB_PARSE_DEFINE(Velt_Departments)
WB_PARSE_DEFINE(Velt_Department)
WB_PARSE_DEFINE(Velt_searchDepartment)
WB_PARSE_DEFINE(Velt_searchUser)
WB_PARSE_DEFINE(Velt_Like_Page)
WB_PARSE_DEFINE(Velt_Result)
WB_PARSE_DEFINE(Velt_EntUser)
WB_PARSE_DEFINE(Velt_EntUsers)
WB_PARSE_DEFINE(Velt_Page)
WB_PARSE_DEFINE(Velt_Messages)
WB_PARSE_DEFINE(Velt_Notifies)
WB_PARSE_DEFINE(Velt_Users)
WB_PARSE_DEFINE(Velt_Topic)
WB_PARSE_DEFINE(Velt_Like)
WB_PARSE_DEFINE(Velt_Groups)
WB_PARSE_DEFINE(Velt_GroupCreate)
WB_PARSE_DEFINE(Velt_PrivateContacters)
WB_PARSE_DEFINE(Velt_PrivateFeeds)
WB_PARSE_DEFINE(Velt_PrivateFeed)
WB_PARSE_DEFINE(Velt_User)
WB_PARSE_DEFINE(m_meeting_list)
WB_PARSE_DEFINE(m_meeting_info)
WB_PARSE_DEFINE(m_room_list)
WB_PARSE_DEFINE(m_normal_room_list)
WB_PARSE_DEFINE(m_room_info)
WB_PARSE_DEFINE(m_room_status)
WB_PARSE_DEFINE(m_short_rooms)
WB_PARSE_DEFINE(m_templateList)
WB_PARSE_DEFINE(m_template_info)
WB_PARSE_DEFINE(m_notifys)
WB_PARSE_DEFINE(m_notify)
WB_PARSE_DEFINE(m_regular_info)
WB_PARSE_DEFINE(app_notifys)
WB_PARSE_DEFINE(monitor_group)
WB_PARSE_DEFINE(monitor_groups)
WB_PARSE_DEFINE(addressbook)
WB_PARSE_DEFINE(m_regions)
WB_PARSE_DEFINE(m_room_lock_result_items)

namespace {
void CopyField(const TiXmlElement* root, const char* name, char* field, size_t cap) {
  uint32_t len = 0;
  const char* t = XmlGetChildText(name, root, &len);
  if (t == nullptr) return;
  NexStrCopyN(field, t, wbParserNS::detail::Utf8Cut(t, len, cap - 1), static_cast<u32>(cap));
}
}  // namespace

wbParserNS::t_wbParse_ErrorReply* wbParseErrorReply(const char* body, uint32_t /*len*/,
                                                    uint64_t* memSize,
                                                    wbParserNS::t_wbParse_ErrorReply** result) {
  using wbParserNS::t_wbParse_ErrorReply;
  auto* r = static_cast<t_wbParse_ErrorReply*>(calloc(1, sizeof(t_wbParse_ErrorReply)));
  if (r == nullptr) return nullptr;
  if (memSize != nullptr) *memSize = 0;
  TiXmlElement* root = XmlParseRoot(body, "ErrorReply");
  r->code = static_cast<int32_t>(static_cast<uint32_t>(XmlGetChildLong("code", root)));
  CopyField(root, "error", r->error, sizeof(r->error));
  CopyField(root, "request", r->request, sizeof(r->request));
  CopyField(root, "code", r->codeText, sizeof(r->codeText));
  if (result != nullptr) *result = r;
  XmlFreeNode(root);
  return r;
}

void wbFreeErrorReply(wbParserNS::t_wbParse_ErrorReply* reply) { free(reply); }
