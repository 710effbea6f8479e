// The platform's XML reply bodies. The first byte picks one of the reply
// parsers (or the error reply); the rest is the body, read up to its first NUL.
#include <cstdint>
#include <string>

#include "httplib/wbParser.h"

namespace {

// Creates a parser over the body and releases it at once; the records are not looked at. T is
// deduced from the function pair, so a mismatched create and release do not compile.
template <class T>
void Run(wbParserNS::CParseGenericSingleT<T>* (*create)(const char*, uint32_t, uint64_t*, T**),
         void (*release)(wbParserNS::CParseGenericSingleT<T>*), const std::string& body) {
  uint64_t mem = 0;
  T* rec = nullptr;
  release(create(body.c_str(), static_cast<uint32_t>(body.size()), &mem, &rec));
}

// Pastes the record name into its _new and _free functions. The lambda captures nothing, which
// lets it convert to the plain pointer RunFn.
#define WB_FUZZ_ROW(T) [](const std::string& b) { Run(wbParse_##T##_new, wbParse_##T##_free, b); }

using RunFn = void (*)(const std::string&);
// The position in this table is what the first input byte selects, so reordering or adding rows
// changes which parser a saved input reaches.
const RunFn kParsers[] = {
    WB_FUZZ_ROW(Velt_Departments),  WB_FUZZ_ROW(Velt_Department),
    WB_FUZZ_ROW(Velt_searchDepartment), WB_FUZZ_ROW(Velt_searchUser),
    WB_FUZZ_ROW(Velt_Like_Page),    WB_FUZZ_ROW(Velt_Result),
    WB_FUZZ_ROW(Velt_EntUser),      WB_FUZZ_ROW(Velt_EntUsers),
    WB_FUZZ_ROW(Velt_Page),         WB_FUZZ_ROW(Velt_Messages),
    WB_FUZZ_ROW(Velt_Notifies),     WB_FUZZ_ROW(Velt_Users),
    WB_FUZZ_ROW(Velt_Topic),        WB_FUZZ_ROW(Velt_Like),
    WB_FUZZ_ROW(Velt_Groups),       WB_FUZZ_ROW(Velt_GroupCreate),
    WB_FUZZ_ROW(Velt_PrivateContacters), WB_FUZZ_ROW(Velt_PrivateFeeds),
    WB_FUZZ_ROW(Velt_PrivateFeed),  WB_FUZZ_ROW(Velt_User),
    WB_FUZZ_ROW(m_meeting_list),    WB_FUZZ_ROW(m_meeting_info),
    WB_FUZZ_ROW(m_room_list),       WB_FUZZ_ROW(m_normal_room_list),
    WB_FUZZ_ROW(m_room_info),       WB_FUZZ_ROW(m_room_status),
    WB_FUZZ_ROW(m_short_rooms),     WB_FUZZ_ROW(m_templateList),
    WB_FUZZ_ROW(m_template_info),   WB_FUZZ_ROW(m_notifys),
    WB_FUZZ_ROW(m_notify),          WB_FUZZ_ROW(m_regular_info),
    WB_FUZZ_ROW(app_notifys),       WB_FUZZ_ROW(monitor_group),
    WB_FUZZ_ROW(monitor_groups),    WB_FUZZ_ROW(addressbook),
    WB_FUZZ_ROW(m_regions),         WB_FUZZ_ROW(m_room_lock_result_items),
};
constexpr size_t kCount = sizeof(kParsers) / sizeof(kParsers[0]);

}  // namespace

// An empty input has no selector byte and is skipped; a single byte runs its parser on an empty
// body.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The copy supplies the terminating NUL that c_str() promises, which the raw input does not
  // have.
  const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
  // With 38 rows the modulus is 39: byte 5 picks row 5, byte 40 picks row 1, and bytes 38 and 77
  // pick the error reply.
  const size_t which = data[0] % (kCount + 1);
  if (which < kCount) {
    kParsers[which](body);
  } else {
    uint64_t mem = 1;
    wbFreeErrorReply(wbParseErrorReply(body.c_str(), static_cast<uint32_t>(body.size()), &mem,
                                       nullptr));
  }
  return 0;
}
