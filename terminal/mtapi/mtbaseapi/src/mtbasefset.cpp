// The base function set: one per session, owner of the session's objects,
// its route to the bus and its subscription.
#include <arpa/inet.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "mtapiutil.h"
#include "mtbaseapi/mtbaseapi.h"
#include "mtlog/mtlog.h"
#include "mtutils/mttext.h"
#include "nex/nexnode.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"

namespace {

#define MT_API_EV_LOGIN_RSP 1025
#define MT_API_EV_DISCONNECTED 1026
// The link supervision of a terminal's node and its connect time-out (ms).
#define MT_API_NODE_HB_PERIOD 5
#define MT_API_NODE_HB_MISS 10
#define MT_API_NODE_CONNECT_MS 100
#define MT_API_LOGIN_BUF_LEN 32769

bool EnvOn(const char* pchName) {
  const char* pch = getenv(pchName);
  return pch != nullptr && strcmp(pch, "1") == 0;
}

// The address of the dotted text in network order; false when it is none.
bool ParseIpv4(const std::string& strIp, u32* pdwIp) {
  in_addr tAddr{};
  if (inet_pton(AF_INET, strIp.c_str(), &tAddr) != 1) return false;
  *pdwIp = tAddr.s_addr;
  return true;
}

bool IsLoopback(u32 dwIp) { return (ntohl(dwIp) >> 24) == 127; }

struct TMtFSetRow {
  bool bByMode;  // row 8: the data share of the session's mode
  TMtApiGuid tClsId;
  TMtApiGuid tIID;
};

// The object table in its order; row 8 is chosen by the mode.
const TMtFSetRow kRows[] = {
    {false, MtClsId(emMtCls_Entity), MtIID(emMtCls_Entity)},
    {false, MtClsId(emMtCls_User), MtIID(emMtCls_User)},
    {false, MtClsId(emMtCls_ServiceCtrl), MtIID(emMtCls_ServiceCtrl)},
    {false, MtClsId(emMtCls_ServerLogin), MtIID(emMtCls_ServerLogin)},
    {false, MtClsId(emMtCls_Common), MtIID(emMtCls_Common)},
    {false, MtClsId(emMtCls_Network), MtIID(emMtCls_Network)},
    {false, MtClsId(emMtCls_Agent), MtIID(emMtCls_Agent)},
    {true, MtClsId(emMtCls_LocDataShare), MtIID(emMtCls_LocDataShare)},
    {false, MT_CLSID_FOREIGN9, MT_IID_FOREIGN9},
    {false, MT_CLSID_DETECT, MT_IID_DETECT},
};

class CMtBaseFSet : public IMtBaseFSet {
 public:
  explicit CMtBaseFSet(const u32* pdwMode) { CreateObjects(pdwMode); }
  ~CMtBaseFSet() override { ReleaseAllObjects(); }

  u32 Init(const u32*) override {
    SetModuleTag(MT_API_LOG_TAG);
    RegisterMsgHandlers();
    m_dwConnAddr.store(0);
    return 0;
  }
  u32 Uninit() override {
    ClearMsgMap();
    return 0;
  }
  u32 QueryInterface(const TMtApiGuid& tIID, IMtApiIF** ppOut, u32) override {
    if (ppOut == nullptr) return 1;
    IMtApiIF* pcObj = FindObjectByIID(tIID);
    if (pcObj != nullptr) {
      pcObj->AddRef();
      *ppOut = pcObj;
      return 0;
    }
    return QueryOwn(MtIID(emMtCls_BaseFSet), tIID, ppOut);
  }

  void BuildSubsMsgList() override {
    m_ptSubsList->Clear();
    for (const char* pchName : g_apchMtBaseSubsNames) m_ptSubsList->add_msgid(pchName);
    PostCmd("Ev_MT_Subscribe_Cmd", {m_ptSubsList.get()});
  }

  u32 ConnectMt(const std::string& strMtIp, u16 wPort, const std::string& strUsrName,
                const std::string& strPassword, u32 dwNoConnect, u32 emMtcType) override {
    if (IsDisconnected() == 0) {
      MtLogError(MT_API_LOG_TAG, "[CMtBaseFSet::ConnectMt]ERR_MTAPI_BS_ALREADY_CONNECTED\n");
      return MakeErrCode(4);
    }
    if (!mt::EmMtcType_IsValid(static_cast<int>(emMtcType))) {
      MtLogError(MT_API_LOG_TAG, "[CMtBaseFSet::ConnectMt] terminal type %u is undefined\n", emMtcType);
      return MakeErrCode(MT_API_ERR_BAD_ARG);
    }
    if (dwNoConnect != 0) {
      SetDstNode(0);
    } else {
      const u32 dwNode = ConnectNode(strMtIp, wPort);
      if (dwNode == 0) {
        MtLogError(MT_API_LOG_TAG, "[CMtBaseFSet::ConnectMt]ERR_MTAPI_BS_CONNECT_FAILED\n");
        return MakeErrCode(5);
      }
    }
    const u32 dwRet = MtLoginReq(strUsrName, strPassword, emMtcType);
    if (dwRet != 0) {
      MtLogError(MT_API_LOG_TAG, "[CMtBaseFSet::ConnectMt]MtLoginReq failed(%d)...\n", dwRet);
      // A node nobody will own is not left open.
      DropNode();
      return dwRet;
    }
    MtLogInfo(MT_API_LOG_TAG, "[CMtBaseFSet::ConnectMt]MtLoginReq success(%d)...\n", 0);
    return 0;
  }

  u32 DisconnectMt(BOOL32 bCheck) override {
    if (bCheck == 1 && IsDisconnected() == 1) return MakeErrCode(6);
    const u32 dwNode = GetDstNode();
    if (dwNode != 0) {
      // No notice of this node's end reaches a later session of this id.
      const u16 wSession = static_cast<u16>(GetSessionId());
      NexNodeDiscCBUnReg(dwNode, 106, wSession);
      NexNodeDiscCBUnReg(dwNode, MT_API_APPID, wSession);
      NexDisconnectTcpNode(dwNode);
    }
    ClearConnection();
    return 0;
  }

  std::string GetMtIp() const override {
    in_addr tAddr{};
    tAddr.s_addr = m_dwConnAddr.load();
    char achBuf[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &tAddr, achBuf, sizeof(achBuf));
    return achBuf;
  }
  BOOL32 IsDisconnected() const override {
    return GetDstNode() == 0 && m_dwConnAddr.load() == 0 ? TRUE : FALSE;
  }
  BOOL32 IsConnected() const override { return m_bConnected.load(); }

  u32 SetLocalConnect(BOOL32 bConnect) override {
    m_bConnected.store(bConnect);
    SetDstIID(bConnect != 0 ? MT_API_DISPATCH_IID : 0);
    SetDstNode(0);
    PropagateRouteInfo();
    return 1;
  }

  void RegisterMsgHandlers() override {
    RegMsgHandler("Ev_MT_BLL_MTCLogin_Rsp", &CMtBaseFSet::OnMtcLoginRsp);
    RegNexEventHandler(NEX_DISCONNECT, &CMtBaseFSet::OnNodeLost);
  }

 private:
  void CreateObjects(const u32* pdwMode) {
    m_vecObjTable.clear();
    const bool bRemote = pdwMode != nullptr && *pdwMode != 0;
    for (const TMtFSetRow& tRow : kRows) {
      TMtObjEntry tEntry{tRow.tClsId, tRow.tIID, nullptr};
      if (tRow.bByMode && bRemote) {
        tEntry.tClsId = MtClsId(emMtCls_RmtDataShare);
        tEntry.tIID = MtIID(emMtCls_RmtDataShare);
      }
      m_vecObjTable.push_back(tEntry);
    }
    for (TMtObjEntry& tEntry : m_vecObjTable) CreateBaseObject(tEntry.tClsId, &tEntry.pcObj, pdwMode);
  }

  void PropagateRouteInfo() { SetRouteInfo(GetRouteValue(), GetSrcIID(), GetDstNode(), GetDstIID()); }

  // The answer to a remote session's login: payload 0 a 32-bit result, 0 = in.
  u32 OnMtcLoginRsp(CMtMsg* pcMsg, u32, u32) {
    const google::protobuf::Message* pcBody = pcMsg->GetBody(0);
    u32 dwResult = 0;
    if (const auto* ptU32 = MtApiBody<mt::TU32>(pcMsg, 0)) {
      dwResult = ptU32->value();
    } else if (const auto* ptS32 = MtApiBody<mt::TS32>(pcMsg, 0)) {
      dwResult = static_cast<u32>(ptS32->value());
    } else {
      if (pcBody != nullptr)
        MtLogError(MT_API_LOG_TAG, "[CMtBaseFSet::OnMtcLoginRsp] payload 0 is a %s, no result\n",
                   pcBody->GetDescriptor()->full_name().c_str());
      return 0;
    }
    m_bConnected.store(dwResult == 0 ? 1 : 0);
    const u32 dwConnected = m_bConnected.load();
    if (dwConnected != 0) {
      NexNodeDiscCBRegQ(GetDstNode(), 106, static_cast<u16>(GetSessionId()));
      NexNodeDiscCBRegQ(GetDstNode(), MT_API_APPID, static_cast<u16>(GetSessionId()));
      PropagateRouteInfo();
    }
    PostMsgToObserver(MT_API_EV_LOGIN_RSP, &dwConnected, nullptr, sizeof(dwConnected), 0);
    return 1;
  }

  // A node to the terminal, routed to its "dispatch"; 0 when the address is
  // not allowed or nothing answers there. Remote terminals are reached on
  // loopback only unless a setting allows other addresses: the login's
  // digest travels unsalted over an unencrypted node.
  u32 ConnectNode(const std::string& strMtIp, u16 wPort) {
    u32 dwIp = 0;
    if (!ParseIpv4(strMtIp, &dwIp)) {
      MtLogError(MT_API_LOG_TAG, "[CMtBaseFSet::ConnectMt] %s is no IPv4 address\n", strMtIp.c_str());
      return 0;
    }
    if (!IsLoopback(dwIp)) {
      if (!EnvOn(MT_API_REMOTE_ANY_ADDR_ENV)) {
        MtLogError(MT_API_LOG_TAG,
                   "[CMtBaseFSet::ConnectMt] %s is not on loopback; remote terminals elsewhere need %s=1\n",
                   strMtIp.c_str(), MT_API_REMOTE_ANY_ADDR_ENV);
        return 0;
      }
      MtLogWarn(MT_API_LOG_TAG,
                "[CMtBaseFSet::ConnectMt] %s is not on loopback: the login digest and every message travel "
                "unencrypted\n",
                strMtIp.c_str());
    }
    u32 dwLocal = 0;
    const u32 dwNode = NexConnectTcpNode(dwIp, wPort, MT_API_NODE_HB_PERIOD, MT_API_NODE_HB_MISS,
                                         MT_API_NODE_CONNECT_MS, &dwLocal, 0);
    SetDstNode(dwNode);
    SetDstIID(MT_API_DISPATCH_IID);
    if (dwNode != 0) m_dwConnAddr.store(dwLocal);
    PropagateRouteInfo();
    return dwNode;
  }

  // Closes the node of a session that will not be created; nobody hears of it.
  void DropNode() {
    const u32 dwNode = GetDstNode();
    if (dwNode != 0) NexDisconnectTcpNode(dwNode);
    m_dwConnAddr.store(0);
    m_bConnected.store(0);
    SetRouteInfo(0, 0, 0, 0);
  }

  // The login: the user name and the lower-case MD5 of the password, never
  // the password itself; to the terminal's "dispatch" (any instance).
  u32 MtLoginReq(const std::string& strUsrName, const std::string& strPassword, u32 emMtcType) {
    char achDigest[33] = {};
    MtMd5String(strPassword.data(), static_cast<u32>(strPassword.size()), achDigest);
    mt::TUserFullInfo tUser;
    tUser.set_user_name(strUsrName);
    tUser.set_password(achDigest);
    tUser.set_mtc_type(static_cast<mt::EmMtcType>(emMtcType));
    CMtMsg cMsg;
    cMsg.SetMsgId("Ev_MT_BLL_MTCLogin_Req");
    cMsg.AddBody(&tUser);
    return SendLoginMsg(cMsg);
  }

  u32 SendLoginMsg(CMtMsg& cMsg) {
    std::unique_ptr<u8[]> pbyBuf(new u8[MT_API_LOGIN_BUF_LEN]());
    u16 wLen = MT_API_LOGIN_BUF_LEN;
    if (!cMsg.Encode(pbyBuf.get(), wLen)) return MakeErrCode(7);
    if (NexPost(MAKEIID(106, 0), EV_MT_MSG, pbyBuf.get(), wLen, GetDstNode(), GetSrcIID(), 0,
                MT_API_POST_TIMEOUT_MS) != 0)
      return MakeErrCode(8);
    return 0;
  }

  // A notice of a node that is no longer the session's (a session of the
  // same id on a new node) changes nothing.
  u32 OnNodeLost(CMessage* pcMsg) {
    const u32 dwDstNode = GetDstNode();
    if (pcMsg != nullptr && pcMsg->content != nullptr && pcMsg->length >= sizeof(u32) && dwDstNode != 0) {
      u32 dwLost = 0;
      memcpy(&dwLost, pcMsg->content, sizeof(dwLost));
      if (dwLost != dwDstNode) {
        MtLogWarn(MT_API_LOG_TAG, "[CMtBaseFSet::OnNodeLost] node %u is not the session's node %u\n", dwLost,
                  dwDstNode);
        return 1;
      }
    }
    ClearConnection();
    return 1;
  }

  // No address, not connected, no route for any object; the observer hears
  // 1026 under the session's id (the cleared route no longer carries it).
  void ClearConnection() {
    const u32 dwSession = GetSessionId();
    m_dwConnAddr.store(0);
    m_bConnected.store(0);
    SetRouteInfo(0, 0, 0, 0);
    PostMsgToObserverFor(dwSession, MT_API_EV_DISCONNECTED, nullptr, nullptr, 0, 0);
  }

  std::atomic<u32> m_dwConnAddr{0};
  std::atomic<BOOL32> m_bConnected{0};
};

}  // namespace

IMtApiIF* MtNewBaseFSet(const u32* pdwMode) { return new CMtBaseFSet(pdwMode); }
