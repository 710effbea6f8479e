// The URL table of the web SDK as data: one row per API id, each naming the
// path, the method and the query items read from the API's parameter record.
#ifndef HTTPLIB_SRC_WBSDK_URLTABLE_H
#define HTTPLIB_SRC_WBSDK_URLTABLE_H

#include <cstddef>
#include <cstdint>

namespace wbsdk {

enum class ItemKind : uint8_t {
  Token,      // the account token (the default one when the settings hold none)
  Key,        // the record header's key text
  Secret,     // the record header's secret text
  Text,       // a text field; left out when empty
  TextAscii,  // a text field; only when its first byte is 1..127
  TextPct,    // a text field whose "%" are first written "%25"
  Num32,      // an int32 field; left out when negative
  Pos32,      // an int32 field; only when above 0
  Num64,      // an int64 field; left out when negative
  Pos64,      // an int64 field; only when above 0
  SinceMax,   // since_id (off) when not negative, else max_id (off2) when not negative
  MaskList,   // an int32 mask (off) above 0 as "1,2,..": one number per set bit of `bits`
};

struct TWbApiItem {
  const char* name;  // with its separator: "?account_token", "&username"
  ItemKind kind;
  uint16_t off;      // field offset in the record
  uint16_t size;     // text field width; MaskList: number of bits
  int8_t gateBit;    // >= 0: only when bit gateBit of the int32 at gateOff is set
  uint16_t gateOff;
  uint16_t off2;     // SinceMax: offset of max_id
};

enum class ApiSpecial : uint8_t { None, Picture };

struct TWbApiRow {
  int id;
  const char* path;  // null: no builder (id 1)
  int method;        // 0 GET, 2 POST form, 3 POST multipart
  size_t recordSize;
  const TWbApiItem* items;
  size_t itemCount;
  ApiSpecial special;
};

// The rows of ids 1..99, in id order.
const TWbApiRow* ApiTable(size_t* count);

}  // namespace wbsdk

#endif  // HTTPLIB_SRC_WBSDK_URLTABLE_H
