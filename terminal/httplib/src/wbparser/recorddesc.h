// Record layouts as data: every record type is a table of fields (kind,
// element path, offset, capacity) that one reader, one freer and one
// allocator walk. Private to the reply parsers.
#ifndef HTTPLIB_WBPARSER_RECORDDESC_H
#define HTTPLIB_WBPARSER_RECORDDESC_H

#include <cstddef>
#include <cstdint>

class TiXmlElement;

namespace wbParserNS {
namespace detail {

enum class FK : uint8_t {
  kText,     // char[cap], at most `keep` bytes, cut at a UTF-8 character
  kInt,      // int32_t, low 32 bits of the 64-bit number
  kDecimal,  // char[cap], the 64-bit number written in decimal
  kTruth,    // int32_t, 1 when the text is "true" in any ASCII case
  kMaskCsv,  // uint32_t, device numbers 1..32 of a comma-separated text
  kMaskInts, // uint32_t, device numbers 1..4 of the "int" children
  kChild,    // pointer to one record of `sub` (list records too)
  kItems,    // count at off, items at off2: every child element is an item
  kInline,   // count at off, items at off2: the children named `item`
  kContent,  // notification content: kind by the int32 at off2
};

struct RecordDesc;

struct FieldDesc {
  FK kind;
  const char* path;  // element path below the record's element, '/'-separated; "" = itself
  uint32_t off;
  uint32_t cap;
  uint32_t keep;
  const RecordDesc* sub;
  const char* item;
  uint32_t off2;
};

enum class Scalar : uint8_t { kNone, kInt32, kInt64 };

struct RecordDesc {
  const char* name;
  uint32_t size;
  bool older;  // older family: requested arrays are added to memSize
  Scalar scalar;
  const FieldDesc* fields;
  uint32_t nFields;
};

struct ReadCtx {
  uint64_t* memSize;  // may be null
  uint64_t remaining;
  bool warned;
};

ReadCtx MakeCtx(uint64_t* memSize);
void ReadRecord(ReadCtx& ctx, const RecordDesc& d, const TiXmlElement* e, void* rec);
// Reads an inline list (count at `count`, items at `items`) from the children
// of `list` named `item` (any child when item is null).
void ReadList(ReadCtx& ctx, bool account, const TiXmlElement* list, const char* item,
              const RecordDesc& itemDesc, int32_t* count, void** items);
void* AllocRecords(const RecordDesc& d, int32_t count);
void FreeRecords(const RecordDesc& d, void* array, int32_t count);
const RecordDesc* ContentDesc(int32_t messageType);

// Length of the longest prefix of text[0..len) of at most max bytes that does
// not end inside a UTF-8 character.
size_t Utf8Cut(const char* text, size_t len, size_t max);

template <class T>
const RecordDesc& DescOf();

}  // namespace detail
}  // namespace wbParserNS

#endif  // HTTPLIB_WBPARSER_RECORDDESC_H
