// The user object: the terminal's own accounts (sign-in and sign-out of a
// client, add, modify, delete and list) and the copy of the account list
// the terminal reports. No account kept or reported carries a password.
#include <cstring>
#include <map>
#include <memory>

#include "mtapipb.h"
#include "mtapiutil.h"
#include "mtbaseapi/mtbaseobjs.h"
#include "mtconvert/mtconverttool.h"
#include "mtlog/mtlog.h"

namespace {

#define MT_API_USERS_MAX 32

enum EmListOp { emListAdd = 1, emListDelete = 2, emListModify = 3, emListReplace = 4 };

class CMtUser : public IMtUser {
 public:
  u32 Init(const u32*) override {
    SetErrSubModule(1);
    SetModuleTag(MT_API_LOG_TAG);
    RegisterMsgHandlers();
    CAutoLock cLock(&m_cObjLock);
    m_mapUsers.clear();
    return 0;
  }
  u32 Uninit() override {
    ClearMsgMap();
    return 0;
  }
  u32 QueryInterface(const TMtApiGuid& tIID, IMtApiIF** ppOut, u32) override {
    return QueryOwn(MtIID(emMtCls_User), tIID, ppOut);
  }

  u32 MTCLoginReq(const char* pchUser, const char* pchPassword, u32 emMtcType) override {
    if (pchUser == nullptr || pchPassword == nullptr) return 1;
    if (!mt::EmMtcType_IsValid(static_cast<int>(emMtcType))) return MakeErrCode(MT_API_ERR_BAD_ARG);
    mt::TUserFullInfo tMsg;
    tMsg.set_user_name(pchUser);
    tMsg.set_password(pchPassword);
    tMsg.set_mtc_type(static_cast<mt::EmMtcType>(emMtcType));
    return PostCmd("Ev_MT_BLL_MTCLogin_Req", {&tMsg});
  }
  u32 MTCLogOutCmd(u32 dwValue) override {
    mt::TU32 tMsg;
    tMsg.set_value(dwValue);
    return PostCmd("Ev_MT_BLL_MTCLogOut_Cmd", {&tMsg});
  }
  u32 AddUserReq(const TMultiUserFullInfo_Api* ptUsers) override {
    if (ptUsers == nullptr) return 1;
    const u32 dwNum = ptUsers->wMultiUserInfoNum < MT_API_USERS_MAX ? ptUsers->wMultiUserInfoNum : MT_API_USERS_MAX;
    for (u32 i = 0; i < dwNum; i++)
      MtLogInfo(MT_API_LOG_TAG, "[CMtUser::AddUserReq] dwIdx=%d, achUserName=%s", ptUsers->atMultiUserInfo[i].dwGuid,
                ptUsers->atMultiUserInfo[i].achUserName);
    return PostUsers("Ev_MT_BLL_MTCAddUser_Req", ptUsers);
  }
  u32 ModifyUserReq(const TMultiUserFullInfo_Api* ptUsers) override {
    if (ptUsers == nullptr) return 1;
    return PostUsers("Ev_MT_BLL_MTCMUser_Req", ptUsers);
  }
  u32 DeleteUserReq(const u32* pdwIds, u32 dwCount) override {
    if (pdwIds == nullptr && dwCount != 0) return 1;
    mt::TMultiU32 tMsg;
    for (u32 i = 0; i < dwCount; i++) {
      MtLogInfo(MT_API_LOG_TAG, "[CMtUser::DeleteUserReq] Id=%d", pdwIds[i]);
      tMsg.add_values(pdwIds[i]);
    }
    return PostCmd("Ev_MT_BLL_MTCDUser_Req", {&tMsg});
  }
  u32 SearchUserReq() override { return PostCmd("Ev_MT_BLL_MTCSUser_Req"); }

  u32 GetUserCount() override {
    CAutoLock cLock(&m_cObjLock);
    return static_cast<u32>(m_mapUsers.size());
  }
  u32 GetUserByIndex(u32 dwIndex, TUserFullInfo_Api* ptOut) override {
    if (ptOut == nullptr) return 1;
    CAutoLock cLock(&m_cObjLock);
    if (dwIndex >= m_mapUsers.size()) return 1;
    auto it = m_mapUsers.begin();
    std::advance(it, dwIndex);
    *ptOut = it->second;
    return 0;
  }
  u32 GetUserById(u32 dwId, TUserFullInfo_Api* ptOut) override {
    if (ptOut == nullptr) return 1;
    CAutoLock cLock(&m_cObjLock);
    auto it = m_mapUsers.find(dwId);
    if (it == m_mapUsers.end()) return 1;
    *ptOut = it->second;
    return 0;
  }

  void RegisterMsgHandlers() override {
    RegMsgHandler("Ev_MT_BLL_MTCAddUser_Rsp", &CMtUser::OnAddUserMsg_Rsp);
    RegMsgHandler("Ev_MT_BLL_MTCAddUser_Ntf", &CMtUser::OnAddUserMsg_Ntf);
    RegMsgHandler("Ev_MT_BLL_MTCMUser_Rsp", &CMtUser::OnModUserMsg_Rsp);
    RegMsgHandler("Ev_MT_BLL_MTCMUser_Ntf", &CMtUser::OnModUserMsg_Ntf);
    RegMsgHandler("Ev_MT_BLL_MTCDUser_Rsp", &CMtUser::OnDelUserMsg_Rsp);
    RegMsgHandler("Ev_MT_BLL_MTCDUser_Ntf", &CMtUser::OnDelUserMsg_Ntf);
    RegMsgHandler("Ev_MT_BLL_MTCSUser_Rsp", &CMtUser::OnSearchUserMsg_Rsp);
    RegMsgHandler("Ev_MT_BLL_MTCLogOut_Ntf", &CMtUser::OnLogOutMsg_Ntf);
  }

 private:
  u32 PostUsers(const char* pchMsgId, const TMultiUserFullInfo_Api* ptUsers) {
    // At most 32 accounts travel whatever the count says.
    std::unique_ptr<TMultiUserFullInfo_Api> ptCopy(new TMultiUserFullInfo_Api(*ptUsers));
    if (ptCopy->wMultiUserInfoNum > MT_API_USERS_MAX) ptCopy->wMultiUserInfoNum = MT_API_USERS_MAX;
    mt::TMultiUserFullInfo tMsg;
    if (!CConvertTool::Struct2Proto(ptCopy.get(), &tMsg)) return MakeErrCode(MT_API_ERR_BAD_ARG);
    return PostCmd(pchMsgId, {&tMsg});
  }

  // The number of entries whose result is not 0.
  u32 OnResult(CMtMsg* pcMsg, u32 dwEvent, const char* pchLine) {
    const auto* ptRes = MtApiBody<mt::TMultiUserReqResult>(pcMsg, 0);
    if (ptRes == nullptr) return 0;
    u32 dwFailed = 0;
    for (int i = 0; i < ptRes->multi_user_req_result_size(); i++)
      if (ptRes->multi_user_req_result(i).user_req_result() != 0) dwFailed++;
    PostMsgToObserver(dwEvent, &dwFailed, nullptr, sizeof(dwFailed), 0);
    MtLogInfo(MT_API_LOG_TAG, "%s", pchLine);
    return 1;
  }
  u32 OnList(CMtMsg* pcMsg, EmListOp emOp, u32 dwEvent, const char* pchLine) {
    const auto* ptUsers = MtApiBody<mt::TMultiUserFullInfo>(pcMsg, 0);
    if (ptUsers == nullptr) return 0;
    Apply(*ptUsers, emOp);
    const u32 dwNum = static_cast<u32>(ptUsers->multi_user_info_size());
    PostMsgToObserver(dwEvent, &dwNum, nullptr, sizeof(dwNum), 0);
    if (pchLine != nullptr) MtLogInfo(MT_API_LOG_TAG, "%s", pchLine);
    return 1;
  }
  void Apply(const mt::TMultiUserFullInfo& tUsers, EmListOp emOp) {
    CAutoLock cLock(&m_cObjLock);
    if (emOp == emListReplace) m_mapUsers.clear();
    for (int i = 0; i < tUsers.multi_user_info_size(); i++) {
      TUserFullInfo_Api tRec;
      memset(&tRec, 0, sizeof(tRec));
      if (!CConvertTool::Proto2Struct(&tUsers.multi_user_info(i), &tRec)) continue;
      memset(tRec.achPassword, 0, sizeof(tRec.achPassword));
      const u32 dwKey = tRec.dwGuid;
      if (emOp == emListAdd || emOp == emListReplace) {
        m_mapUsers.emplace(dwKey, tRec);
      } else if (emOp == emListDelete) {
        m_mapUsers.erase(dwKey);
      } else {
        auto it = m_mapUsers.find(dwKey);
        if (it != m_mapUsers.end()) it->second = tRec;
      }
    }
  }

  u32 OnAddUserMsg_Rsp(CMtMsg* pcMsg, u32, u32) { return OnResult(pcMsg, 1027, "[CMtUser::OnAddUserMsg_Rsp]"); }
  u32 OnAddUserMsg_Ntf(CMtMsg* pcMsg, u32, u32) {
    return OnList(pcMsg, emListAdd, 1028, "[CMtUser::OnAddUserMsg_Ntf]");
  }
  u32 OnModUserMsg_Rsp(CMtMsg* pcMsg, u32, u32) { return OnResult(pcMsg, 1029, "[CMtUser::OnModUserMsg_Rsp]"); }
  u32 OnModUserMsg_Ntf(CMtMsg* pcMsg, u32, u32) {
    return OnList(pcMsg, emListModify, 1030, "[CMtUser::OnModUserMsg_Ntf]");
  }
  u32 OnDelUserMsg_Rsp(CMtMsg* pcMsg, u32, u32) { return OnResult(pcMsg, 1031, "[CMtUser::OnDelUserMsg_Rsp]"); }
  u32 OnDelUserMsg_Ntf(CMtMsg* pcMsg, u32, u32) {
    return OnList(pcMsg, emListDelete, 1032, "[CMtUser::OnDelUserMsg_Ntf]");
  }
  u32 OnSearchUserMsg_Rsp(CMtMsg* pcMsg, u32, u32) { return OnList(pcMsg, emListReplace, 1033, nullptr); }
  u32 OnLogOutMsg_Ntf(CMtMsg* pcMsg, u32, u32) {
    const auto* ptUser = MtApiBody<mt::TUserFullInfo>(pcMsg, 0);
    if (ptUser == nullptr) return 0;
    TUserFullInfo_Api tRec;
    memset(&tRec, 0, sizeof(tRec));
    CConvertTool::Proto2Struct(ptUser, &tRec);
    memset(tRec.achPassword, 0, sizeof(tRec.achPassword));
    PostMsgToObserver(1034, &tRec, nullptr, sizeof(tRec), 0);
    return 1;
  }

  std::map<u32, TUserFullInfo_Api> m_mapUsers;
};

}  // namespace

IMtApiIF* MtNewUser(const u32*) { return new CMtUser(); }
