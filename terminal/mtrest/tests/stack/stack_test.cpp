// The whole stack on the manual clock with the real "rest" application:
// MtSysStart on a temporary root, "rest" started through system control,
// its start result, its keep-alives every 5000 ms and its end result as
// system control records them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtdispatch/mtdispatch.h"
#include "mtdss/mtdss.h"
#include "mtmsg/mtmsg.h"
#include "mtmsg/mtmsgnames.h"
#include "mtrest/mtrest.h"
#include "mtsysctrl/mtsysctrl.h"
#include "mtutils/mtsysdir.h"
#include "nex/nex.h"
#include "nex/nexclock.h"
#include "nimbotest/eventually.h"
#include "stack_fixture.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"

namespace {

using nimbotest::Eventually;

class RestStackTest : public stacktest::StackFixture {
 protected:
  static bool WaitRest(const std::function<bool(const mt::TServiceInfo&)>& ok) { return WaitEntry("rest", ok); }
  // Moves the clock on to the next keep-alive of "rest" in steps of 250 ms,
  // each followed by the timer task; after each step from the period's end
  // on, waits (real time, bounded) for system control to record it. The
  // clock moved on and the new stamp; stamp unchanged when none came by
  // 8000 ms.
  u32 NextKeepAlive(u32 dwStamp, u32* pdwNow) {
    u32 advanced = 0;
    *pdwNow = dwStamp;
    while (advanced < 8000) {
      Advance(250, 250);
      advanced += 250;
      // Nothing is due before the period's end: no wait there. The timer
      // may fire a step late, so the wait at the end itself is short: a
      // keep-alive that comes after it is seen one step on, within the
      // tolerance below.
      const int nMs = advanced < MT_REST_KEEP_ALIVE_MS ? 0 : advanced == MT_REST_KEEP_ALIVE_MS ? 300 : 2000;
      if (Eventually([&] { return Stamp() != dwStamp; }, nMs)) break;
    }
    *pdwNow = Stamp();
    return advanced;
  }
  static u32 Stamp() {
    TMtSysCtrlView v;
    MtSysCtrlGetView(&v);
    const mt::TServiceInfo* e = Find(v, "rest");
    return e == nullptr ? 0 : e->timestamp();
  }
};

TEST_F(RestStackTest, SystemControlSeesStartKeepAliveAndEndOfTheRealRestApplication) {
  ASSERT_EQ(emMtSysStart_Ok, StartStack());
  ASSERT_TRUE(Eventually([] { return NexAppExists(MT_DISPATCH_APPID); }));

  // Started by command through the bus, as system control starts any service.
  mt::TString alias;
  alias.set_value("rest");
  CMtMsg cmd;
  cmd.SetMsgId(mtmsgname::kSrvStartCmd);
  cmd.AddBody(&alias);
  std::string buf;
  cmd.EncodeToString(buf);
  ASSERT_EQ(0u, NexPost(MT_DISPATCH_IID, EV_MT_MSG, buf.data(), static_cast<u16>(buf.size()), 0,
                        MAKEIID(210, 1), 0));
  ASSERT_TRUE(WaitRest([](const mt::TServiceInfo& e) {
    return e.mtaid() == MT_REST_APPID && e.version() == MTREST_VERSION && e.time() == MT_REST_KEEP_ALIVE_MS &&
           e.srvklstate() == mt::emSysKLState_Alive && e.srvstate() == mt::emSysSrvState_Running;
  }));
  EXPECT_TRUE(MtRestIsRunning());

  // A keep-alive every 5000 ms of the clock: the stamp moves on once a period.
  TMtSysCtrlView v;
  u32 stamp = Stamp();
  for (int i = 0; i < 4; i++) {
    u32 now = stamp;
    const u32 advanced = NextKeepAlive(stamp, &now);
    // The timer task follows the clock in steps: a period may end a step late.
    EXPECT_NEAR(5000.0, advanced, 500.0) << "period " << i;
    EXPECT_GE(now, stamp + 5) << "period " << i;
    EXPECT_LE(now, stamp + 6) << "period " << i;
    MtSysCtrlGetView(&v);
    EXPECT_EQ(mt::emSysKLState_Alive, Find(v, "rest")->srvklstate());
    stamp = now;
  }
  // Twenty more seconds: still alive, never marked late.
  for (int i = 0; i < 4; i++) {
    u32 now = stamp;
    NextKeepAlive(stamp, &now);
    MtSysCtrlGetView(&v);
    EXPECT_EQ(mt::emSysKLState_Alive, Find(v, "rest")->srvklstate()) << "period " << i;
    stamp = now;
  }

  // Ended through system control: RestStop runs, its end result (false, 121)
  // reaches system control, which marks the entry.
  mt::TString end;
  end.set_value("rest");
  CMtMsg endCmd;
  endCmd.SetMsgId(mtmsgname::kSrvEndCmd);
  endCmd.AddBody(&end);
  endCmd.EncodeToString(buf);
  ASSERT_EQ(0u, NexPost(MT_DISPATCH_IID, EV_MT_MSG, buf.data(), static_cast<u16>(buf.size()), 0,
                        MAKEIID(210, 1), 0));
  EXPECT_TRUE(WaitRest([](const mt::TServiceInfo& e) { return e.srvklstate() == mt::emSysKLState_Err; }));
  EXPECT_TRUE(Eventually([] { return !NexAppExists(MT_REST_APPID); }));
  EXPECT_FALSE(MtRestIsRunning());
  EXPECT_EQ(0, MtSysStop());
}

}  // namespace
