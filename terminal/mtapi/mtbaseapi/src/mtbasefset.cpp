// The base function set: one per session, owner of the session's objects,
// its route to the bus and its subscription.
#include <arpa/inet.h>

#include <atomic>

#include "mtapiutil.h"
#include "mtbaseapi/mtbaseapi.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsgnames.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"

namespace {

#define MT_API_EV_LOGIN_RSP 1025
#define MT_API_EV_DISCONNECTED 1026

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
    PostCmd(mtmsgname::kSubscribeCmd, {m_ptSubsList.get()});
  }

  u32 ConnectMt(const std::string&, u16, const std::string&, const std::string&, u32, u32) override {
    if (IsDisconnected() == 0) {
      MtLogError(MT_API_LOG_TAG, "[CMtBaseFSet::ConnectMt]ERR_MTAPI_BS_ALREADY_CONNECTED\n");
      return MakeErrCode(4);
    }
    // Sessions to a terminal on another node are not built yet.
    MtLogError(MT_API_LOG_TAG, "[CMtBaseFSet::ConnectMt]ERR_MTAPI_BS_CONNECT_FAILED\n");
    return MakeErrCode(5);
  }

  u32 DisconnectMt(BOOL32 bCheck) override {
    if (bCheck == 1 && IsDisconnected() == 1) return MakeErrCode(6);
    const u32 dwNode = GetDstNode();
    if (dwNode != 0) NexDisconnectTcpNode(dwNode);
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

  u32 OnNodeLost(CMessage*) {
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
