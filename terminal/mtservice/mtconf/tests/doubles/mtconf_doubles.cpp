/*
 * Plays the protocol adapter and the media module for the conference tests by recording bus
 * messages and answering them from scripts. A received message goes through the double's Check()
 * first and then through the scripts set for its name; replies without delay are posted at once,
 * the others wait in a pending list until the clock watcher or Pump() finds them due. Scripts,
 * pending replies and bad hops share one mutex, which is released before anything is posted. The
 * codec key records and the snapshot files have mutexes of their own. Scripts belong in place
 * before their names are subscribed or the traffic starts.
 */
#include "mtconf_doubles.h"

#include "mtdss/mtdss.h"
#include "mtutils/mtaddr.h"
#include "nex/nexclock.h"
#include "structbase.pb.h"
#include "structmp.pb.h"

namespace mtdoubles {

// ---- FakePeer ------------------------------------------------------------------------------

FakePeer::FakePeer(u16 appId) : client_(new srvtest::Client(appId)) {
  // The handler is installed before a derived constructor subscribes, so the first message
  // delivered already finds the scripts and the check.
  client_->onGot = [this](const Got& g) { OnGot(g); };
  watch_ = nex::WatchClock([this] { PostDue(); });
}

FakePeer::~FakePeer() { Stop(); }

// Can run twice, and does: a derived destructor calls it first and the base destructor again. The
// watch is removed before the client is destroyed, so that a clock change no longer starts posting
// through it; 0 means there is no watch.
void FakePeer::Stop() {
  if (watch_ != 0) {
    nex::UnwatchClock(watch_);
    watch_ = 0;
  }
  client_.reset();
}

void FakePeer::On(const std::string& strIn, u32 dwDelayMs, Reply fnReply) {
  std::lock_guard<std::mutex> g(mu_);
  // Adds to the scripts of that name and replaces none. A multimap keeps equal keys in insertion
  // order, so several scripts on one name run in the order they were set; the snapshot and join
  // scripts depend on this.
  scripts_.emplace(strIn, std::make_pair(dwDelayMs, std::move(fnReply)));
}

// The order of the list is the order of the bodies, which receivers read by index. The message
// carries no session, request path or sequence number from an earlier request.
u32 FakePeer::PostNew(const std::string& strName, std::initializer_list<google::protobuf::Message*> lstBodies) {
  CMtMsg cMsg;
  cMsg.SetMsgId(strName);
  for (google::protobuf::Message* p : lstBodies) cMsg.AddBody(p);
  return Post(cMsg);
}

std::vector<std::string> FakePeer::Names() {
  std::vector<std::string> out;
  // The marks are recognised by their first 19 characters, the length of the prefix, so whatever
  // follows it does not matter.
  for (const Got& g : All())
    if (g.name.compare(0, 19, "Ev_MT_SrvTestSettle") != 0) out.push_back(g.name);
  return out;
}

std::vector<std::string> FakePeer::BadHops() {
  std::lock_guard<std::mutex> g(mu_);
  return badHops_;
}

// Takes mu_, which is not recursive. Check() may call this because OnGot() runs it before locking;
// a script's reply may not, since it runs with mu_ held.
void FakePeer::AddBadHop(const Got& got) {
  std::lock_guard<std::mutex> g(mu_);
  badHops_.push_back(got.name + ":" + got.userData);
}

void FakePeer::PostOut(const Out& tOut) {
  CMtMsg cMsg;
  cMsg.SetMsgId(tOut.name);
  // Only an answer gets the session, path and sequence number copied by AnswerTo(); any other
  // message leaves them unset and goes to the subscribers.
  if (tOut.answer) {
    cMsg.SetSessionId(tOut.session);
    cMsg.SetReqPath(tOut.path);
    cMsg.SetSeqId(tOut.seq);
  }
  for (const auto& b : tOut.bodies) cMsg.AddBody(b.get());
  // After Stop() there is no client and the message is dropped.
  if (client_) client_->Post(cMsg);
}

void FakePeer::OnGot(const Got& got) {
  // The client's own settle marks come back to it; they are not traffic.
  if (got.name.compare(0, 19, "Ev_MT_SrvTestSettle") == 0) return;
  Check(got);
  std::vector<Out> now;
  {
    std::lock_guard<std::mutex> g(mu_);
    auto range = scripts_.equal_range(got.name);
    for (auto it = range.first; it != range.second; ++it) {
      Out tOut;
      // The reply is built under mu_, so it must not call On(), BadHops() or Pump() on the same
      // double, which would lock mu_ again and deadlock.
      it->second.second(got, &tOut);
      // A reply declines to post by leaving the name empty, for example when the request lacks the
      // body it needs.
      if (tOut.name.empty()) continue;
      if (it->second.first == 0)
        now.push_back(tOut);
      else
        pending_.push_back(Pending{nex::MonotonicMs() + it->second.first, tOut});
    }
  }
  // Posted only after mu_ is released, so that nothing a post sets off has to wait for a lock this
  // thread still holds. Immediate replies keep the order of their scripts.
  for (const Out& t : now) PostOut(t);
}

// Moves the due replies out under the lock and posts them after it. A reply scheduled at 1000 ms
// with a delay of 200 is due at 1200: a pass at 1199 leaves it, one at 1200 posts it. Replies
// found due in the same pass go out in the order they were scheduled, not by due time: with delays
// of 300 and then 100 set at 1000, a jump to 1300 posts the 300 one first.
void FakePeer::PostDue() {
  std::vector<Out> due;
  {
    std::lock_guard<std::mutex> g(mu_);
    const uint64_t dwNow = nex::MonotonicMs();
    for (auto it = pending_.begin(); it != pending_.end();) {
      if (it->dueMs <= dwNow) {
        due.push_back(it->out);
        // erase() returns the next element, so the iterator advances only in the other branch.
        it = pending_.erase(it);
      } else {
        ++it;
      }
    }
    if (!client_) return;
  }
  for (const Out& t : due) PostOut(t);
}

void FakePeer::Pump() { PostDue(); }

// ---- FakePa --------------------------------------------------------------------------------

std::vector<std::string> FakePa::TakenNames() {
  // The adapter double receives only what is listed here, so a script or a Count() on another name
  // sees nothing. Names are compared as plain strings and must keep the sender's exact spelling,
  // however odd it looks.
  return {"Ev_Mtpa_MakeCall_Cmd",          "Ev_Mtpa_AcceptCall_Cmd",        "Ev_Mtpa_Hangup_Cmd",
          "Ev_Mtpa_RasClearJoinConf_Cmd",  "Ev_Mtpa_RasClearCreateConf_Cmd", "Ev_Mtpa_RasJoinConf_Req",
          "Ev_Mtpa_RasCreateConf_Req",     "Ev_Mtpa_GetConfList_Req",       "Ev_Mtpa_GetConfDetailInfo_Req",
          "Ev_Mtpa_GetRoomNum_Req",        "Ev_Mtpa_MakeMeChair_Req",       "Ev_Mtpa_ChairInviteTer_Req",
          "Ev_Mtpa_ChangeCap_Cmd",         "Ev_Mtpa_StartSecStrongAuth_Cmd", "Ev_Mtpa_RegistReq_Cmd",
          "Ev_Mtpa_UnRegistReq_Cmd",       "Ev_Mtpa_GetGkRegMtList_Req",
          // The in-conference control's requests and commands.
          "Ev_Mtpa_ApplyChiemeIn_Cmd", "Ev_Mtpa_ApplyMcSpeak_Req", "Ev_Mtpa_Broadcast_Cmd", "Ev_Mtpa_Broadcast_Req",
          "Ev_Mtpa_CacelSelecttViewChan_Cmd", "Ev_Mtpa_CallOfflineTer_Cmd", "Ev_Mtpa_CancelBroadcast_Cmd",
          "Ev_Mtpa_CancelSendThisTer_Cmd", "Ev_Mtpa_ChairSpecTerSendAss_Cmd", "Ev_Mtpa_ChairSpecVip_Req",
          "Ev_Mtpa_ChairTransfer_Req", "Ev_Mtpa_ChiemeIn_Cmd", "Ev_Mtpa_Confsubscribe_Cmd",
          "Ev_Mtpa_DataConfCreatedNtf_Cmd", "Ev_Mtpa_DropTer_Cmd", "Ev_Mtpa_EndConf_Cmd", "Ev_Mtpa_GetConfInfo_Req",
          "Ev_Mtpa_GetVMPParam_Cmd", "Ev_Mtpa_JoinDataConf_Cmd", "Ev_Mtpa_MakeTerChimeIn_Cmd", "Ev_Mtpa_MakeTerMute_Cmd",
          "Ev_Mtpa_MakeTerQuiet_Cmd", "Ev_Mtpa_McGetTerName_Rsp", "Ev_Mtpa_McGetTerPwd_Rsp",
          "Ev_Mtpa_McGetTerStatus_Rsp", "Ev_Mtpa_ModifyConfDualMode_Req", "Ev_Mtpa_ModifyConfName_Req",
          "Ev_Mtpa_ModifyConfPwd_Req", "Ev_Mtpa_ModifyDuration_Req", "Ev_Mtpa_ModifyVmpShowAlias_Req",
          "Ev_Mtpa_MtRspMcLossRate_Ntf", "Ev_Mtpa_OffLineTerList_Req", "Ev_Mtpa_PasswordDtmf_Cmd",
          "Ev_Mtpa_RemoveTerChimeIn_Cmd", "Ev_Mtpa_ReqProlong_Req", "Ev_Mtpa_SMS_Cmd", "Ev_Mtpa_SelectViewChan_Cmd",
          "Ev_Mtpa_SelectVmp_Req", "Ev_Mtpa_SendThisTer_Cmd", "Ev_Mtpa_SetConfDumb_Req",
          "Ev_Mtpa_SetConfNoDisturb_Req", "Ev_Mtpa_SetCustomVMPParam_Req", "Ev_Mtpa_SetStack_Cmd",
          "Ev_Mtpa_SetVMPParam_Req", "Ev_Mtpa_StackOnOff_Cmd", "Ev_Mtpa_StartCustomVMP_Req",
          "Ev_Mtpa_StartForceBroadcast_Cmd", "Ev_Mtpa_StartMix_Req", "Ev_Mtpa_StartVAC_Req", "Ev_Mtpa_StartVMP_Req",
          "Ev_Mtpa_StopCustomVMP_Req", "Ev_Mtpa_StopForceBroadcast_Cmd", "Ev_Mtpa_StopMix_Req", "Ev_Mtpa_StopVAC_Req",
          "Ev_Mtpa_StopVMP_Req", "Ev_Mtpa_SwitchBroadCastStyle_Cmd", "Ev_Mtpa_TerGetAllTerName_Req",
          "Ev_Mtpa_TerGetOhterTerName_Req", "Ev_Mtpa_TerGetTerStatus_Req", "Ev_Mtpa_WhoIsChair_Req",
          "Ev_Mtpa_WithdrawChair_Cmd",
          // The channels' commands.
          "Ev_Mtpa_FlowControl_Cmd", "Ev_Mtpa_FlowControlIndition_Cmd", "Ev_Mtpa_RemoteLoop_Cmd",
          "Ev_Mtpa_FeccMsg_Cmd", "Ev_Mtpa_FeccStreamId_Cmd", "Ev_Mtpa_IFrame_Request_Cmd",
          "Ev_Mtpa_NotifyPeerLocAlias_Cmd", "Ev_Mtpa_OpenAssStream_Cmd", "Ev_Mtpa_CloseStream_Cmd",
          "Ev_Mtpa_ChanActive_Cmd"};
}

FakePa::FakePa(u16 appId) : FakePeer(appId) { Subscribe(TakenNames()); }

void FakePa::Check(const Got& g) {
  mt::TInnerMCRunInfo tMc;
  // The expected hop follows the flag as it stands when the message arrives, not when it was sent.
  // If the entry cannot be read, the terminal counts as not being in a conference of its own.
  const bool bMc = mtDscGetData("emMt_Rt_MCInfo", &tMc) == 0 && tMc.mc_is_inconf();
  // With the flag set, a hangup sent to the adapter would be noted as
  // "Ev_Mtpa_Hangup_Cmd:mtpa*0*0". The message is still recorded and scripted; the test has to
  // look at BadHops() to notice.
  if (g.userData != (bMc ? "mtmc*1*0" : "mtpa*0*0")) AddBadHop(g);
}

std::vector<std::string> FakePa::ConfListPath() {
  std::vector<Got> v = Named("Ev_Mtpa_GetConfList_Req");
  // No request and a request with an empty path both give an empty vector; Count() tells them
  // apart.
  return v.empty() ? std::vector<std::string>() : v.back().path;
}

void FakePa::ScriptCallOut(u32 dwDelayMs, u32 dwRate) {
  On("Ev_Mtpa_MakeCall_Cmd", dwDelayMs, [dwRate](const Got& in, Out* out) {
    const auto* p = in.Body<mt::TMtCallParam>(0);
    // Without call parameters there is nothing to connect, and the empty name posts nothing.
    if (p == nullptr) return;
    // The connected notification repeats the caller's own parameters, with only the rate, the
    // endpoint type and the call id replaced.
    mt::TMtCallParam tParam(*p);
    tParam.set_call_rate(dwRate);
    tParam.set_endpoint_type(mt::emEndpointTypeMT);
    tParam.set_callid("call-1");
    out->name = "Ev_Mtpa_CallConnected_Ntf";
    out->Add(tParam);
  });
}

void FakePa::ScriptGkJoin(const std::string& strConfE164, u32 dwDelayMs) {
  // Two scripts on the same request: the result goes out at once and the incoming call after
  // dwDelayMs. With a delay of 0 both leave in one pass, the result still first. The number is
  // captured by value because the scripts outlive this call.
  On("Ev_Mtpa_RasJoinConf_Req", 0, [strConfE164](const Got&, Out* out) {
    mt::TU32 tOk;
    tOk.set_value(0);
    mt::TString tE164;
    tE164.set_value(strConfE164);
    out->name = "Ev_Mtpa_JoinConfResult_Rsp";
    out->Add(tOk);
    out->Add(tE164);
  });
  On("Ev_Mtpa_RasJoinConf_Req", dwDelayMs, [strConfE164](const Got&, Out* out) {
    out->name = "Ev_Mtpa_CallIncoming_Ntf";
    out->Add(Caller("10.9.9.9", strConfE164.c_str(), mt::emEndpointTypeMCU, 1024));
  });
}

void FakePa::ScriptAcceptConnects(u32 dwDelayMs, bool bMcu, u32 dwRate) {
  On("Ev_Mtpa_AcceptCall_Cmd", dwDelayMs, [bMcu, dwRate](const Got& in, Out* out) {
    mt::TMtCallParam tParam;
    // Unlike ScriptCallOut(), an accept without parameters is still connected, starting from empty
    // ones.
    if (const auto* p = in.Body<mt::TMtCallParam>(0)) tParam = *p;
    tParam.set_call_rate(dwRate);
    tParam.set_endpoint_type(bMcu ? mt::emEndpointTypeMCU : mt::emEndpointTypeMT);
    out->name = "Ev_Mtpa_CallConnected_Ntf";
    out->Add(tParam);
  });
}

void FakePa::ScriptUnreachableGk(u32 dwDelayMs) {
  On("Ev_Mtpa_RegistReq_Cmd", dwDelayMs, [](const Got& in, Out* out) {
    const auto* p = in.Body<mt::TU32>(0);
    // Only an H.323 registration is reported as failed; one for another protocol gets no reply
    // from this script.
    if (p == nullptr || p->value() != mt::em323) return;
    mt::TU32 tPro;
    tPro.set_value(mt::em323);
    mt::TBOOL32 tReg;
    tReg.set_value(false);
    mt::TU32 tWhy;
    tWhy.set_value(mt::emGKUnReachable);
    out->name = "Ev_Mtpa_RegResult_Ntf";
    // The bodies are read by position: protocol, registered or not, reason.
    out->Add(tPro);
    out->Add(tReg);
    out->Add(tWhy);
  });
}

u32 FakePa::PushIncoming(const mt::TMtCallParam& tCaller) {
  // PostNew() takes pointers to non-const messages, so the caller's const parameters are copied
  // first.
  mt::TMtCallParam t(tCaller);
  return PostNew("Ev_Mtpa_CallIncoming_Ntf", {&t});
}

u32 FakePa::PushDisconnected(u32 dwReason) {
  mt::TU32 t;
  t.set_value(dwReason);
  return PostNew("Ev_Mtpa_CallDisconnected_Ntf", {&t});
}

u32 FakePa::PushConnected(const mt::TMtCallParam& tParam) {
  mt::TMtCallParam t(tParam);
  return PostNew("Ev_Mtpa_CallConnected_Ntf", {&t});
}

// ---- FakeMp --------------------------------------------------------------------------------

std::vector<std::string> FakeMp::TakenNames() {
  // Of the still picture requests only the snapshot itself is listed here; the others are
  // subscribed by AnswerSnapshots(), so without that call this double does not record them.
  return {"Ev_MT_CodecSetAudPrecedence_Cmd", "Ev_MT_CodecSetPrsParam_Cmd", "Ev_MT_Codec_EnableFec",
          "Ev_MT_CodecVidEncAddBlackBorder_Cmd", "Ev_MT_CodecMute_Cmd", "Ev_MT_CodecQuiet_Cmd",
          "Ev_MT_CodecViewLocal_Cmd", "Ev_MT_CodecViewOther_Cmd", "Ev_MT_CodecSetAudOutVol_Cmd",
          "Ev_MT_CodecSetAudInVol_Cmd", "Ev_MT_BLL_CodecMute_Cmd", "Ev_MT_BLL_CodecQuiet_Cmd",
          "Ev_MT_CodecGetVidCapDevList_Cmd", "Ev_MT_CodecGetCameraParam_Req",
          "Ev_MT_BLL_CodecSnapshot_Req",
          // The channels' codec commands.
          "Ev_MT_CodecSetChanSndAddr_Cmd", "Ev_MT_CodecSetChanRcvAddr_Cmd", "Ev_MT_CodecIsNatTraversal_Cmd",
          "Ev_MT_CodecSetBitrate_Cmd", "Ev_MT_CodecSetSrtpCrypto_Cmd", "Ev_MT_CodecSetReverseG7221_Cmd",
          "Ev_MT_CodecSetAudEncParam_Cmd", "Ev_MT_CodecSetAudDecParam_Cmd", "Ev_MT_CodecSetDynamicPayload_Cmd",
          "Ev_MT_CodecSetRecvDynamicPayload_Cmd", "Ev_MT_CodecSetEncryptKey_Cmd", "Ev_MT_CodecChanStart_Cmd",
          "Ev_MT_CodecChanStop_Cmd", "Ev_MT_CodecStopAudDec_Cmd", "Ev_MT_CodecGetBweStatus_Cmd",
          "Ev_MT_CodecSetEncRes_Cmd", "Ev_MT_CodecSetEncFps_Cmd", "Ev_MT_CodecSetVidDecLostPackStrategy_Cmd",
          "Ev_MT_CodecSetMaxDelay_Cmd", "Ev_MT_CodecSetVidEncParam_Cmd", "Ev_MT_CodecFastUpdate_Cmd",
          "Ev_MT_Codec_AssSndSream_Status_Ntf"};
}

// The base part and the members are complete when the constructor body runs, so Check() can use
// keyMu_ and byKey_ from the first message on.
FakeMp::FakeMp(u16 appId) : FakePeer(appId) { Subscribe(TakenNames()); }

// Sorts instead of judging, so this double reports no bad hops. The first two bodies form the key
// when both are present as TS32: values 2 and 0 file the name under (2, 0). A command whose first
// two numbers mean something else is filed by them all the same.
void FakeMp::Check(const Got& g) {
  std::pair<s32, s32> key(-1, -1);
  const auto* c = g.Body<mt::TS32>(0);
  const auto* i = g.Body<mt::TS32>(1);
  if (c != nullptr && i != nullptr) key = {c->value(), i->value()};
  std::lock_guard<std::mutex> lock(keyMu_);
  byKey_[key].push_back(g.name);
}

std::vector<std::string> FakeMp::ByKey(s32 nComponent, s32 nIndex) {
  std::lock_guard<std::mutex> lock(keyMu_);
  // Looked up with find(), so asking for an unknown key adds no empty entry to the map.
  auto it = byKey_.find({nComponent, nIndex});
  return it != byKey_.end() ? it->second : std::vector<std::string>();
}

namespace {

mt::TSnapshotFileInfo SnapFile(const std::string& strName) {
  mt::TSnapshotFileInfo t;
  t.set_file_path("/snapshots");
  t.set_file_name(strName);
  return t;
}

template <class T, class V>
T One(V v) {
  T t;
  t.set_value(v);
  return t;
}

}  // namespace

std::vector<std::string> FakeMp::SnapshotFiles() {
  std::lock_guard<std::mutex> lock(snapMu_);
  return snapFiles_;
}

// Sets the scripts first and subscribes last, so that the newly subscribed requests find their
// replies ready. Call it once: scripts add up, and after a second call each of these requests
// would be answered twice.
void FakeMp::AnswerSnapshots() {
  const std::vector<std::string> kAsked = {
      "Ev_MT_BLL_CodecFtpJpeg_Cmd",
      "Ev_MT_BLL_CodecSnapshotQueryFileList_Req",
      "Ev_MT_BLL_CodecSnapshotDelOneFile_Req",
      "Ev_MT_BLL_CodecSnapshotDelAllFile_Req",
      "Ev_MT_BLL_CodecSnapshotExportOneFile_Req",
      "Ev_MT_BLL_CodecSnapshotExportAllFile_Req",
  };
  // The snapshot: the answer, then the announcement of the same file.
  On("Ev_MT_BLL_CodecSnapshot_Req", 0, [this](const Got& in, Out* out) {
    std::string strName;
    {
      std::lock_guard<std::mutex> lock(snapMu_);
      // The counter is raised before use, so the first file is snap1.jpg. Deletions do not lower
      // it: after snap1.jpg and snap2.jpg are deleted, the next one is snap3.jpg.
      strName = "snap" + std::to_string(++snapNext_) + ".jpg";
      snapFiles_.push_back(strName);
    }
    out->name = "Ev_MT_BLL_CodecSnapshot_Rsp";
    out->AnswerTo(in);
    out->Add(One<mt::TU32>(0u));
    out->Add(SnapFile(strName));
  });
  On("Ev_MT_BLL_CodecSnapshot_Req", 0, [this](const Got&, Out* out) {
    // Reading back() relies on the script above having just added the file. Both run in one
    // OnGot() pass with mu_ held, so no other request can change the list between them. The locks
    // are taken in the order mu_, then snapMu_.
    std::lock_guard<std::mutex> lock(snapMu_);
    out->name = "Ev_MT_BLL_CodecSnapshot_Ntf";
    out->Add(SnapFile(snapFiles_.back()));
  });
  On("Ev_MT_BLL_CodecFtpJpeg_Cmd", 0, [](const Got& in, Out* out) {
    const auto* a = in.Body<mt::TS32>(0);
    const auto* b = in.Body<mt::TS32>(1);
    out->name = "Ev_MT_BLL_CodecFtpJpeg_Ntf";
    // A missing value is announced as 0, and the closing TBOOL32 is true whatever was asked.
    out->Add(One<mt::TS32>(a != nullptr ? a->value() : 0));
    out->Add(One<mt::TS32>(b != nullptr ? b->value() : 0));
    out->Add(One<mt::TBOOL32>(true));
  });
  On("Ev_MT_BLL_CodecSnapshotQueryFileList_Req", 0, [this](const Got& in, Out* out) {
    mt::TSnapshotFileList tList;
    {
      std::lock_guard<std::mutex> lock(snapMu_);
      // The list keeps the order in which the pictures were taken; with none left, an empty list
      // is still answered.
      for (const std::string& s : snapFiles_) *tList.add_file_list() = SnapFile(s);
    }
    out->name = "Ev_MT_BLL_CodecSnapshotQueryFileList_Rsp";
    out->AnswerTo(in);
    out->Add(One<mt::TU8>(0u));
    out->Add(tList);
  });
  // A deletion answers whether the file was there; the announcement follows
  // only a deletion that took place.
  On("Ev_MT_BLL_CodecSnapshotDelOneFile_Req", 0, [this](const Got& in, Out* out) {
    const auto* f = in.Body<mt::TSnapshotFileInfo>(0);
    // A request without a file is treated as one with an empty name, which matches no picture, so
    // the answer is false.
    const mt::TSnapshotFileInfo tFile = f != nullptr ? *f : mt::TSnapshotFileInfo();
    bool bFound = false;
    {
      std::lock_guard<std::mutex> lock(snapMu_);
      for (auto it = snapFiles_.begin(); it != snapFiles_.end(); ++it) {
        // Only the name is compared; the path in the request plays no part.
        if (*it != tFile.file_name()) continue;
        snapFiles_.erase(it);
        bFound = true;
        // erase() invalidates the iterator, so the loop must end here. Names are unique, and one
        // match is enough.
        break;
      }
    }
    out->name = "Ev_MT_BLL_CodecSnapshotDelOneFile_Rsp";
    out->AnswerTo(in);
    out->Add(One<mt::TBOOL32>(bFound));
    out->Add(tFile);
    std::lock_guard<std::mutex> lock(snapMu_);
    // Hands the outcome to the next script on this request, which has no other way to learn it.
    // With snap1.jpg on file, the first deletion gives the answer true and an announcement, a
    // repeated one the answer false alone.
    snapDeleted_ = bFound;
  });
  // Scripts on one name run in the order they were set.
  On("Ev_MT_BLL_CodecSnapshotDelOneFile_Req", 0, [this](const Got& in, Out* out) {
    std::lock_guard<std::mutex> lock(snapMu_);
    // Returning before the name is set suppresses the announcement.
    if (!snapDeleted_) return;
    const auto* f = in.Body<mt::TSnapshotFileInfo>(0);
    out->name = "Ev_MT_BLL_CodecSnapshotDelOneFile_Ntf";
    out->Add(f != nullptr ? *f : mt::TSnapshotFileInfo());
  });
  On("Ev_MT_BLL_CodecSnapshotDelAllFile_Req", 0, [this](const Got& in, Out* out) {
    {
      std::lock_guard<std::mutex> lock(snapMu_);
      // The answer is true even if the list was already empty, and the numbering of new pictures
      // goes on from where it was.
      snapFiles_.clear();
    }
    out->name = "Ev_MT_BLL_CodecSnapshotDelAllFile_Rsp";
    out->AnswerTo(in);
    out->Add(One<mt::TBOOL32>(true));
  });
  On("Ev_MT_BLL_CodecSnapshotDelAllFile_Req", 0,
     [](const Got&, Out* out) { out->name = "Ev_MT_BLL_CodecSnapshotDelAllFile_Ntf"; });
  On("Ev_MT_BLL_CodecSnapshotExportOneFile_Req", 0, [](const Got& in, Out* out) {
    const auto* f = in.Body<mt::TSnapshotFileInfo>(0);
    out->name = "Ev_MT_BLL_CodecSnapshotExportOneFile_Rsp";
    out->AnswerTo(in);
    out->Add(One<mt::TU32>(0u));
    // The file is echoed without a look at the list, so exporting an unknown picture is answered
    // in the same way.
    out->Add(f != nullptr ? *f : mt::TSnapshotFileInfo());
  });
  On("Ev_MT_BLL_CodecSnapshotExportAllFile_Req", 0, [](const Got& in, Out* out) {
    out->name = "Ev_MT_BLL_CodecSnapshotExportAllFile_Rsp";
    out->AnswerTo(in);
    out->Add(One<mt::TU32>(0u));
  });
  for (const char* pch :
       {"Ev_MT_BLL_CodecSnapshotExportOneFile_Req", "Ev_MT_BLL_CodecSnapshotExportAllFile_Req"}) {
    // Set after the two export answers, so each export is answered first and then reports 100 as
    // its only progress step.
    On(pch, 0, [](const Got&, Out* out) {
      out->name = "Ev_MT_BLL_CodecSnapshotExportProgress_Ntf";
      out->Add(One<mt::TU32>(100u));
    });
  }
  Subscribe(kAsked);
}

// ---- Parameters ----------------------------------------------------------------------------

mt::TMtCallParam Caller(const char* pchIp, const char* pchE164, mt::EmEndpointType emType, u32 dwRate) {
  mt::TMtCallParam t;
  t.set_call_type(mt::emJoin);
  t.set_call_rate(dwRate);
  t.set_conf_protocol(mt::em323);
  t.set_call_addr_type(mt::emAddrIP);
  // Starts at 0, so the address is defined even if the conversion writes nothing.
  u32 dwIp = 0;
  MtIpStrToNetU32(pchIp, &dwIp);
  t.mutable_calling_addr()->set_ip(dwIp);
  t.mutable_calling_addr()->set_port(1720);
  // Null and an empty string both leave the alias list empty, which stands for a caller without a
  // number.
  if (pchE164 != nullptr && pchE164[0] != '\0') {
    mt::TMtAlias* a = t.mutable_calling_alias()->add_alias();
    a->set_type(mt::emE164);
    a->set_alias(pchE164);
  }
  t.set_endpoint_type(emType);
  t.set_peer_product_id("nimbo-fake");
  // The id is the same for every caller built here; a test that needs two distinct calls has to
  // set its own.
  t.set_callid("incoming-1");
  return t;
}

}  // namespace mtdoubles
