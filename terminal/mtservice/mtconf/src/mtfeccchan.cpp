// CMtFeccChan: the far-end camera control channels.
#include "mtchan.h"
#include "mtsrvhandlerutil.h"

u32 CMtFeccChan::StreamId(u32 emType, u32 dwIndex, bool bSend) {
  const u32 dwBase = emType <= mt::emChanRecvFecc ? 128 * (1 + emType / 2) : 128;
  return dwBase | dwIndex | (bSend ? 64 : 0);
}

u32 CMtFeccChan::OnChanConnected(CMtMsg* pcMsg, u32, u32) {
  const mt::TMtConfHandle* ptHandle = MtSrvBodyAs<mt::TMtConfHandle>(pcMsg, 0);
  const mt::TMtChanAddr* ptAddr = MtSrvBodyAs<mt::TMtChanAddr>(pcMsg, 1);
  if (ptHandle == nullptr || ptAddr == nullptr) return 1;
  // Every open repeats the announcements, also on a connected channel.
  m_emChanState = mt::emChanConnected;
  m_tChanAddr = *ptAddr;
  m_tHandle.set_chan(ptHandle->chan());
  UpdateDsInfo();
  if (IsSend()) {
    for (mt::EmFeccCMEMsgType emType : {mt::emFeccCMEClientListInfo, mt::emFeccCMEExtraCapInfo}) {
      mt::TMtFeccMsg tMsg;
      tMsg.set_is_cme_msg(1);
      tMsg.set_cme_msg_type(emType);
      PostPeer("Ev_Mtpa_FeccMsg_Cmd", {&tMsg});
    }
  }
  if (MtSrvReadKey<mt::TBOOL32>("emMt_Cfg_LoginPlatformSrv").value()) {
    mt::TString tE164;
    tE164.set_value(MtSrvReadKey<mt::TMtTerminalName>("emMt_Cfg_TerminalName").e164());
    mt::TU32 tId;
    tId.set_value(StreamId(m_emChanType, m_dwChanIndex, IsSend()));
    mt::TBOOL32 tSend;
    tSend.set_value(IsSend());
    PostPeer("Ev_Mtpa_FeccStreamId_Cmd", {&m_tHandle, &tE164, &tId, &tSend});
  }
  return 1;
}

u32 CMtFeccChan::OnChanDisConnected(CMtMsg*, u32, u32) {
  // Addresses and handle stay until the next open.
  m_emChanState = mt::emChanIdle;
  UpdateDsInfo();
  return 1;
}

void CMtFeccChan::UpdateDsInfo() {
  FillDsInfo();
  PublishDsInfo();
}
