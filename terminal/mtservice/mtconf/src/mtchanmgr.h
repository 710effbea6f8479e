// CMtChanMgr, the media channel manager of the call: for now the frame the
// call hands what it does not register, with the video-off setting and the
// send budget the call asks it to recompute. It has no handler and no
// channel yet, so it declines every message and event.
//
// Threads: the service task only.
#ifndef MTSERVICE_MTCONF_SRC_MTCHANMGR_H
#define MTSERVICE_MTCONF_SRC_MTCHANMGR_H

#include <string>

#include "mtservice/mtsrvmodule.h"

class CMtCall;

class CMtChanMgr : public CMtServiceAbstractHandler {
 public:
  static CMtChanMgr* GetInstance(CAbstractIns* pcIns, CMtCall* pcCall);
  static void DestroyInstance();

  // Registers the handlers and creates the channels. 1.
  u32 InitChannels();
  // Releases every channel of the call.
  void Release();
  // Recomputes the send budget from the call's rates.
  void SetSndTotalMaxBitrate();
  BOOL32 IsVidChanOff() const { return m_bVidChanOff; }
  u16 SndTotalMaxBitrate() const { return m_wSndTotalMaxBitrate; }
  // The remote loop-back runs: a decoder that shows the terminal itself
  // shows the remote picture.
  BOOL32 IsRemoteLoop() const { return m_bRemoteLoop; }
  void SetRemoteLoop(BOOL32 bOn) { m_bRemoteLoop = bOn; }
  u32 HandleNexEvent(CMessage* pcMsg) override;
  std::string Show() const;

 private:
  CMtChanMgr(CAbstractIns* pcIns, CMtCall* pcCall);
  ~CMtChanMgr() override;

  CMtCall* m_pcCall;
  BOOL32 m_bVidChanOff = 0;
  BOOL32 m_bRemoteLoop = 0;
  u16 m_wSndTotalMaxBitrate = 8192;
};

#endif  // MTSERVICE_MTCONF_SRC_MTCHANMGR_H
