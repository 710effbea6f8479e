// Message names that more than one library sends or subscribes. A name used
// in one library only stays a literal there; one used across libraries comes
// from here, so that a typo fails to compile instead of never matching.
#ifndef MTMSG_MTMSGNAMES_H
#define MTMSG_MTMSGNAMES_H

namespace mtmsgname {

// Subscriptions at "dispatch".
constexpr const char kSubscribeCmd[] = "Ev_MT_Subscribe_Cmd";

// What every service reports to system control.
constexpr const char kSrvStartResultNtf[] = "Ev_MT_SrvStartResult_Ntf";
constexpr const char kSrvKeepAliveNtf[] = "Ev_MT_SrvKeepAlive_Ntf";
constexpr const char kSrvEndResultNtf[] = "Ev_MT_SrvEndtResult_Ntf";

// System control's table of services and definitions.
constexpr const char kSrvBindCmd[] = "Ev_MT_SrvBind_Cmd";
constexpr const char kSrvUnBindCmd[] = "Ev_MT_SrvUnBind_Cmd";
constexpr const char kSrvStartCmd[] = "Ev_MT_SrvStart_Cmd";
constexpr const char kSrvEndCmd[] = "Ev_MT_SrvEnd_Cmd";
constexpr const char kSrvAddSrvDefListCmd[] = "Ev_MT_SrvAddSrvDefListCmd";
constexpr const char kSrvModifySrvDefListCmd[] = "Ev_MT_SrvModifySrvDefListCmd";
constexpr const char kSrvDelSrvDefListCmd[] = "Ev_MT_SrvDelSrvDefListCmd";
constexpr const char kGetDataShareSrvCmd[] = "Ev_MT_GetDataShareSrvCmd";
constexpr const char kReInitDssNtf[] = "Ev_MT_BLL_ReInitDss_Ntf";

constexpr const char kReInitDssCmd[] = "Ev_MT_BLL_ReInitDss_Cmd";

// Configuration changes relayed between the store and the services.
constexpr const char kSetSvrLoginTacticsCfgNtf[] = "Ev_MT_SetSvrLoginTacticsCfg_Ntf";

// Server states: the services' table, and the older name "rest" posts.
constexpr const char kSvrStateNtf[] = "Ev_MT_Svr_State_Ntf";
constexpr const char kServerStateNtf[] = "Ev_MT_ServerState_Ntf";

// The platform login, asked by the sign-in module and done by "rest".
constexpr const char kRestPlatformApiLoginReq[] = "Ev_MT_RestPlatformAPILogin_Req";
constexpr const char kRestPlatformApiLoginRsp[] = "Ev_MT_RestPlatformAPILogin_Rsp";
constexpr const char kRestPlatformApiLogOutCmd[] = "Ev_MT_RestPlatformAPILogOut_Cmd";

// The signalling registration client and those who drive it.
constexpr const char kIsvLoginCmd[] = "Ev_MtIsv_Login_Cmd";
constexpr const char kIsvSetKeepAliveTimerCmd[] = "Ev_MtIsv_SetKeepAliveTimer_Cmd";
constexpr const char kIsvTokenNtf[] = "Ev_MtIsv_Token_Ntf";
constexpr const char kIsvUserAnomalyNtf[] = "Ev_MtIsv_UserAnomaly_Ntf";
constexpr const char kConfQenUserAnomalyNtf[] = "Ev_MT_BLL_Conf_QenUserAnomaly_Ntf";

}  // namespace mtmsgname

#endif  // MTMSG_MTMSGNAMES_H
