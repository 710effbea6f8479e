// CMtSnapShot, the snapshot object of a session: take, send, list, delete
// and export the codec's still pictures. No cache.
#ifndef MTVIDEOCONFAPI_SRC_MTSNAPSHOT_H
#define MTVIDEOCONFAPI_SRC_MTSNAPSHOT_H

#include <memory>

#include "mtvcdevobj.h"
#include "mtvideoconfapi/mtvideoconfapi.h"

// Declares the session object for still pictures in both directions: the Codec calls of
// IMtSnapShot cover the requests, the On handlers take what comes back. Rows of message name,
// event number and member function describe which handler belongs to which incoming message. The
// function set in mtvcmodule.cpp gets its instance from the class factory, which runs Init on it
// before the first query.
#define MT_SNAPSHOT_ROW_NUM 11u

// Needed ahead of the class because the row type below holds pointers to its member functions.
class CMtSnapShot;

struct TMtSnapShotRow {
  const char* pchName;
  u32 dwEvent;
  u32 (CMtSnapShot::*pfHandler)(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
};

const TMtSnapShotRow* MtSnapShotRows();

class CMtSnapShot : public IMtSnapShot {
 public:
  CMtSnapShot();
  ~CMtSnapShot() override;
  u32 Init(const u32* pdwMode) override;
  u32 Uninit() override;
  u32 QueryInterface(const TMtApiGuid& tIID, IMtApiIF** ppOut, u32 dwSessionId) override;

  u32 CodecSnapshotReq(s32 nFirst, s32 nSecond) override;
  u32 CodecFtpJpegCmd(s32 nFirst, s32 nSecond) override;
  u32 CodecSnapshotQueryFileListReq() override;
  u32 CodecSnapshotDelOneFileReq(const TSnapshotFileInfo_Api* ptFile) override;
  u32 CodecSnapshotDelAllFileReq() override;
  u32 CodecSnapshotExportOneFileReq(const TSnapshotFileInfo_Api* ptFile, const char* pchDest) override;
  u32 CodecSnapshotExportAllFileReq(const char* pchDest) override;

  void RegisterMsgHandlers();

  u32 OnFtpJpegNtf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnResultAndFile(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnFileNtf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnSnapshotQueryFileListRsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnSnapshotDelOneFileRsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnSnapshotDelAllFileRsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnSnapshotDelAllFileNtf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnSnapshotExportAllFileRsp(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnSnapshotExportProgressNtf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);

 private:
  // Payload storage of the handlers (API task only).
  mtvcdev::CPackedBuf m_cPacked;
  // Held by pointer, so the record lives outside the object and is freed with it.
  std::unique_ptr<TSnapshotFileList_Api> m_ptList;
};

#endif  // MTVIDEOCONFAPI_SRC_MTSNAPSHOT_H
