// The remote data share: a session's mirror of a remote terminal's values.
// One item per value (mtrmtds.def), held by value in the object and filled by
// the terminal's "_Rsp" answers and "_Ntf" broadcasts; every update is told
// to the observer. The getters of IMtDataShare read the items and nothing
// else: no message, no failure.
//
// Threads: the handlers run on the API task, one message at a time, and are
// the only writers; getters run on any thread. One lock (the object's
// CNexLock) guards every item and is never held while the observer runs, so
// the observer may call the getters.
//
// Bodies are checked by their full type name on every row: one of another
// type, or one missing, changes nothing and tells nothing.
//
// The items holding passwords and keys are never logged, and the whole cache
// is wiped when the share is destroyed.
#ifndef MTBASEAPI_MTRMTDATASHARE_H
#define MTBASEAPI_MTRMTDATASHARE_H

#include <memory>

#include "mtbaseapi/mtdatashare.h"

// The cached e-mail address: 49 characters and a NUL.
#define MT_RMTDS_EMAIL_LEN 50
struct TMtRmtDsEmail {
  char achText[MT_RMTDS_EMAIL_LEN];
};

struct TMtRmtDsCache {
#define MT_RDS_ITEM(item, type, init, key, key2) type m_##item;
#include "mtbaseapi/mtrmtds.def"
#undef MT_RDS_ITEM
};

class CMtRmtDataShare : public IMtRmtDataShare {
 public:
  CMtRmtDataShare();
  ~CMtRmtDataShare() override;

  u32 Init(const u32* pdwMode) override;
  // Registrations gone; the getters keep serving the last values.
  u32 Uninit() override;
  u32 QueryInterface(const TMtApiGuid& tIID, IMtApiIF** ppOut, u32 dwSessionId) override;
  void RegisterMsgHandlers() override;

#define MT_DSG_REC(name, key, msg, rec, preset, br) u32 name(rec* ptOut) override;
#define MT_DSG_BOOL(name, key, br) BOOL32 name() override;
#define MT_DSG_U32(name, key, fb, br) u32 name() override;
#define MT_DSG_OWN(name, key, msg, br)
#include "mtbaseapi/mtdsgetters.def"
#undef MT_DSG_REC
#undef MT_DSG_BOOL
#undef MT_DSG_U32
#undef MT_DSG_OWN
  BOOL32 GetStaticPicCfg() override;
  // 1 with the buffer untouched when byLen is below 50; else 0 with exactly
  // 50 bytes written (the address, NULs after it).
  u32 GetEmailCfg(char* pchBuf, u8 byLen) override;
  u16 GetH323CallingPortRt() override;
  u32 GetDispModeCfg() override;
  u32 GetMtcBannerInfoCfg(TMTBannerInfoList_Api* ptOut) override;
  // No message fills these: always zero.
  u32 GetCsvRt(TNetAddr_Api* ptOut) override;
  void GetVideoEncoderParamCfg(TMTVideoEncoderParamCfg_Api* ptOut);
  void GetVideoDecoderParamCfg(TMTVideoDecoderParamCfg_Api* ptOut);
  // The remote terminal is never asked: 0 for every index.
  BOOL32 GetCommEnableListCfg(s32 nIndex) override;
  u32 GetDCSServerStateRt(TDCSSrvState_Api* ptOut) override;

  // Item dwItem of the table (MtRmtDsItemAt), copied whole under the lock
  // as a getter would; zeros for an index outside the table.
  void ReadItem(u32 dwItem, void* pvOut, u32 dwLen);
  // The whole cache's size in bytes.
  static u32 CacheSize() { return static_cast<u32>(sizeof(TMtRmtDsCache)); }

 protected:
  u32 ReadValue(const char*, google::protobuf::Message*) override { return 1; }

 private:
  u32 OnItemMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  // Copies item dwItem (dwLen bytes) under the lock; zeros for no item.
  void CopyItem(u32 dwItem, void* pvOut, u32 dwLen);
  u8* ItemAt(u32 dwItem);

  TMtRmtDsCache m_tCache;
  // The observer's copy of an item: some are far larger than the API task's
  // stack may hold.
  std::unique_ptr<u8[]> m_pbyPost;
  std::unique_ptr<TMtApiNotifyBuf> m_ptPack;
};

// ---- Tables, for tests and tools ---------------------------------------------------------

struct TMtRmtDsItemRow {
  const char* pchItem;
  u32 dwOffset;  // in TMtRmtDsCache
  u32 dwSize;
  const char* pchKey;   // the key of the getter that reads it, or null
  const char* pchKey2;  // a second getter's key, or null
};
u32 MtRmtDsItemCount();
const TMtRmtDsItemRow* MtRmtDsItemAt(u32 dwIndex);
// The item that the getter of this key reads when its record is dwSize
// bytes; MT_RMTDS_NO_ITEM otherwise.
#define MT_RMTDS_NO_ITEM 0xFFFFFFFFu
u32 MtRmtDsItemForKey(const char* pchKey, u32 dwSize);

enum EmMtRmtDsPost { emRmtDsPostCopy = 0, emRmtDsPostItem, emRmtDsPostValue, emRmtDsPostBuffer };

struct TMtRmtDsMsgRow {
  const char* pchItem;  // "None" when nothing is cached
  const char* pchBody;  // full type name of body 0 (of bodies 0 to 3 for the packed row)
  const char* apchName[4];
  u32 adwEvent[4];
  u32 dwNameNum;
  u32 dwLen;  // length 1 of the events
  EmMtRmtDsPost emPost;
};
// The 181 handlers in table order.
u32 MtRmtDsMsgCount();
const TMtRmtDsMsgRow* MtRmtDsMsgAt(u32 dwIndex);

#endif  // MTBASEAPI_MTRMTDATASHARE_H
