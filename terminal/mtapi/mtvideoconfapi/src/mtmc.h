// CMtMC, the multipoint-control object of a session: six commands to the
// terminal's own multipoint-control unit ("mtmc") and the polling state.
// No cache.
#ifndef MTVIDEOCONFAPI_SRC_MTMC_H
#define MTVIDEOCONFAPI_SRC_MTMC_H

#include "mtvcdevobj.h"
#include "mtvideoconfapi/mtvideoconfapi.h"

#define MT_MC_USER_DATA "mtmc*0*0"

namespace mt {
class TMultiMtCallParam;
}

class CMtMC : public IMtMc {
 public:
  CMtMC();
  ~CMtMC() override;
  u32 Init(const u32* pdwMode) override;
  u32 Uninit() override;
  u32 QueryInterface(const TMtApiGuid& tIID, IMtApiIF** ppOut, u32 dwSessionId) override;

  u32 McAdHocCmd(const char* pchCalledInfo) override;
  u32 McInviteTerCmd(const char* pchCalledInfo) override;
  u32 McDropConfTerCmd(const TMtId_Api* ptMt) override;
  u32 McEndConfCmd() override;
  u32 McCreateConfCmd(const char (*pachParties)[MT_MC_PARTY_LEN], u8 byCount) override;
  u32 McMcPollBroadCastCmd(BOOL32 bPoll, u32 dwMsTime) override;

  void RegisterMsgHandlers();
  u32 OnMcPollBroadCast_Ntf(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);

  // Appends one called party (an address, a dial number or a name).
  static void AddParty(mt::TMultiMtCallParam* ptList, const char* pchText);

 private:
  u32 Post(const char* pchName, std::initializer_list<google::protobuf::Message*> lstBodies, bool bUserData);
  u32 PostOne(const char* pchMethod, const char* pchName, const char* pchCalledInfo, bool bUserData);
};

#endif  // MTVIDEOCONFAPI_SRC_MTMC_H
