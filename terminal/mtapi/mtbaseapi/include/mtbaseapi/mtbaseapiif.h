// Interfaces of the base module's objects, its own records and the class
// factory. Reached through the flat entry points (mtbaseapi.h); the other
// API modules use IMtBaseApi to register their module message functions.
#ifndef MTBASEAPI_MTBASEAPIIF_H
#define MTBASEAPI_MTBASEAPIIF_H

#include <string>

#include "mtbaseapi/mtapiobject.h"
#include "mtconvert/mtapirecords.h"

// ---- Records of the base module -------------------------------------------------------

// The service lists of the service-control commands: 64 entries, at most 63
// used (the identifier, path, alias, start mode 1 = process, start and end
// function names).
typedef TServiceDefInfo_Api TMtSysServiceInfo_Api;
typedef TMutiTServiceDefInfo_Api TMtSysServiceList_Api;
#define MT_API_SRV_ALIAS_CELL 64

struct TMtUpdatePwd_Api {
  char achUserName[49];
  char achOldPassword[65];
  char achNewPassword[65];
};

struct TMTUsbUpgradeFileCheck_Api {
  BOOL32 bCheckPassed;
  char achFile[129];
};

#define MT_API_LOGIN_USERNAME_LEN 49

// A module message function: 0 when the module handed the message to its
// function set of that session, 1 otherwise.
typedef u32 (*MtApiModuleMsgFunc)(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode, u32 dwSessionId);

// ---- The class factory -----------------------------------------------------------------

// Writes null to *ppOut first. For a class the base module builds: constructs
// it, calls Init(pdwMode) and returns QueryInterface of its row's interface
// (0 with one reference in *ppOut). 1 for any other class id.
u32 CreateBaseObject(const TMtApiGuid& tClsId, IMtApiIF** ppOut, const u32* pdwMode);

// ---- The base API object ---------------------------------------------------------------

// REQUIRES for CreateSession, DestroySession, SetNotifyCallback,
// RegisterModule, UnregisterModule and DispatchToModules: the API lock held.
class IMtBaseApi : public IMtApiIF {
 public:
  virtual void SetMode(u32 dwMode) = 0;
  virtual u32 GetMode() const = 0;
  // 0 with the new id in *pdwSessionId; 10,100,003 at the maximum,
  // 10,100,011 for an empty address or user in remote mode, 1 otherwise.
  virtual u32 CreateSession(u32* pdwSessionId, const std::string& strMtIp, u16 wPort,
                            const std::string& strUsrName, const std::string& strPassword,
                            u32 emMtcType) = 0;
  // 1 for an unknown session, else 0.
  virtual u32 DestroySession(u32 dwSessionId) = 0;
  virtual u32 GetMaxSessionCount() const = 0;
  virtual u16 GetSessionCount() const = 0;
  // 0 when the id is there already, 1 when appended.
  virtual u32 RegisterModule(const TMtApiGuid& tModuleId, MtApiModuleMsgFunc pfFunc) = 0;
  // 1 when removed, 0 when absent.
  virtual u32 UnregisterModule(const TMtApiGuid& tModuleId) = 0;
  virtual u32 DispatchToModules(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode, u32 dwSessionId) = 0;
};

// ---- The base function set -------------------------------------------------------------

class IMtBaseFSet : public IMtFSet {
 public:
  // A node to the terminal at strMtIp:wPort (dotted IPv4; loopback only
  // unless MT_API_REMOTE_ANY_ADDR_ENV allows others) routed to its
  // "dispatch", then the login (user name, lower-case MD5 of the password,
  // terminal type of EmMtcType). 0 sent; 1 already connected, unreachable,
  // refused address or type, or the login not sent (the node is closed).
  virtual u32 ConnectMt(const std::string& strMtIp, u16 wPort, const std::string& strUsrName,
                        const std::string& strPassword, u32 dwNoConnect, u32 emMtcType) = 0;
  // 0; 1 when bCheck is set and there is no connection.
  virtual u32 DisconnectMt(BOOL32 bCheck) = 0;
  virtual std::string GetMtIp() const = 0;
  virtual BOOL32 IsDisconnected() const = 0;
  virtual u32 SetLocalConnect(BOOL32 bConnect) = 0;
  virtual BOOL32 IsConnected() const = 0;
  virtual void RegisterMsgHandlers() = 0;
};

// ---- Objects of the base function set ----------------------------------------------------
// Commands return PostMsgToDispatch's result unless noted; they take no lock
// and may run on any thread.

class IMtEntity : public IMtApiIF {
 public:
  virtual u32 CodecDspSleepReq() = 0;
  virtual u32 CodecDspWakeupCmd() = 0;
  virtual u32 RebootSystemCmd() = 0;
  virtual u32 ResetSystemCmd() = 0;
  // 1 and nothing sent for a null record.
  virtual u32 CheckUpgradeCmd(const TMTUpgradeClientInfo_Api* ptInfo) = 0;
  virtual u32 CancelCheckUpgradeCmd() = 0;
  // MakeErrCode(12) and nothing sent for a null text.
  virtual u32 StartDownloadUpgradeFileCmd(const char* pchVersion, u32 dwValue) = 0;
  virtual u32 CancelDownloadUpgradeFileCmd() = 0;
  virtual u32 StartUpgradeCmd(s32 nValue) = 0;
  // 1 and nothing sent for a null text.
  virtual u32 UsbUpgradeFileCheckReq(const char* pchFile) = 0;
  virtual BOOL32 GetCodecSleepState() const = 0;
  virtual u16 GetSleepCountDown() const = 0;
  virtual void RegisterMsgHandlers() = 0;
};

// Null texts and lists give 1 and send nothing; a list its converter refuses
// (more than 63 entries) gives MakeErrCode(12) and sends nothing.
class IMtserviceCtrl : public IMtApiIF {
 public:
  virtual u32 GetDataShareSrvCmd() = 0;
  virtual u32 SrvAddSrvDefListCmd(const TMtSysServiceList_Api* ptList) = 0;
  virtual u32 SrvModifySrvDefListCmd(const TMtSysServiceList_Api* ptList) = 0;
  virtual u32 SrvModifySrvDefByNameCmd(const char* pchName) = 0;
  virtual u32 SrvDelSrvDefListCmd(const char* pchAlias) = 0;
  virtual u32 SrvBindCmd(const TMtSysServiceList_Api* ptList) = 0;
  // pchAliases: wCount cells of MT_API_SRV_ALIAS_CELL bytes; a cell without
  // its NUL is read to the cell's end.
  virtual u32 SrvUnBindCmd(const char* pchAliases, u16 wCount) = 0;
  virtual u32 SrvStartCmd(const char* pchAlias) = 0;
  virtual u32 SrvEndCmd(const char* pchAlias) = 0;
  virtual u32 ReInitDssCmd() = 0;
  virtual void RegisterMsgHandlers() = 0;
};

// Null texts and records give 1 and send nothing; a server list of more than
// 18 types, or with a type outside EmServerType, gives MakeErrCode(12) and
// sends nothing. No payload of these commands is ever logged.
class IMtServerLogin : public IMtApiIF {
 public:
  virtual u32 LoginCmd(TMtSvrListFromSDK_Api tList) = 0;
  virtual u32 LoginApsSvrCmd(TMtApsLoginParam_Api tParam) = 0;
  virtual u32 SetNMSCfgCmd(TMtNMAAddr_Api tAddr) = 0;
  virtual u32 AgentLogOutCmd() = 0;
  virtual u32 LogoutApsSvrCmd() = 0;
  virtual u32 RestUpdatePasswordReq(const char* pchUserName, const char* pchOldPwd,
                                    const char* pchNewPwd) = 0;
  virtual u32 LoginPlatformAPIReq(const TMTMicroBlogLogin_Api* ptLogin) = 0;
  virtual u32 RestPlatformAPILogOutCmd() = 0;
  virtual void RegisterMsgHandlers() = 0;
};

// Error ids of the base module (MtApiMakeErrCode).
#define MT_API_ERR_NOT_INITED 1
#define MT_API_ERR_SESSION_FULL 3
#define MT_API_ERR_ENCODE 9
#define MT_API_ERR_POST 10
#define MT_API_ERR_EMPTY_ADDR 11
#define MT_API_ERR_BAD_ARG 12
#define MT_API_ERR_NEXINIT 13
#define MT_API_ERR_CREATEAPP 14
// A function that takes the API lock was called on the thread holding it
// (from the observer, for instance).
#define MT_API_ERR_LOCK_HELD 15

#endif  // MTBASEAPI_MTBASEAPIIF_H
