// A REST application as system control's table links it: it reports its
// start as the real one does and nothing else. Linked as objects into the
// programs that run the stack without the real one.
#include <string>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtdispatch/mtdispatch.h"
#include "mtmsg/mtmsgnames.h"
#include "nex/nex.h"
#include "stack_e2e_util.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

namespace {

using e2e::kRestAppId;

class CStandInRestIns : public CAbstractIns {
 public:
  BOOL32 InsInit(u32) override {
    mt::TBOOL32 ok;
    ok.set_value(true);
    mt::TSrvKeepLiveInfo info;
    info.set_sysalias("rest");
    info.set_mtaid(kRestAppId);
    info.set_time(5000);
    mt::TString ver;
    ver.set_value("mtrest-stand-in");
    CMtMsg msg;
    msg.SetMsgId(mtmsgname::kSrvStartResultNtf);
    msg.AddBody(&ok);
    msg.AddBody(&info);
    msg.AddBody(&ver);
    std::string buf;
    msg.EncodeToString(buf);
    NexPost(MT_DISPATCH_IID, EV_MT_MSG, buf.data(), static_cast<u16>(buf.size()), 0, MAKEIID(kRestAppId, 1), 0);
    return TRUE;
  }
};
typedef zTemplate<CStandInRestIns, 1, CAppNoData> CStandInRestApp;
CStandInRestApp& RestApp() {
  static CStandInRestApp* app = new CStandInRestApp();
  return *app;
}

}  // namespace

s32 RestStart(void*) {
  e2e::NoteRestStart();
  CreateApp(&RestApp(), "rest", kRestAppId, 80, 200, 204800, 0);
  return 1;
}

s32 RestStop() {
  QuitApp(&RestApp());
  return 1;
}
