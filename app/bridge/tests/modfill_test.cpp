// The diagnosis, call-record, organisation and conference entries in the
// table of operations.
#include <gtest/gtest.h>

#include "bridge/mtbridgeops.h"
#include "mtbrmodops.h"
#include "mtcontactmgrapi/mtcontactmgrapi.h"
#include "mtdiagnoseapi/mtdiagnoseapi.h"
#include "mtmeetingmgrapi/mtmeetingmgrapi.h"

namespace {

// Gives 77, a number the modules do not answer here (they give 1), so the last assertion can tell
// a call that landed on this function from one that reached a module.
u32 MinePorts(u32) { return 77; }

TEST(ModFill, TheModulesFillTheirEntriesAndInstalledOnesStay) {
  TMtBridgeOps ops{};
  // Set before the modules fill the table: MtBrInstallModuleOps writes only into entries that are
  // still empty, and this one shows that an entry already taken is left as it was.
  ops.pf_VtxMt_GetPortInfoReq = &MinePorts;
  MtBrSetOps(&ops);
  MtBrInstallModuleOps();
  // Read after the filling, so the comparisons below see the table as the requests will use it.
  const TMtBridgeOps t = MtBrGetOps();
  EXPECT_EQ(&MinePorts, t.pf_VtxMt_GetPortInfoReq);
  EXPECT_EQ(&VtxMt_DiagnoseCreateInstance, t.pf_VtxMt_DiagnoseCreateInstance);
  EXPECT_EQ(&VtxMt_DiagnoseDestoryInstance, t.pf_VtxMt_DiagnoseDestoryInstance);
  EXPECT_EQ(&VtxMt_DiagnoseIsCreated, t.pf_VtxMt_DiagnoseIsCreated);
  EXPECT_EQ(&VtxMt_GetPortInfo, t.pf_VtxMt_GetPortInfo);
  EXPECT_EQ(&VtxMt_GetCallStatisticsInfo, t.pf_VtxMt_GetCallStatisticsInfo);
  EXPECT_EQ(&VtxMt_BandwidthTestCmd, t.pf_VtxMt_BandwidthTestCmd);
  EXPECT_EQ(&VtxMt_RecordSearchReq, t.pf_VtxMt_RecordSearchReq);
  EXPECT_EQ(&VtxMt_RecordGetInfoByIndexReq, t.pf_VtxMt_RecordGetInfoByIndexReq);
  EXPECT_EQ(&VtxMt_RestGetUserDomainReq, t.pf_VtxMt_RestGetUserDomainReq);
  EXPECT_EQ(&VtxMt_RestGetPublicGroupUserReq, t.pf_VtxMt_RestGetPublicGroupUserReq);
  EXPECT_EQ(&VtxMt_CreateQenConfCmd, t.pf_VtxMt_CreateQenConfCmd);
  EXPECT_EQ(&VtxMt_RestCreateConferenceReq, t.pf_VtxMt_RestCreateConferenceReq);
  EXPECT_EQ(&VtxMt_RestGetRecordStateReq, t.pf_VtxMt_RestGetRecordStateReq);
  // The template lists take the bridge's paging record through adapters.
  EXPECT_NE(nullptr, t.pf_VtxMt_RestGetPublicTemplateListReq);
  EXPECT_NE(nullptr, t.pf_VtxMt_RestGetPersonalTemplatesListReq);
  EXPECT_NE(nullptr, t.pf_VtxMt_RestGetCommonTemplateListReq);
  EXPECT_NE(nullptr, t.pf_VtxMt_RestGetConferenceListReq);
  // Nothing created: the calls reach the modules, which answer 1 and leave
  // the out records alone.
  EXPECT_EQ(0u, mtbrops::VtxMt_DiagnoseIsCreated());
  TMTTotalUsedPort_Api tPorts{};
  // A count of 9 put in beforehand makes an untouched record visible; with a zeroed record,
  // clearing it and leaving it alone would look the same.
  tPorts.byListNum = 9;
  EXPECT_EQ(1u, mtbrops::VtxMt_GetPortInfo(&tPorts, 1));
  EXPECT_EQ(9u, tPorts.byListNum);
  EXPECT_EQ(1u, mtbrops::VtxMt_RestGetPublicTemplateListReq(TMTNormalRooms_Api{}, 1));
  EXPECT_EQ(77u, mtbrops::VtxMt_GetPortInfoReq(1));
  // The table outlives the test, so MinePorts must not stay in it for the next one.
  MtBrSetOps(nullptr);
}

}  // namespace
