// The media channels of a call. CMtChan keeps what every logical channel
// has (its key, addresses, bitrates, state and data-share record) and turns
// the adapter's channel events into codec commands; the concrete classes
// add the media's own parameters. The channel manager creates, routes to
// and releases them; a channel reaches the manager and the call through its
// owner pointer.
//
// Every codec command starts with the codec key (component, index); media
// keys go to the codec only, never into a log line, a dump or the data share.
//
// Threads: the service task only; no lock.
#ifndef MTSERVICE_MTCONF_SRC_MTCHAN_H
#define MTSERVICE_MTCONF_SRC_MTCHAN_H

#include <algorithm>
#include <initializer_list>
#include <set>
#include <string>

#include "mtservice/mtsrvmodule.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "structmp.pb.h"

class CMtCall;
class CMtChanMgr;

// 127.0.0.1 as a TNetAddr holds it (first octet in the lowest byte).
#define MT_CHAN_LOOPBACK_IP 0x0100007Fu

class CMtChan : public CMtServiceAbstractHandler {
 public:
  explicit CMtChan(CAbstractIns* pcIns);
  ~CMtChan() override;

  // Registers the handlers, takes the identity and subscribes the names.
  virtual void InitChan(u32 emType, u32 dwIndex, CMtCall* pcCall);
  virtual u32 GetVidLabel() const { return 0; }
  virtual void Dump();
  virtual void GetVidFormat(u32* pdwFormat) const {}
  virtual void GetAudFormat(u32* pdwFormat) const {}
  virtual std::string GetPcSession() const { return std::string(); }
  virtual void SetVidRation(u32 dwRation) {}
  virtual u32 GetVidRation() const { return 0; }
  // chan_max_bitrate of the negotiated video parameters; 0 for audio.
  virtual u16 GetChanMaxBitrate() const { return 0; }

  // A connected channel disconnects; an idle one is left alone.
  void Release();
  void SetChanState(u32 emState);
  void SetBitrate(u16 wBitrate);
  // False when SRTP is on without a crypto entry: nothing was sent and the
  // codec must not start.
  bool SendSrtpParam(const mt::TSrtpParamSetting& tSetting);
  void PostChanAddrToMtmp();
  const mt::TMtConfHandle& GetConfHandler() const { return m_tHandle; }

  u32 GetChanState() const { return m_emChanState; }
  bool IsConnected() const { return m_emChanState == mt::emChanConnected; }
  u32 GetChanType() const { return m_emChanType; }
  u32 GetChanIndex() const { return m_dwChanIndex; }
  u32 GetDirType() const { return m_emDirType; }
  u32 GetMediaType() const { return m_emMediaType; }
  bool IsSend() const { return m_emDirType == mt::emChannelSend; }
  u16 GetCurBitrate() const { return m_wCurBitrate; }
  u16 GetPeerBitrate() const { return m_wPeerBitrate; }
  u16 GetMedianetBitrate() const { return m_wMedianetBitRate; }
  void SetMedianetBitrate(u16 wBitrate) { m_wMedianetBitRate = wBitrate; }
  BOOL32 IsActive() const { return bActive; }
  const mt::TMtChanAddr& GetChanAddr() const { return m_tChanAddr; }

 protected:
  typedef u32 (CMtChan::*TChanFunc)(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  virtual void RegisterMsgHandlers();
  // Registers the handler and remembers the name for the subscription.
  template <class T>
  void RegChanMsg(const char* pchName, u32 (T::*pfFunc)(CMtMsg*, u32, u32)) {
    RegMsgHandler(pchName, pfFunc);
    m_setNames.insert(pchName);
  }
  virtual u32 OnChanConnected(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) { return 1; }
  virtual u32 OnChanDisConnected(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnPeerFlowControl(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  virtual u32 OnChanRecvState(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnRemoteLoop_Cmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnRemoteLoop_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 ConfSetChanAddr_Cmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  virtual u32 OnSetNatTraversal(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  virtual void Reset();
  void FillDsInfo();
  virtual void UpdateDsInfo() {}
  // Copies m_tDsInfo into the manager's table and publishes it.
  void PublishDsInfo();

  // Posting: with the codec key first, keeping the path; keeping the path;
  // to the call peer.
  void PostCodec(const char* pchName, std::initializer_list<const google::protobuf::Message*> lstBodies);
  static void PostKeep(const char* pchName, std::initializer_list<const google::protobuf::Message*> lstBodies,
                       const std::string& strSession = std::string());
  static void PostPeer(const char* pchName, std::initializer_list<const google::protobuf::Message*> lstBodies);
  CMtChanMgr* Mgr() const;
  const char* TypeName() const;
  const char* StateName() const;
  const char* DirName() const;
  bool IsSrtpOn(const mt::TSrtpParamSetting& tSetting) const { return tSetting.is_srtp_enable(); }

  CMtCall* m_pcCall = nullptr;
  u32 m_emChanState = mt::emChanIdle;
  mt::TMtConfHandle m_tHandle;
  u32 m_emDirType = 0;
  u32 m_emMediaType = 0;
  u32 m_emChanType = mt::emChanTypeEnd;
  u32 m_dwChanIndex = 0;
  BOOL32 bActive = 0;
  u32 m_emCodecType = 0;
  u32 m_dwCodecIdx = 0;
  mt::TS32 m_tCodecType;
  mt::TS32 m_tCodecIdx;
  BOOL32 m_bNatTraversal = 0;
  mt::TMtChanAddr m_tChanAddr;
  u16 m_wCurBitrate = 8192;
  u16 m_wPeerBitrate = 8192;
  u16 m_wMedianetBitRate = 8192;
  mt::TOneChanDSInfo m_tDsInfo;

 private:
  std::set<std::string> m_setNames;
};

// The main audio channels, and through CMtAssAudChan the dual-stream ones.
class CMtAudChan : public CMtChan {
 public:
  explicit CMtAudChan(CAbstractIns* pcIns) : CMtChan(pcIns) {}
  void Dump() override;
  void GetAudFormat(u32* pdwFormat) const override { *pdwFormat = m_tAudChanParam.audio_format(); }

 protected:
  u32 OnChanConnected(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) override;
  u32 OnChanDisConnected(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) override;
  u32 OnSetNatTraversal(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) override;
  void Reset() override;
  void UpdateDsInfo() override;

 private:
  mt::TAudEncDecParam m_tAudEncDecParam;
  mt::TAudChanParam m_tAudChanParam;
  mt::TRpAudChanParam m_tRpAudChanParam;
};

class CMtAssAudChan : public CMtAudChan {
 public:
  explicit CMtAssAudChan(CAbstractIns* pcIns) : CMtAudChan(pcIns) {}
};

// The main video channels and the base of the dual-stream video channel.
class CMtVidChan : public CMtChan {
 public:
  explicit CMtVidChan(CAbstractIns* pcIns) : CMtChan(pcIns) {}
  u32 GetVidLabel() const override { return m_emVidLab; }
  void Dump() override;
  void GetVidFormat(u32* pdwFormat) const override { *pdwFormat = m_tVidChanParam.video_format(); }
  void SetVidRation(u32 dwRation) override { m_dwVidRation = dwRation; }
  u32 GetVidRation() const override { return m_dwVidRation; }
  u16 GetChanMaxBitrate() const override {
    return static_cast<u16>(std::min<u32>(m_tVidChanParam.chan_max_bitrate(), 0xFFFF));
  }

  // The encoder's frame rate: H.264 and H.265 carry a rate, the others a
  // minimum picture interval; at 720p and 1080p the configured cap applies
  // where one is set (0 is no cap).
  static u32 EncFrameRate(u32 emFormat, u32 dwFrameRate, u32 emRes, const mt::TMTVideoEncoderParamCfg& tCfg);
  // The configuration entry of a codec index: the last match, else the
  // first entry, else an empty one.
  static mt::TMTVideoEncoderParamCfg PickEncCfg(const mt::TMTAllVideoEncoderParamCfg& tAll, u32 dwIndex);

 protected:
  void RegisterMsgHandlers() override;
  u32 OnChanConnected(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) override;
  u32 OnChanDisConnected(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) override;
  u32 OnSetNatTraversal(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) override;
  virtual u32 OnPeerIFrameRequest(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnCodecFastUpdate(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  void Reset() override;
  void UpdateDsInfo() override;
  // False when the codec was not started (SRTP on without a suite).
  bool StartSendRecvVideo();
  void StopSendRecvVideo();

  mt::TRpVidChanParam m_tRpVidChanParam;
  mt::TVidEncParam m_tVidEncParam;
  mt::TVidChanParam m_tVidChanParam;
  u32 m_emVidLab = 0;
  u32 m_dwVidRation = 0;
};

// The dual-stream video channels. The send side's source is the local
// encoder (label 21) or a PC client (label 20) that encodes itself and whose
// stream the media switch forwards; the PC client is addressed by the
// session of the request that opened the stream, which holds it until the
// stream closes.
class CMtAssVidChan : public CMtVidChan {
 public:
  explicit CMtAssVidChan(CAbstractIns* pcIns) : CMtVidChan(pcIns) {}
  void Dump() override;
  std::string GetPcSession() const override { return m_strPcSession; }
  // False when another session holds the PC stream.
  bool MayTakePcStream(const std::string& strSession) const;
  virtual void SetAssVidState();

 protected:
  void RegisterMsgHandlers() override;
  u32 OnChanConnected(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) override;
  u32 OnChanDisConnected(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) override;
  u32 OnChanRecvState(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) override;
  u32 OnPeerIFrameRequest(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) override;
  void Reset() override;
  void UpdateDsInfo() override;
  u32 OnPcAssStream(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnVideoAssStream(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnRePortPCEncStatisCmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnChanActive_Cmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  void StartSwitchData();
  void StopSwitchData();
  void SendPcAssChanParam();
  void NotifyToMtmpAssVidState(u32 emState);

 private:
  mt::TNetAddr m_tPcRtcpAddr;
  std::string m_strPcSession;
};

// A far-end camera control channel: no codec; on open it announces the
// terminal's control capabilities and, when signed in to the platform,
// registers its stream identifier.
class CMtFeccChan : public CMtChan {
 public:
  explicit CMtFeccChan(CAbstractIns* pcIns) : CMtChan(pcIns) {}
  // 128 x (1 + type / 2) | index | 64 for a send channel.
  static u32 StreamId(u32 emType, u32 dwIndex, bool bSend);

 protected:
  u32 OnChanConnected(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) override;
  u32 OnChanDisConnected(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) override;
  void UpdateDsInfo() override;
};

// The text form of a message with every key field emptied, for logs and dumps.
std::string MtChanSafeText(const google::protobuf::Message& tMsg);

#endif  // MTSERVICE_MTCONF_SRC_MTCHAN_H
