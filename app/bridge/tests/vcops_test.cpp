// The video-conference module's entries in the table of operations.
#include <gtest/gtest.h>

#include "bridge/mtbridgeops.h"
#include "mtbrvcops.h"
#include "mtvideoconfapi/mtvideoconfapi.h"

namespace {

// Gives 77 so that a call landing here differs from the 1 that the module answers when it has not
// been created.
u32 Mine(const TNetAddr_Api*, u32) { return 77; }

TEST(VcOps, FillTheEmptyEntriesWithTheModulesFunctionsAndKeepInstalledOnes) {
  TMtBridgeOps ops{};
  ops.pf_VtxMt_LogoutCsvCmd = &Mine;
  // The entry has to be in the table before the module fills it, as the filling passes over
  // entries that are already set. In the reverse order Mine would simply replace the module's
  // function and nothing would be shown.
  MtBrSetOps(&ops);
  MtBrInstallVcOps();
  const TMtBridgeOps t = MtBrGetOps();
  EXPECT_EQ(&VtxMt_LoginCsvCmd, t.pf_VtxMt_LoginCsvCmd);
  EXPECT_EQ(&Mine, t.pf_VtxMt_LogoutCsvCmd);
  EXPECT_EQ(&VtxMt_NotifyCsvConfState, t.pf_VtxMt_NotifyCsvConfState);
  EXPECT_EQ(&VtxMt_JoinQenConfCmd, t.pf_VtxMt_JoinQenConfCmd);
  EXPECT_EQ(&VtxMt_MakeCallCmd, t.pf_VtxMt_MakeCallCmd);
  EXPECT_EQ(&VtxMt_HangupConfCmd, t.pf_VtxMt_HangupConfCmd);
  EXPECT_EQ(&VtxMt_VCCreateInstance, t.pf_VtxMt_VCCreateInstance);
  // Only asked to be filled; what this entry does is seen in the call further down.
  EXPECT_NE(nullptr, t.pf_VtxMt_VCIsCreated);
  EXPECT_NE(nullptr, t.pf_VtxMt_SetCallCap);
  // SetupCreateConf passes the bridge's record on in the module's form.
  EXPECT_NE(nullptr, t.pf_VtxMt_SetupCreateConf);
  // A null record gets through the step between the two forms and comes back as the failure 1.
  EXPECT_EQ(1u, mtbrops::VtxMt_SetupCreateConf(nullptr, 1));
  // Without the base module nothing is created; the calls reach the module.
  EXPECT_EQ(0u, mtbrops::VtxMt_VCIsCreated());
  EXPECT_EQ(1u, mtbrops::VtxMt_LoginCsvCmd(nullptr, nullptr, 1));
  // The call reaches Mine while the login just above reaches the module, so entries of both
  // origins work side by side in one table.
  EXPECT_EQ(77u, mtbrops::VtxMt_LogoutCsvCmd(nullptr, 1));
  MtBrSetOps(nullptr);
}

TEST(VcOps, FillTheMonitorEntriesAndPassTheAddressPairOn) {
  // Starts from a table without installed entries. One left by an earlier test would be kept by
  // the filling, and the comparisons with the module's functions would fail.
  MtBrSetOps(nullptr);
  MtBrInstallVcOps();
  const TMtBridgeOps t = MtBrGetOps();
  EXPECT_EQ(&VtxMt_VideoAssStreamCmd, t.pf_VtxMt_VideoAssStreamCmd);
  EXPECT_EQ(&VtxMt_StreamMediaStartCmd, t.pf_VtxMt_StreamMediaStartCmd);
  EXPECT_EQ(&VtxMt_StreamMediaStopCmd, t.pf_VtxMt_StreamMediaStopCmd);
  EXPECT_EQ(&VtxMt_GetMonitorParamCmd, t.pf_VtxMt_GetMonitorParamCmd);
  EXPECT_EQ(&VtxMt_SendFastUpdateCmd, t.pf_VtxMt_SendFastUpdateCmd);
  // These four share one function type, which lets a single list hold them. They are checked for
  // being filled and not for an address.
  for (auto pf : {t.pf_VtxMt_MonitorStartCmd, t.pf_VtxMt_MonitorStopCmd, t.pf_VtxMt_RecordStartCmd,
                  t.pf_VtxMt_RecordStopCmd})
    EXPECT_NE(nullptr, pf);
  // Without the module the calls reach it and it answers 1; the cell stays.
  TMtBrRtpRtcpPair pair{};
  EXPECT_EQ(1u, mtbrops::VtxMt_MonitorStartCmd(0, 1, &pair, 1));
  // The stop gets a null pair and still answers 1, the same as the start with a real one.
  EXPECT_EQ(1u, mtbrops::VtxMt_RecordStopCmd(0, 1, nullptr, 1));
  // 5 is neither TRUE nor FALSE, so it can only be the value put in here.
  BOOL32 lost = 5;
  EXPECT_EQ(1u, mtbrops::VtxMt_GetLostPackState(&lost, 1));
  EXPECT_EQ(5, lost);
  MtBrSetOps(nullptr);
}

TEST(VcOps, FillTheCameraAudioAndVideoOnDemandEntries) {
  MtBrSetOps(nullptr);
  MtBrInstallVcOps();
  const TMtBridgeOps t = MtBrGetOps();
  EXPECT_EQ(&VtxMt_CameraPresetReq, t.pf_VtxMt_CameraPresetReq);
  EXPECT_EQ(&VtxMt_CameraUpgradeCmd, t.pf_VtxMt_CameraUpgradeCmd);
  EXPECT_EQ(&VtxMt_FeccCameraPresetCmd, t.pf_VtxMt_FeccCameraPresetCmd);
  EXPECT_EQ(&VtxMt_GetCameraTypeCapset, t.pf_VtxMt_GetCameraTypeCapset);
  EXPECT_EQ(&VtxMt_Mute_Cmd, t.pf_VtxMt_Mute_Cmd);
  EXPECT_EQ(&VtxMt_Quiet_Cmd, t.pf_VtxMt_Quiet_Cmd);
  EXPECT_EQ(&VtxMt_GetMuteState, t.pf_VtxMt_GetMuteState);
  EXPECT_EQ(&VtxMt_GetQuietState, t.pf_VtxMt_GetQuietState);
  EXPECT_EQ(&VtxMt_AudioEnc_Cmd, t.pf_VtxMt_AudioEnc_Cmd);
  EXPECT_EQ(&VtxMt_VrsLoginCmd, t.pf_VtxMt_VrsLoginCmd);
  EXPECT_EQ(&VtxMt_VODStreamPlayCmd, t.pf_VtxMt_VODStreamPlayCmd);
  EXPECT_EQ(&VtxMt_GetRunVODInfo, t.pf_VtxMt_GetRunVODInfo);
  EXPECT_NE(nullptr, t.pf_VtxMt_VODChangeSpeedCmd);
  // Called as well as checked for null, so the function in the entry is known to reach the module
  // and bring its 1 back.
  EXPECT_EQ(1u, mtbrops::VtxMt_VODChangeSpeedCmd(1, 0xFE, 1));
  // The far-end entries take the com index unsigned: adapters pass it on.
  EXPECT_NE(nullptr, t.pf_VtxMt_FeccCameraZoomCmd);
  EXPECT_NE(nullptr, t.pf_VtxMt_FeccVideoSourceSelCmd);
  // Without the module the calls reach it and it answers 1.
  EXPECT_EQ(1u, mtbrops::VtxMt_FeccCameraZoomCmd(1, 1, 0, nullptr, 1));
  // At this level a failed call leaves the 9 in place. The controller's GetCameraSite differs:
  // when the entry is missing it sets the caller's cell to 0.
  u32 site = 9;
  EXPECT_EQ(1u, mtbrops::VtxMt_GetCameraSite(&site, 1));
  EXPECT_EQ(9u, site);
  // Undoes the filling so that the module's entries do not carry over into other tests that expect
  // them to be missing.
  MtBrSetOps(nullptr);
}

}  // namespace
