// The conference object's registration table: 113 rows in registration
// order, each a message name, the event it raises (the first of a row that
// chooses among several; 0 for none) and its handler.
#include <map>
#include <string>

#include "mtconf.h"

namespace {

// Maps each conference message name to the event number and CMtConf member function that deal with
// it. MtConfRows hands the array out whole for walking in order, while MtConfRowOf finds one row
// by name through an index that points back into this array. Both therefore see the same row
// objects, which are constant and live as long as the process. Several rows may share one handler:
// the label notification and its response both go to OnTerLabel_Ntf, but carry 2048 and 2049, so
// the name decides the event. The bound MT_CONF_ROW_NUM must change together with the rows.
const TMtConfRow kRows[MT_CONF_ROW_NUM] = {
    {1, "Ev_MT_BLL_Conf_CallLinkState_Rsp", 2034, &CMtConf::OnLinkState_Rsp, true},
    {2, "Ev_MT_BLL_Conf_CallLinkState_Ntf", 2027, &CMtConf::OnLinkState_Ntf, true},
    {3, "Ev_MT_BLL_Conf_DualStreamSender_Ntf", 2116, &CMtConf::OnDualStreamSender_Ntf, true},
    {4, "Ev_MT_BLL_Conf_GetDualStreamSender_Rsp", 2117, &CMtConf::OnDualStreamSender_Ntf, true},
    {5, "Ev_MT_BLL_Conf_Callid_Ntf", 2112, &CMtConf::OnForward, true},
    {6, "Ev_MT_BLL_Conf_JoinDataConf_Ntf", 2111, &CMtConf::OnForward, true},
    {7, "Ev_MT_BLL_Conf_VipList_Rsp", 2115, &CMtConf::OnMcInfoTerVip_Ntf, true},
    {8, "Ev_MT_BLL_Conf_McInfoTerVip_Ntf", 2114, &CMtConf::OnMcInfoTerVip_Ntf, true},
    {9, "Ev_MT_BLL_Conf_SetVipResult_Ntf", 2113, &CMtConf::OnMcRspChairVip_Rsp, true},
    {10, "Ev_MT_BLL_Conf_CallMissed_Ntf", 2036, &CMtConf::OnMissedCall_Ntf, true},
    {11, "Ev_MT_BLL_Conf_NotifyConfType_Ntf", 2035, &CMtConf::OnForward, true},
    {12, "Ev_MT_BLL_Conf_StackInitFailedReason_Ntf", 2026, &CMtConf::OnForward, true},
    {13, "Ev_MT_BLL_Conf_CallEncrypt_Ntf", 2037, &CMtConf::OnCachedBool, true},
    {14, "Ev_MT_BLL_Conf_AssSndSream_Status_Rsp", 2038, &CMtConf::OnAssStreamStatus, true},
    {15, "Ev_MT_BLL_Conf_AssRcvSream_Status_Rsp", 2040, &CMtConf::OnAssStreamStatus, true},
    {16, "Ev_MT_BLL_Conf_AssSndSream_Status_Ntf", 2039, &CMtConf::OnAssStreamStatus, true},
    {17, "Ev_MT_BLL_Conf_AssRcvSream_Status_Ntf", 2041, &CMtConf::OnAssStreamStatus, true},
    {18, "Ev_MT_BLL_Conf_ConfList_Rsp", 2042, &CMtConf::OnConfList_Rsp, true},
    {19, "Ev_MT_BLL_Conf_PollState_Ntf", 2086, &CMtConf::OnPollState_Ntf, true},
    {20, "Ev_MT_BLL_Conf_PollState_Rsp", 2087, &CMtConf::OnPollState_Ntf, true},
    {21, "Ev_MT_BLL_Conf_PollingMt_Ntf", 2088, &CMtConf::OnPollingMt_Ntf, true},
    {22, "Ev_MT_BLL_Conf_PreJoinConfResult_Ntf", 2043, &CMtConf::OnForward, true},
    {23, "Ev_MT_BLL_Conf_PreCreateConfResult_Ntf", 2044, &CMtConf::OnForward, true},
    {24, "Ev_MT_BLL_Conf_GetConfDetailInfo_Ntf", 2045, &CMtConf::OnGetConfDetailInfo_Ntf, true},
    {25, "Ev_MT_BLL_Conf_RoomNum_Ntf", 2046, &CMtConf::OnConfRoomNum_Ntf, true},
    {26, "Ev_MT_BLL_Conf_ErrorCode_Ntf", 2047, &CMtConf::OnForward, true},
    {27, "Ev_MT_BLL_Conf_TerLabel_Ntf", 2048, &CMtConf::OnTerLabel_Ntf, true},
    {28, "Ev_MT_BLL_Conf_TerLabel_Rsp", 2049, &CMtConf::OnTerLabel_Ntf, true},
    {29, "Ev_MT_BLL_Conf_OnLineTerList_Ntf", 2050, &CMtConf::OnOnLineTerList_Ntf, true},
    {30, "Ev_MT_BLL_Conf_OnLineTerList_Rsp", 2053, &CMtConf::OnOnLineTerList_Ntf, true},
    {31, "Ev_MT_BLL_Conf_TerJoin_Ntf", 2051, &CMtConf::OnTerJoin_Ntf, true},
    {32, "Ev_MT_BLL_Conf_TerLeft_Ntf", 2052, &CMtConf::OnTerLeft_Ntf, true},
    {33, "Ev_MT_BLL_Conf_OffLineTerList_Ntf", 0, &CMtConf::OnForward, true},
    {34, "Ev_MT_BLL_Conf_OffLineTerList_Rsp", 0, &CMtConf::OnForward, true},
    {35, "Ev_MT_BLL_Conf_ConfInfo_Ntf", 2056, &CMtConf::OnConfInfo_Ntf, true},
    {36, "Ev_MT_BLL_Conf_ConfInfo_Rsp", 2058, &CMtConf::OnConfInfo_Ntf, true},
    {37, "Ev_MT_BLL_Conf_SimpleConfInfo_Ntf", 2057, &CMtConf::OnSimpleConfInfo_Ntf, true},
    {38, "Ev_MT_BLL_Conf_McReqPassword_Cmd", 2060, &CMtConf::OnForward, true},
    {39, "Ev_MT_BLL_Conf_ConfWillEnd_Ntf", 2059, &CMtConf::OnConfWillEnd_Ntf, true},
    {40, "Ev_MT_BLL_Conf_DropTerReject_Ntf", 2061, &CMtConf::OnForward, true},
    {41, "Ev_MT_BLL_Conf_ProlongResult_Ntf", 2066, &CMtConf::OnForward, true},
    {42, "Ev_MT_BLL_Conf_ModifyConfResult_Ntf", 2067, &CMtConf::OnForward, true},
    {43, "Ev_MT_BLL_Conf_PrimoVideoOff_Ntf", 2089, &CMtConf::OnForward, true},
    {44, "Ev_MT_BLL_Conf_ChairInviteFailed_Ntf", 2062, &CMtConf::OnForward, true},
    {45, "Ev_MT_BLL_Conf_ConfFailed_Ntf", 2063, &CMtConf::OnForward, true},
    {46, "Ev_MT_BLL_Conf_ConfDelay_Ntf", 2064, &CMtConf::OnForward, true},
    {47, "Ev_MT_BLL_Conf_RestTime_Ntf", 2065, &CMtConf::OnForward, true},
    {48, "Ev_MT_BLL_Conf_ApplySpeak_Ntf", 2068, &CMtConf::OnApplySpeak_Ntf, true},
    {49, "Ev_MT_BLL_Conf_SpeakerPos_Ntf", 2069, &CMtConf::OnConfRole_Ntf, true},
    {50, "Ev_MT_BLL_Conf_SeenByAll_Ntf", 2070, &CMtConf::OnConfRole_Ntf, true},
    {51, "Ev_MT_BLL_Conf_CancelSeenByAll_Ntf", 2071, &CMtConf::OnConfRole_Ntf, true},
    {52, "Ev_MT_BLL_Conf_ChairAssignSpeakRes_Ntf", 2072, &CMtConf::OnForward, true},
    {53, "Ev_MT_BLL_Conf_YouAreSeeing_Ntf", 2073, &CMtConf::OnVideoSeeingPos_Ntf, true},
    {54, "Ev_MT_BLL_Conf_YouAreSeeing_Rsp", 2074, &CMtConf::OnVideoSeeingPos_Ntf, true},
    {55, "Ev_MT_BLL_Conf_ApplyChairInd_Ntf", 2075, &CMtConf::OnHasApplyChair_Ntf, true},
    {56, "Ev_MT_BLL_Conf_Chair_Ntf", 2076, &CMtConf::OnConfRole_Ntf, true},
    {57, "Ev_MT_BLL_Conf_GetChairToken_Ntf", 2077, &CMtConf::OnSelfChairOrNot_Ntf, true},
    {58, "Ev_MT_BLL_Conf_SendThisTerResult_Ntf", 2078, &CMtConf::OnForward, true},
    {59, "Ev_MT_BLL_Conf_SeenByOther_Ntf", 2079, &CMtConf::OnForward, true},
    {60, "Ev_MT_BLL_Conf_CancelSeenByOther_Ntf", 2080, &CMtConf::OnForward, true},
    {61, "Ev_MT_BLL_Conf_ApplyChimeIn_Ntf", 2081, &CMtConf::OnApplyChimeIn_Ntf, true},
    {62, "Ev_MT_BLL_Conf_ChimeInState_Ntf", 2082, &CMtConf::OnCachedBool, true},
    {63, "Ev_MT_BLL_Conf_ChimeInFailed_Ntf", 2083, &CMtConf::OnForward, true},
    {64, "Ev_MT_BLL_Conf_TerGetTerStatus_Ntf", 2084, &CMtConf::OnGetSpecTerStatus_Ntf, true},
    {65, "Ev_MT_BLL_Conf_GetTerStatusList_Rsp", 2085, &CMtConf::OnGetTerStatusList_Rsp, true},
    {66, "Ev_MT_BLL_Conf_PeerVideoSrc_Ntf", 2206, &CMtConf::OnPeerVideoSrc_Ntf, true},
    {67, "Ev_MT_BLL_Conf_PeerVideoSrc_Rsp", 2207, &CMtConf::OnPeerVideoSrc_Ntf, true},
    {68, "Ev_MT_BLL_Conf_StartVACResult_Ntf", 2091, &CMtConf::OnStartStopResult, true},
    {69, "Ev_MT_BLL_Conf_StopVACResult_Ntf", 2092, &CMtConf::OnStartStopResult, true},
    {70, "Ev_MT_BLL_Conf_StartDiscussResult_Ntf", 2093, &CMtConf::OnStartStopResult, true},
    {71, "Ev_MT_BLL_Conf_StopDiscussResult_Ntf", 2094, &CMtConf::OnStartStopResult, true},
    {72, "Ev_MT_BLL_Conf_StartCustomMixResult_Ntf", 2095, &CMtConf::OnStartStopResult, true},
    {73, "Ev_MT_BLL_Conf_StopCustomMixResult_Ntf", 2096, &CMtConf::OnStartStopResult, true},
    {74, "Ev_MT_BLL_Conf_StartVMPResult_Ntf", 2097, &CMtConf::OnStartStopResult, true},
    {75, "Ev_MT_BLL_Conf_StopVMPResult_Ntf", 2098, &CMtConf::OnStartStopResult, true},
    {76, "Ev_MT_BLL_Conf_SetVMPParamResult_Ntf", 2099, &CMtConf::OnStartStopResult, true},
    {77, "Ev_MT_BLL_Conf_StartCustomVMPResult_Ntf", 2100, &CMtConf::OnStartStopResult, true},
    {78, "Ev_MT_BLL_Conf_StopCustomVMPResult_Ntf", 2101, &CMtConf::OnStartStopResult, true},
    {79, "Ev_MT_BLL_Conf_SetCustomVMPParamResult_Ntf", 2100, &CMtConf::OnStartStopResult, true},
    {80, "Ev_MT_BLL_Conf_GetVMPParamResult_Ntf", 2103, &CMtConf::OnGetVMPParamResult_Ntf, true},
    {81, "Ev_MT_BLL_Conf_SelectVmpResult_Ntf", 2105, &CMtConf::OnCachedBool, true},
    {82, "Ev_MT_BLL_Conf_MixParam_Rsp", 2107, &CMtConf::OnMixParam_Ntf, true},
    {83, "Ev_MT_BLL_Conf_MixParam_Ntf", 2106, &CMtConf::OnMixParam_Ntf, true},
    {84, "Ev_MT_BLL_Conf_CustomVmpParam_Rsp", 2104, &CMtConf::OnCustomVmpParam_Rsp, true},
    {85, "Ev_MT_BLL_Conf_SMS_Ntf", 2108, &CMtConf::OnForward, true},
    {86, "Ev_MT_BLL_Conf_PeerVideoAlias_Ntf", 2122, &CMtConf::OnPeerVideoAlias_Ntf, true},
    {87, "Ev_MT_BLL_Conf_PeerVideoAlias_Rsp", 2121, &CMtConf::OnPeerVideoAlias_Ntf, true},
    {88, "Ev_MT_BLL_Conf_SendThisTer_Ntf", 2123, &CMtConf::OnSendThisTer_Ntf, true},
    {89, "Ev_MT_BLL_Conf_GetSendThisTerParam_Rsp", 2124, &CMtConf::OnSendThisTer_Ntf, true},
    {90, "Ev_MT_BLL_Conf_RegResult_Ntf", 2109, &CMtConf::OnRegResult_Ntf, true},
    {91, "Ev_MT_BLL_Conf_RegResult_Rsp", 2110, &CMtConf::OnRegResult_Ntf, true},
    {92, "Ev_MT_BLL_Conf_AuthResult_Ntf", 2205, &CMtConf::OnForward, true},
    {93, "Ev_MT_BLL_Conf_ChairSpecTerSendAssParam_Rsp", 2119, &CMtConf::OnForward, true},
    {94, "Ev_MT_BLL_Conf_ChairSpecTerSendAss_Ntf", 2118, &CMtConf::OnForward, true},
    {95, "Ev_MT_BLL_Conf_GetGkRegMtList_Ntf", 2120, &CMtConf::OnGkRegMtList_Ntf, true},
    {96, "Ev_MT_BLL_FxoCallIncoming_Ntf", 2192, &CMtConf::OnForward, true},
    {97, "Ev_MT_BLL_FxoCallLinkState_Ntf", 2193, &CMtConf::OnForward, true},
    {98, "Ev_MT_BLL_Conf_ChairSetRecallDial_Ntf", 2199, &CMtConf::OnCachedBool, true},
    {99, "Ev_MT_BLL_Conf_IsRecallDial_Ntf", 2198, &CMtConf::OnForward, true},
    {100, "Ev_MT_BLL_Conf_IsRecallDialResult_Ntf", 2200, &CMtConf::OnForward, true},
    {101, "Ev_MT_BLL_Conf_SpareCloudRecordState_Ntf", 2202, &CMtConf::OnSpareCloudRecordState_Ntf, true},
    {102, "Ev_MT_BLL_Conf_SpareCloudRecordState_Rsp", 2203, &CMtConf::OnSpareCloudRecordState_Ntf, true},
    {103, "Ev_MT_BLL_Conf_GetEncryptType_Rsp", 2214, &CMtConf::OnForward, true},
    {104, "Ev_MT_BLL_RtcStreamAdded_Ntf", 2216, &CMtConf::OnRtcStream, true},
    {105, "Ev_MT_BLL_RtcStreamLeft_Ntf", 2217, &CMtConf::OnRtcStream, true},
    {106, "Ev_MT_BLL_RtcStream_Ntf", 2215, &CMtConf::OnRtcStream, true},
    {107, "Ev_MT_BLL_Conf_JoinQenConfParam_Ntf", 2218, &CMtConf::OnJoinQenConfParam_Ntf, true},
    {108, "Ev_MT_BLL_Conf_GetQenUserDetail_Ntf", 2219, &CMtConf::OnGetQenUserDetail_Ntf, true},
    {109, "Ev_MT_BLL_Conf_NtCsvAddUserRst_Ntf", 2220, &CMtConf::OnNtCsvAddUserRst_Ntf, true},
    {110, "Ev_MT_BLL_Conf_RcvInvitedFromCsv_Ntf", 2221, &CMtConf::OnRcvInvitedFromCsv_Ntf, true},
    {111, "Ev_MT_BLL_Conf_QenConfOut_Ntf", 2222, &CMtConf::OnQenConfOut_Ntf, true},
    {112, "Ev_MT_BLL_Conf_QenUserAnomaly_Ntf", 2223, &CMtConf::OnQenUserAnomaly_Ntf, true},
    {113, "Ev_MT_BLL_Conf_QenConfWillEnd_Ntf", 2224, &CMtConf::OnQenConfWillEnd_Ntf, true},
};

}  // namespace

// Gives the first row only; the length does not travel with the pointer, so a caller has to stop
// after MT_CONF_ROW_NUM rows. There is no terminating row to look for. The rows come in the order
// written above, with row number n at offset n - 1: the missed-call row, numbered 10, is at offset
// 9. The array is static and constant, so the caller neither frees it nor changes it.
const TMtConfRow* MtConfRows() { return kRows; }

// Finds a row by its exact, case-sensitive message name. The index is built once, during the first
// call; C++ makes other threads that arrive meanwhile wait until the initialiser has finished, so
// none of them sees a half-filled map. "Ev_MT_BLL_Conf_CallMissed_Ntf" gives row 10 with event
// 2036, whereas the same text without "_Ntf" matches nothing, because no prefix matching is done.
// An unknown name yields nullptr, which callers have to check before they read the row.
const TMtConfRow* MtConfRowOf(const std::string& strName) {
  // Never destroyed: the stack's task threads may still look a message up
  // while the process runs its exit handlers.
  static const std::map<std::string, const TMtConfRow*>* const s_mapRows = [] {
    // The map is filled through this non-const pointer and becomes reachable only as a pointer to
    // const once the lambda returns. From then on nobody can insert or erase, and this is what
    // lets the lookup below do without a lock. A change that added rows at run time would need
    // one.
    auto* m = new std::map<std::string, const TMtConfRow*>;
    // The loop variable has to be a reference, since its address goes into the map. With a copy,
    // all entries would point at a loop variable that no longer exists after the loop. The names
    // are copied into std::string keys, but the rows are not copied. emplace keeps the first entry
    // for a key, so if a name were listed twice, the later row would still be in the array yet
    // never be found by name.
    for (const TMtConfRow& t : kRows) m->emplace(t.pchName, &t);
    // Ownership passes to the function's static pointer, which is set this one time. Later calls
    // skip the lambda and go straight to the search, so the cost of building 113 entries is paid
    // once per process.
    return m;
  }();
  // Uses find rather than indexing, because the map is const and a miss must not create an entry.
  // Concurrent searches only read the tree, so the task threads do not block each other here.
  auto it = s_mapRows->find(strName);
  // The result points into kRows itself, so it stays valid after the call and may be kept. It is
  // the same address that walking from MtConfRows() would reach: for the row numbered 113 that is
  // offset 112.
  return it != s_mapRows->end() ? it->second : nullptr;
}
