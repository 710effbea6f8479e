// The snapshot object has no entry point: the test reaches it through the
// session's function set. Kept apart from the bridge's headers, whose
// records the module's header defines as well.
#include <cstdio>
#include <utility>

#include "mtvcentry.h"

namespace {

template <class F>
u32 WithSnapShot(u32 dwSessionId, F&& fn) {
  return MtVcCall<IMtSnapShot>(emMtVcCls_SnapShot, dwSessionId, std::forward<F>(fn));
}

TSnapshotFileInfo_Api File(const char* pchName) {
  TSnapshotFileInfo_Api t{};
  std::snprintf(t.achFilePath, sizeof t.achFilePath, "%s", "/snapshots");
  std::snprintf(t.achFileName, sizeof t.achFileName, "%s", pchName);
  return t;
}

}  // namespace

u32 DevicesTestSnapshotReq(s32 nFirst, s32 nSecond, u32 dwSessionId) {
  return WithSnapShot(dwSessionId,
                      [&](IMtSnapShot* p) { return p->CodecSnapshotReq(nFirst, nSecond); });
}

u32 DevicesTestSnapshotOp(int nOp, const char* pchFile, u32 dwSessionId) {
  const TSnapshotFileInfo_Api tFile = File(pchFile);
  return WithSnapShot(dwSessionId, [&](IMtSnapShot* p) {
    switch (nOp) {
      case 0:
        return p->CodecSnapshotReq(1, 0);
      case 1:
        return p->CodecFtpJpegCmd(2, 3);
      case 2:
        return p->CodecSnapshotQueryFileListReq();
      case 3:
        return p->CodecSnapshotDelOneFileReq(&tFile);
      case 4:
        return p->CodecSnapshotDelAllFileReq();
      case 5:
        return p->CodecSnapshotExportOneFileReq(&tFile, "/media/usb0");
      case 6:
        return p->CodecSnapshotExportAllFileReq("/media/usb0");
      default:
        return 1u;
    }
  });
}
