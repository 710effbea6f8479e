// The notification engine: reads an event's values as its row says, boxes
// them and hands the notification to the bridge queue.
#include "bridge/mtbridgepost.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "foundation/notification.h"
#include "bridge/mtbrrecords.h"
#include "mtconvert/mtrecdesc.h"
#include "nex/nexlog.h"

namespace {

std::atomic<MtBrConsoleHook> g_pfConsoleHook{nullptr};

// Texts without a bound of their own are read up to this many bytes.
constexpr size_t kTextBound = 65535;

// ---- Type encodings from the field tables ----------------------------------------------

std::string EncodeRecord(const TMtRecordDesc& tDesc, const std::string& strTag);

std::string EncodeElement(const TMtFieldRow& tRow) {
  switch (tRow.byKind) {
    case emMtMemberS32:
    case emMtMemberBool:
    case emMtMemberEnum:
      return "i";
    case emMtMemberU32:
      return "I";
    case emMtMemberU16:
      return "S";
    case emMtMemberU8:
      return "C";
    case emMtMemberU64:
      return "Q";
    case emMtMemberFloat:
      return "f";
    case emMtMemberText:
      return "[" + std::to_string(tRow.dwElemSize) + "c]";
    case emMtMemberBytes:
      return "C";
    case emMtMemberRecord:
      return tRow.ptRecord != nullptr
                 ? EncodeRecord(*tRow.ptRecord, std::string("tag") + tRow.ptRecord->pchName)
                 : std::string();
    case emMtMemberCount:
      if (tRow.dwElemSize == 1) return "C";
      if (tRow.dwElemSize == 2) return "S";
      return (tRow.wFlags & emMtRowSigned) != 0 ? "i" : "I";
    default:
      return std::string();  // hooks and constants have no member
  }
}

std::string EncodeRecord(const TMtRecordDesc& tDesc, const std::string& strTag) {
  std::string str = "{" + strTag + "=";
  for (u32 i = 0; i < tDesc.dwRowNum; ++i) {
    const TMtFieldRow& tRow = tDesc.ptRows[i];
    if (tRow.pchMember == nullptr) continue;
    const std::string strElem = EncodeElement(tRow);
    if (tRow.byArray != 0) {
      str += "[" + std::to_string(tRow.dwCapacity) + strElem + "]";
    } else {
      str += strElem;
    }
  }
  return str + "}";
}

// Keys whose record is named otherwise in the field tables, or whose
// declaration carries another tag.
struct TKeyException {
  const char* pchKey;
  const char* pchDesc;
  const char* pchTag;
};
constexpr TKeyException kKeyExceptions[] = {
    {"TGmAndRandomNumTest_Api", "GmAndRandomNumTest_Api", "tagGmAndRandomNumTest_Api"},
    {"TMtH323PxyCfg_Api", "TMtH323PxyCfg_Api", "tagTMtH323PxyCfg"},
    // The call bit rates share the layout of the 32-bit list.
    {"TMTCallBitRate_Api", "TMultiU32_Api", "tagTMTCallBitRate_Api"},
};


class CRecTypes {
 public:
  CRecTypes() {
    for (u32 i = 0; i < MtRecordDescNum(); ++i) {
      const TMtRecordDesc* ptDesc = MtRecordDescAt(i);
      if (ptDesc == nullptr || std::strcmp(ptDesc->pchName, ptDesc->pchRecord) != 0) continue;
      Add(ptDesc->pchName, *ptDesc, std::string("tag") + ptDesc->pchName);
    }
    for (const TKeyException& t : kKeyExceptions) {
      const TMtRecordDesc* ptDesc = MtFindRecordDesc(t.pchDesc);
      if (ptDesc != nullptr) Add(t.pchKey, *ptDesc, t.pchTag);
    }
    for (u32 i = 0; i < MtBrRecordDescNum(); ++i) {
      const TMtRecordDesc* ptDesc = MtBrRecordDescAt(i);
      Add(ptDesc->pchName, *ptDesc, std::string("tag") + ptDesc->pchName);
    }
    for (u32 i = 0; i < MtMgRecordDescNum(); ++i) {
      const TMtRecordDesc* ptDesc = MtMgRecordDescAt(i);
      Add(ptDesc->pchName, *ptDesc, std::string("tag") + ptDesc->pchName);
    }
  }
  const TMtBrRecType* Find(const char* pchKey) const {
    auto it = m_map.find(pchKey);
    return it == m_map.end() ? nullptr : &it->second;
  }

 private:
  void Add(const char* pchKey, const TMtRecordDesc& tDesc, const std::string& strTag) {
    m_map[pchKey] = TMtBrRecType{pchKey, EncodeRecord(tDesc, strTag), tDesc.dwSize};
  }
  std::unordered_map<std::string, TMtBrRecType> m_map;
};

const CRecTypes& RecTypes() {
  static const CRecTypes s_cTypes;
  return s_cTypes;
}

// ---- Reading and boxing ------------------------------------------------------------------

template <class T>
T ReadAs(const void* p) {
  T t;
  std::memcpy(&t, p, sizeof t);
  return t;
}

const TMtBrRecType* RecTypeOf(const TMtBrValue& tVal) {
  const TMtBrRecType* ptType = MtBrFindRecType(tVal.pchType);
  if (ptType == nullptr) {
    MtBrConsole("[bridge] no record type %s\n", tVal.pchType);
  }
  return ptType;
}

// Bytes a value takes in a packed buffer; 0 for a value that cannot be packed.
u32 PackedSize(const TMtBrValue& tVal) {
  switch (tVal.byForm) {
    case emMtBrRecord:
    case emMtBrZeroRec: {
      const TMtBrRecType* ptType = RecTypeOf(tVal);
      return ptType != nullptr ? ptType->dwSize : 0;
    }
    case emMtBrI32:
    case emMtBrU32:
      return 4;
    case emMtBrU16:
      return 2;
    case emMtBrU64:
      return 8;
    case emMtBrS8:
      return 1;
    default:
      return 0;
  }
}

// The boxed value at p (null: the datum is missing).
bool Box(const TMtBrValue& tVal, const void* p, foundation::Value* ptOut) {
  using foundation::Value;
  if (tVal.byForm == emMtBrZeroU32) {
    *ptOut = Value::uint32(0);
    return true;
  }
  if (p == nullptr && tVal.byForm != emMtBrZeroRec) return false;
  switch (tVal.byForm) {
    case emMtBrRecord:
    case emMtBrZeroRec: {
      const TMtBrRecType* ptType = RecTypeOf(tVal);
      if (ptType == nullptr) return false;
      if (p == nullptr) {
        std::vector<u8> vecZero(ptType->dwSize);
        *ptOut = Value::record(tVal.pchKey, ptType->strEncoding, vecZero.data(), vecZero.size());
      } else {
        *ptOut = Value::record(tVal.pchKey, ptType->strEncoding, p, ptType->dwSize);
      }
      return true;
    }
    case emMtBrI32:
      *ptOut = Value::int32(ReadAs<s32>(p));
      return true;
    case emMtBrU32:
      *ptOut = Value::uint32(ReadAs<u32>(p));
      return true;
    case emMtBrU16:
      *ptOut = Value::uint32(ReadAs<u16>(p));
      return true;
    case emMtBrU64:
      *ptOut = Value::uint64(ReadAs<u64>(p));
      return true;
    case emMtBrS8:
      *ptOut = Value::int8(ReadAs<s8>(p));
      return true;
    case emMtBrText: {
      const char* pch = static_cast<const char*>(p);
      auto tText = Value::text(std::string_view(pch, strnlen(pch, tVal.wCap != 0 ? tVal.wCap : kTextBound)));
      if (!tText) return false;
      *ptOut = *tText;
      return true;
    }
    case emMtBrFixed: {
      // Only the bytes that fit are read, so a short text near the end of
      // its storage is never read past.
      const char* pch = static_cast<const char*>(p);
      const size_t dwMax = tVal.wCap > 0 ? tVal.wCap - 1u : 0u;
      *ptOut = Value::charArray(tVal.pchType, tVal.wCap, std::string_view(pch, strnlen(pch, dwMax)));
      return true;
    }
    default:
      return false;
  }
}

const void* DatumOf(const TMtBrValue& tVal, const void* pData1, const void* pData2) {
  return tVal.bySrc == emMtBrData2 ? pData2 : pData1;
}

void Put(foundation::UserInfo& tInfo, const TMtBrValue& tVal, const void* p) {
  foundation::Value tBox = foundation::Value::int32(0);
  if (Box(tVal, p, &tBox)) tInfo.insert_or_assign(tVal.pchKey, std::move(tBox));
}

// Values back to back from the read position; a value that does not fit in
// the data area stays zero, and so does every later one.
void ReadPacked(const TMtBrEventRow& tRow, const void* pBuf, foundation::UserInfo& tInfo) {
  const u8* pby = static_cast<const u8*>(pBuf);
  u32 dwPos = pby != nullptr ? ReadAs<u16>(pby + MT_BRIDGE_PACKED_POS_OFFSET) : 0;
  bool bFits = pby != nullptr;
  for (u32 i = 0; i < tRow.byNum && i < 3; ++i) {
    const TMtBrValue& tVal = tRow.atValue[i];
    const u32 dwSize = PackedSize(tVal);
    if (dwSize == 0) continue;
    bFits = bFits && dwPos + dwSize <= MT_BRIDGE_PACKED_DATA_LEN;
    if (bFits) {
      Put(tInfo, tVal, pby + dwPos);
      dwPos += dwSize;
    } else {
      std::vector<u8> vecZero(dwSize);
      Put(tInfo, tVal, vecZero.data());
    }
  }
}

// atValue[0] is the count, atValue[1] the entries (at most wCap of them);
// the entries are copied into the notification under their key, so that
// they outlive the terminal API's storage.
void ReadList(const TMtBrEventRow& tRow, const void* pData1, const void* pData2,
              foundation::UserInfo& tInfo) {
  const TMtBrValue& tCount = tRow.atValue[0];
  const TMtBrValue& tItems = tRow.atValue[1];
  const void* pCount = DatumOf(tCount, pData1, pData2);
  const void* pItems = DatumOf(tItems, pData1, pData2);
  const TMtBrRecType* ptType = RecTypeOf(tItems);
  u32 dwCount = pCount != nullptr ? ReadAs<u32>(pCount) : 0;
  if (dwCount > tItems.wCap) dwCount = tItems.wCap;
  if (pItems == nullptr || ptType == nullptr) dwCount = 0;
  tInfo.insert_or_assign(tCount.pchKey, foundation::Value::uint32(dwCount));
  if (ptType == nullptr) return;
  const std::string strEnc = "[" + std::to_string(dwCount) + ptType->strEncoding + "]";
  tInfo.insert_or_assign(tItems.pchKey,
                         foundation::Value::record(tItems.pchType, strEnc, dwCount != 0 ? pItems : nullptr,
                                                   static_cast<size_t>(dwCount) * ptType->dwSize));
}

// atValue[0] is the first record; its message type chooses the second.
void ReadByKind(const TMtBrEventRow& tRow, const void* pData1, const void* pData2,
                foundation::UserInfo& tInfo) {
  const TMtBrValue& tFirst = tRow.atValue[0];
  Put(tInfo, tFirst, pData1);
  const TMtBrRecType* ptType = RecTypeOf(tFirst);
  constexpr u32 dwTypeOffset = sizeof(TRestErrorInfo_Api) + offsetof(TMTCommonConfInfo_Api, dwMessageType);
  if (pData1 == nullptr || ptType == nullptr || ptType->dwSize < dwTypeOffset + 4) return;
  const u32 dwType = ReadAs<u32>(static_cast<const u8*>(pData1) + dwTypeOffset);
  const char* pchContent = MtBrNotifyContentType(dwType);
  if (pchContent == nullptr) return;
  const TMtBrValue tSecond{emMtBrRecord, emMtBrData2, pchContent, pchContent, 0};
  Put(tInfo, tSecond, pData2);
}

}  // namespace

const TMtBrRecType* MtBrFindRecType(const char* pchKey) {
  return pchKey != nullptr ? RecTypes().Find(pchKey) : nullptr;
}

std::shared_ptr<foundation::Queue> MtBrQueue() {
  static const std::shared_ptr<foundation::Queue> s_ptQueue =
      foundation::Queue::makeSerial(MT_BRIDGE_QUEUE_LABEL);
  return s_ptQueue;
}

void MtBrPost(u32 dwEventId, std::shared_ptr<const foundation::UserInfo> ptInfo) {
  foundation::Notification tNote;
  tNote.name = std::to_string(dwEventId);
  tNote.userInfo = std::move(ptInfo);
  MtBrQueue()->async([tNote = std::move(tNote)] {
    foundation::NotificationCenter::defaultCenter().post(tNote);
  });
}

std::shared_ptr<const foundation::UserInfo> MtBrBuildInfo(const TMtBrEventRow& tRow,
                                                          const void* pData1,
                                                          const void* pData2) {
  if (tRow.byShape == emMtBrSilent || tRow.byShape == emMtBrBare) return nullptr;
  auto ptInfo = std::make_shared<foundation::UserInfo>();
  switch (tRow.byShape) {
    case emMtBrPacked:
      ReadPacked(tRow, pData1, *ptInfo);
      break;
    case emMtBrList:
      ReadList(tRow, pData1, pData2, *ptInfo);
      break;
    case emMtBrByKind:
      ReadByKind(tRow, pData1, pData2, *ptInfo);
      break;
    default:
      for (u32 i = 0; i < tRow.byNum && i < 3; ++i) {
        const TMtBrValue& tVal = tRow.atValue[i];
        Put(*ptInfo, tVal, DatumOf(tVal, pData1, pData2));
      }
      break;
  }
  return ptInfo;
}

u32 MtBrPostRow(const TMtBrEventRow& tRow, const void* pData1, const void* pData2) {
  if (tRow.byShape == emMtBrSilent) return 1;
  MtBrPost(tRow.dwEventId, MtBrBuildInfo(tRow, pData1, pData2));
  return 1;
}

void MtBrSetConsoleHook(MtBrConsoleHook pfHook) { g_pfConsoleHook.store(pfHook); }

void MtBrConsole(const char* pchFormat, ...) {
  char achLine[1024];
  va_list args;
  va_start(args, pchFormat);
  std::vsnprintf(achLine, sizeof achLine, pchFormat, args);
  va_end(args);
  MtBrConsoleHook pfHook = g_pfConsoleHook.load();
  if (pfHook != nullptr) {
    pfHook(achLine);
    return;
  }
  NexPrintf(1, 0, "%s", achLine);
}
