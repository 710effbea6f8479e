// The event tables against the counts and rows of the event lists, and the
// type encodings built from the field tables against hand-written ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bridge/mtbreventtables.h"
#include "bridge/mtbridgepost.h"
#include "bridge/mtconfigctrl.h"
#include "bridge_test_util.h"

namespace bridgetest {
namespace {

// With the default shape of -1 every id is taken. Order and repeats are kept as they stand in the
// table, which the checks for order and for ids listed twice depend on.
std::vector<u32> IdsOf(const TMtBrEventTable& t, int nShape = -1) {
  std::vector<u32> vec;
  for (u32 i = 0; i < t.dwNum; ++i) {
    if (nShape < 0 || t.ptRows[i].byShape == nShape) vec.push_back(t.ptRows[i].dwEventId);
  }
  return vec;
}

// Gives the first row with the id, or null when there is none, so callers check the result before
// they use it. The pointer leads into the table itself.
const TMtBrEventRow* RowOf(const TMtBrEventTable& t, u32 dwId) {
  for (u32 i = 0; i < t.dwNum; ++i) {
    if (t.ptRows[i].dwEventId == dwId) return &t.ptRows[i];
  }
  return nullptr;
}

// The expected figures of one table; the name serves the failure messages only. Silent and bare
// rows are part of the total and not added to it: the conference table has 122 rows, of which 12
// are silent and 5 bare, which leaves 105 of other shapes.
struct TableCount {
  const char* pchName;
  const TMtBrEventTable& (*pfTable)();
  u32 dwIds;
  u32 dwSilent;
  u32 dwBare;
};

TEST(EventTables, CountsOfEachTable) {
  const TableCount at[] = {
      {"conference", &MtBrConfEvents, 122, 12, 5},
      {"meeting", &MtBrMeetingEvents, 86, 0, 16},
      {"configuration", &MtBrConfigEvents, 193, 11, 4},
      {"login", &MtBrLoginEvents, 5, 0, 0},
      {"contact", &MtBrContactEvents, 23, 0, 5},
      {"organisation", &MtBrOrganizationEvents, 13, 0, 5},
      {"camera", &MtBrCameraEvents, 7, 7, 0},
      {"audio", &MtBrAudioEvents, 2, 2, 0},
      {"call information", &MtBrCallInfoEvents, 2, 0, 0},
      {"service control", &MtBrServiceEvents, 3, 0, 1},
  };
  for (const TableCount& t : at) {
    const TMtBrEventTable& tTable = t.pfTable();
    EXPECT_EQ(t.dwIds, tTable.dwNum) << t.pchName;
    EXPECT_EQ(t.dwSilent, IdsOf(tTable, emMtBrSilent).size()) << t.pchName;
    EXPECT_EQ(t.dwBare, IdsOf(tTable, emMtBrBare).size()) << t.pchName;
    const std::vector<u32> vec = IdsOf(tTable);
    // The set drops repeats, so the sizes agree only when each id occurs once in this table. Ids
    // shared between tables are the subject of a later test.
    EXPECT_EQ(vec.size(), std::set<u32>(vec.begin(), vec.end()).size()) << t.pchName << ": an id twice";
  }
  EXPECT_EQ(109u, MtBrConfigCallbackNum());
}

TEST(EventTables, HandWrittenRowsOfEachTable) {
  // Sorted before the comparison, because the table keeps the order of registration while the
  // expected list is ascending. The bare rows below are compared as they stand.
  EXPECT_EQ((std::vector<u32>{2034, 2053, 2054, 2055, 2061, 2063, 2067, 2071, 2080, 2083, 2085, 2110}),
            [] {
              auto v = IdsOf(MtBrConfEvents(), emMtBrSilent);
              std::sort(v.begin(), v.end());
              return v;
            }());
  EXPECT_EQ((std::vector<u32>{2060, 2129, 2132, 2134, 2136}), IdsOf(MtBrConfEvents(), emMtBrBare));
  EXPECT_EQ((std::vector<u32>{1067, 1119, 1120, 1155, 1156, 1157, 1158, 1165, 1166, 1173, 1174}),
            [] {
              auto v = IdsOf(MtBrConfigEvents(), emMtBrSilent);
              std::sort(v.begin(), v.end());
              return v;
            }());
  // The registrations begin in the controllers' order.
  const std::vector<u32> vecConf = IdsOf(MtBrConfEvents());
  EXPECT_EQ((std::vector<u32>{2026, 2027, 2028}), std::vector<u32>(vecConf.begin(), vecConf.begin() + 3));
  EXPECT_EQ(2221u, vecConf.back());
  EXPECT_EQ(4124u, IdsOf(MtBrMeetingEvents()).back());
  // The order itself is checked here: 6115 to 6120 come first, then 6114, then 6108 to 6113.
  // Sorting the table by id would break this.
  EXPECT_EQ((std::vector<u32>{6115, 6116, 6117, 6118, 6119, 6120, 6114, 6108, 6109, 6110, 6111, 6112, 6113}),
            IdsOf(MtBrOrganizationEvents()));
  EXPECT_EQ((std::vector<u32>{2172, 2173, 2191, 2196, 2204, 2197, 2190}), IdsOf(MtBrCameraEvents()));
  // Rows of three shapes, one per table.
  const TMtBrEventRow* pt = RowOf(MtBrConfigEvents(), 1184);
  // Ends the test when the row is gone, since the next line reads through the pointer. The same
  // guard stands before each of the rows below.
  ASSERT_NE(nullptr, pt);
  EXPECT_STREQ("BOOL32", pt->atValue[0].pchKey);
  pt = RowOf(MtBrConfEvents(), 2218);
  ASSERT_NE(nullptr, pt);
  EXPECT_EQ(emMtBrPacked, pt->byShape);
  pt = RowOf(MtBrMeetingEvents(), 4053);
  ASSERT_NE(nullptr, pt);
  EXPECT_STREQ("DeadLine", pt->atValue[1].pchKey);
  // The capacity belongs to the second value of the row, the text under the key DeadLine.
  EXPECT_EQ(256u, pt->atValue[1].wCap);
  pt = RowOf(MtBrContactEvents(), 6067);
  ASSERT_NE(nullptr, pt);
  EXPECT_EQ(emMtBrU64, pt->atValue[1].byForm);
}

// Only 2154 and 2155 are registered by two controllers.
TEST(EventTables, NoIdIsRegisteredTwiceButMuteAndQuiet) {
  // One map for all ten tables; a counter starts at 0 when its id is first met, so an id held by
  // two tables ends at 2.
  std::map<u32, int> mapCount;
  // The tables are listed by hand here and in the layout test below; a new table has to be added
  // to both to be covered.
  for (auto pf : {&MtBrConfEvents, &MtBrMeetingEvents, &MtBrConfigEvents, &MtBrLoginEvents, &MtBrContactEvents,
                  &MtBrOrganizationEvents, &MtBrCameraEvents, &MtBrAudioEvents, &MtBrCallInfoEvents,
                  &MtBrServiceEvents}) {
    for (u32 id : IdsOf(pf())) ++mapCount[id];
  }
  for (const auto& kv : mapCount) {
    EXPECT_EQ(kv.first == 2154 || kv.first == 2155 ? 2 : 1, kv.second) << kv.first;
  }
}

// The monitor's stream parameters have no layout yet: the monitor object
// brings it. Its value is left out of the notification (and logged).
const std::set<std::string> kNoLayoutYet = {"TMTStreamParam_Api"};

TEST(EventTables, EveryRecordTheTablesNameHasALayout) {
  for (auto pf : {&MtBrConfEvents, &MtBrMeetingEvents, &MtBrConfigEvents, &MtBrLoginEvents, &MtBrContactEvents,
                  &MtBrOrganizationEvents, &MtBrCameraEvents, &MtBrAudioEvents, &MtBrCallInfoEvents,
                  &MtBrServiceEvents}) {
    const TMtBrEventTable& t = pf();
    for (u32 i = 0; i < t.dwNum; ++i) {
      for (u32 j = 0; j < t.ptRows[i].byNum; ++j) {
        const TMtBrValue& v = t.ptRows[i].atValue[j];
        // Only these two forms are looked up as records; the type name of a value in another form
        // is not checked.
        if (v.byForm == emMtBrRecord || v.byForm == emMtBrZeroRec) {
          // The comparison works both ways. A record without a layout fails unless it is in the
          // list of exceptions, and a listed one fails as soon as it gets a layout, so the list
          // has to be shortened then.
          EXPECT_EQ(kNoLayoutYet.count(v.pchType) == 0, MtBrFindRecType(v.pchType) != nullptr)
              << t.ptRows[i].dwEventId << " " << v.pchType;
        }
      }
    }
  }
  // The content types run from 102 to 119 without a gap. The two checks after the loop take the
  // numbers on either side, 101 and 120, which must give null.
  for (u32 dwType = 102; dwType <= 119; ++dwType) {
    EXPECT_NE(nullptr, MtBrFindRecType(MtBrNotifyContentType(dwType))) << dwType;
  }
  EXPECT_EQ(nullptr, MtBrNotifyContentType(120));
  EXPECT_EQ(nullptr, MtBrNotifyContentType(101));
}

TEST(RecordEncodings, MatchTheDeclarations) {
  const std::pair<const char*, const char*> at[] = {
      {"TMtApsLoginErrcode_Api", "{tagTMtApsLoginErrcode_Api=iII}"},
      {"TRestErrorInfo_Api", "{tagTRestErrorInfo_Api=[257c]iIII[4I]}"},
      {"TNMSLogInResult_Api", "{tagTNMSLogInResult_Api=iI}"},
      {"TMTPushSrvResult_Api", "{tagTMTPushSrvResult_Api=iI}"},
      {"TSrvKeepLiveInfo_Api", "{tagTSrvKeepLiveInfo_Api=[65c]II}"},
      {"TNetAddr_Api", "{tagTNetAddr_Api=iI[129c]I}"},
      {"TMtId_Api", "{tagTMtId_Api=II}"},
      {"TMTNat_Api", "{tagTMTNat_Api=iI}"},
      {"TMTIPQoS_Api", "{tagTMTIPQoS_Api=ii{tagTMTQosParam_Api=IIII}{tagTMTQosParam_Api=IIII}}"},
      {"TMtH323PxyCfg_Api", "{tagTMtH323PxyCfg=iII[129c][65c]}"},
      {"TGmAndRandomNumTest_Api", "{tagGmAndRandomNumTest_Api=I[9{tagGmTestResult_Api=ii}]i}"},
      {"TMTCallBitRate_Api", "{tagTMTCallBitRate_Api=I[16I]}"},
      {"TMTSecDynPwdCerRet_Api", "{tagTMTSecDynPwdCerRet_Api=ii}"},
      {"TMtCertIDList_Api", "{tagTMtCertIDList_Api=C[64{tagTMtSecCerId_Api=C[21C]}]}"},
  };
  for (const auto& t : at) {
    const TMtBrRecType* pt = MtBrFindRecType(t.first);
    ASSERT_NE(nullptr, pt) << t.first;
    EXPECT_EQ(t.second, pt->strEncoding) << t.first;
  }
  // The 257 characters are padded to 260, four numbers of 4 bytes bring it to 276, and the array
  // of four more to 292.
  EXPECT_EQ(292u, MtBrFindRecType("TRestErrorInfo_Api")->dwSize);
  EXPECT_EQ(649u, MtBrFindRecType("TQenJoinConfParam_Api")->dwSize);
  EXPECT_EQ(9324u, MtBrFindRecType("TVodPrgsBaseInfo_Api")->dwSize);
  EXPECT_EQ(16644u, MtBrFindRecType("TVodPrgsDetailInfo_Api")->dwSize);
  EXPECT_EQ(156u, MtBrFindRecType("TVodGetPrgsReq_Api")->dwSize);
  // Where the declaration is at hand, the size built from the fields is held against the
  // compiler's own. Here it is 4 + 16 * 4 = 68 bytes.
  EXPECT_EQ(sizeof(TMTCallBitRate_Api), MtBrFindRecType("TMTCallBitRate_Api")->dwSize);
  EXPECT_EQ(sizeof(TGmAndRandomNumTest_Api), MtBrFindRecType("TGmAndRandomNumTest_Api")->dwSize);
  // Made of single bytes, so without padding: 1 + 64 * (1 + 21) = 1409.
  EXPECT_EQ(sizeof(TMtCertIDList_Api), MtBrFindRecType("TMtCertIDList_Api")->dwSize);
  // An unknown name gives null, which callers have to expect.
  EXPECT_EQ(nullptr, MtBrFindRecType("TNoSuchRecord_Api"));
}

}  // namespace
}  // namespace bridgetest
