// CMtChanMgr, the media channel manager of the call: it owns the channel
// table (up to five channels per type), routes the adapter's per-channel
// messages by the channel key of their first body, keeps the send budget of
// the call and shares it among the send channels, and runs the bandwidth
// estimation poll with the media module.
//
// Counts come from the call's count table, clamped to 0..5 per type; a key
// naming a type or index outside the table reaches no channel.
//
// Threads: the service task only (messages, timer events and the calls of
// the call object and the channels). No lock.
#ifndef MTSERVICE_MTCONF_SRC_MTCHANMGR_H
#define MTSERVICE_MTCONF_SRC_MTCHANMGR_H

#include <map>
#include <string>

#include "mtchanbitrate.h"
#include "mtservice/mtsrvmodule.h"
#include "structconf.pb.h"
#include "structmp.pb.h"

class CMtCall;
class CMtChan;

#define EV_MTCHAN_PRIMVIDOFF_TIMER 29471u
#define EV_MTCHAN_BWE_TIMER 29473u
#define MT_CHAN_PRIMVIDOFF_MS 2000u
#define MT_CHAN_BWE_MS 5000u
// Rows of the channel table (emChanTypeEnd); objects exist for types 0..9.
#define MT_CHAN_TYPE_ROWS 12u
#define MT_CHAN_TYPE_OBJS 10u

class CMtChanMgr : public CMtServiceAbstractHandler {
 public:
  static CMtChanMgr* GetInstance(CAbstractIns* pcIns, CMtCall* pcCall);
  static void DestroyInstance();

  // Registers the handlers and creates the channels. 1.
  u32 InitChannels();
  // The channel of that type and index; null outside the table or the count.
  CMtChan* GetChan(u32 emType, u32 dwIndex) const;
  // The count of a type, 0 for a type the table does not hold.
  u32 GetChanNum(u32 emType) const;
  u32 HandleMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) override;
  u32 HandleNexEvent(CMessage* pcMsg) override;
  // The call ended: the budget and status lists return to their start and
  // every connected channel disconnects.
  void Release();

  // ---- Send budget -------------------------------------------------------------------
  // The smallest of the call's up rate and the physical limits, into
  // "emMt_Rt_TotalSndBitrate".
  void SetSndTotalMaxBitrate();
  // That key; 0 when it cannot be read.
  u16 GetSndTotalMaxBitrate() const;
  void GetAudTotalBitrate(u16* pwSnd, u16* pwRcv) const;
  // Reason 1 or 3: share and apply; 2: apply; 4 and 5: one send video or
  // dual-stream video channel after its peer's flow control.
  void VidSndChanBitrateAdjust(u32 dwReason, u32 dwIndex);
  u16 SndTotalBitrate() const { return m_wSndTotolBit; }
  u16 SndAudAllocBitrate() const { return m_wSndAudAllocBit; }
  u16 SndVidAllocBitrate() const { return m_wSndVidAllocBit; }

  // ---- For the channels and the call ---------------------------------------------------
  // Stores the channel's record (without its media key) and publishes the
  // table under "emMt_Rt_ChanInfo".
  void SetChanDsInfo(u32 emType, u32 dwIndex, const mt::TOneChanDSInfo& tInfo);
  const mt::TMutiChanDsInfo& ChanDsInfo() const { return m_tChanDsInfo; }
  BOOL32 IsVidChanOff() const { return m_bUIVidOffCmd; }
  // The remote loop-back runs: a decoder that shows the terminal itself
  // shows the remote picture.
  BOOL32 IsRemoteLoop() const { return m_bRemoteLoop; }
  void SetRemoteLoop(BOOL32 bOn) { m_bRemoteLoop = bOn; }
  const mt::TMtAssSndVidStatus& AssSndVidStatus() const { return m_tAssSndVidStatus; }
  const mt::TMtAssRcvVidStatus& AssRcvVidStatus() const { return m_tAssRcvVidStatus; }
  const mt::TMtId& DualStreamSender() const { return m_tDualStreamSender; }
  // A video channel connected or disconnected: in a multipoint conference
  // of vendor 2 the peer learns the send streams' aliases.
  void NotifyMcLocAlias();
  // A video channel disconnected: with both main video channels idle (and
  // the user not having turned the video off) the primary-video-off timer runs.
  void NotifyUIPrimVidChanOff();
  // A dual-stream channel's state: the list of its side holds it alone and
  // the API is told.
  void SetAssStatus(BOOL32 bSend, const mt::TAssVidStatus& tStatus);
  // Dual stream from the own source: refused only to a non-speaker of a
  // vendor-2 conference whose dual mode is speaker-only.
  BOOL32 IsDualStreamAllowed() const;
  void Dump();
  std::string Show() const;

 private:
  CMtChanMgr(CAbstractIns* pcIns, CMtCall* pcCall);
  ~CMtChanMgr() override;
  void RegisterMsgHandlers();
  void Reset();
  // Forwards to the channel when it exists; its result, else 1.
  u32 Forward(u32 emType, u32 dwIndex, CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  TMtSndVidSlots Slots() const;
  u32 ConnectedNum(u32 emType) const;
  void ApplyToKind(u32 emType);
  void AdjustOne(u32 emType, u32 dwIndex);

  void NotifyAssStreamStatus(BOOL32 bSend);

  // ---- Handlers (1 unless a row says otherwise) -------------------------------------------
  u32 OnGetDualStreamSender_Req(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnAssSndStreamStatus_Req(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnAssRcvStreamStatus_Req(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnRemoteLoop_Cmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnDualStreamSender_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnMcuAdjustRes_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnMcuAdjustFps_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnMcReqTerSendAss_Cmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 ConfSetChanAddr_Cmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnMainVideoOff_Cmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 SendFeccCmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnCodecFastUpdate(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnRePortPCEncStatisCmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnPcAssStream(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnVideoAssStream(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnChanActive_Cmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnFeccMsg_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnPrimoVideoOffInd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnSendAssState_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnRecvAssState_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnCodecBweStatus_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnGetBweStatus_Timer(CMessage* pcMsg);
  u32 OnPrimoVideoOffTimerInd(CMessage* pcMsg);
  u32 OnIgnoredTimer(CMessage* pcMsg);

  CMtCall* m_pcCall;
  CMtChan* m_apcChan[MT_CHAN_TYPE_ROWS][MT_CHAN_MAX_PER_TYPE] = {};
  std::map<u32, u32> m_mapChanNum;
  mt::TMtAssSndVidStatus m_tAssSndVidStatus;
  mt::TMtAssRcvVidStatus m_tAssRcvVidStatus;
  BOOL32 m_bRemoteLoop = 0;
  mt::TMtId m_tDualStreamSender;
  u16 m_wLocalPhyBand = MT_CHAN_MAX_BITRATE;
  u16 m_wPeerPhyBand = MT_CHAN_MAX_BITRATE;
  u16 m_wSndTotolBit = 0;
  u16 m_wSndAudAllocBit = 0;
  u16 m_wSndVidAllocBit = 0;
  TRationRule m_tAssVidPriRule;
  TRationRule m_tMainVidPriRule;
  mt::TMutiChanDsInfo m_tChanDsInfo;
  BOOL32 m_bUIVidOffCmd = 0;
};

#endif  // MTSERVICE_MTCONF_SRC_MTCHANMGR_H
