/*
 * Signs the user in to a chain of servers and out again, as a state machine on the main queue. A
 * sign-in resolves the access point's address, signs in there, gets a platform token, signs in to
 * the platform, then asks for the account information and registers with the signalling service
 * side by side; it succeeds once both have answered. Bridge notifications are copied on their own
 * queue and handed over, and loginState_, accountStep_ and the waiting flags decide whether a
 * result still counts. One timer bounds the chain, and results leave through blocks that may be
 * unset.
 */
#include "shellmodel/loginmodel.h"

#include <arpa/inet.h>

#include <cstring>

#include "bridge/mtconfigctrl.h"
#include "bridge/mtcontactctrl.h"
#include "bridge/mtentityctrl.h"
#include "bridge/mtloginctrl.h"
#include "bridge/mtmeetingctrl.h"
#include "foundation/queue.h"
#include "lastuser.h"
#include "shellmodel/appsettings.h"
#include "shellmodel/configfilecontroller.h"
#include "shellmodel/logindata.h"
#include "shellmodel/netstate.h"
#include "shellmodel/shelllog.h"
#include "shellmodel/utf8text.h"
#include "shellutil/mainhop.h"

using shellutil::RunOnMain;

namespace {

constexpr u32 kSession = 1;
// These two codes come with the success flag set but do not move the sign-in on: apsLoginResult
// logs them and leaves the state and the timer as they are.
constexpr u32 kApsChangeGk = 23004;
constexpr u32 kApsChangeApsFail = 23003;
// Success is 1000, not 0, so a zeroed error record counts as a failure.
constexpr u32 kRestSuccess = 1000;
// Both reasons come in the same notification as the registration failures. csvLoginResult takes
// any value other than 90 and 100 as a failure and passes it on as the failure code.
constexpr int32_t kRegSignedOut = 90;
constexpr int32_t kRegSignedIn = 100;

// The record under key, copied; nothing (and a log line) when the
// notification lacks it or carries another size.
template <class T>
std::optional<T> Record(const foundation::Notification& n, const char* key) {
  const foundation::Value* v = n.value(key);
  std::optional<T> out = v != nullptr ? v->as<T>() : std::nullopt;
  if (!out) ShellLog("LoginModel: notification %s without a usable %s; ignored", n.name.c_str(), key);
  return out;
}

// The counterpart of Record for notifications that carry a bare number. Callers test the optional
// and not the value, so 0 stays a usable reason.
std::optional<int32_t> Int32(const foundation::Notification& n, const char* key) {
  const foundation::Value* v = n.value(key);
  std::optional<int32_t> out = v != nullptr ? v->int32Value() : std::nullopt;
  if (!out) ShellLog("LoginModel: notification %s without a usable %s; ignored", n.name.c_str(), key);
  return out;
}

// A step of the sign-in that gets null here just stops: the state stays logging-in and the login
// timer ends the attempt.
CMtEntityCtrl* Entity() {
  CMtEntityCtrl* e = MtEntityPtr();
  if (e == nullptr) ShellLog("LoginModel: the bridge is not there; request not sent");
  return e;
}

std::string Dotted(u32 ip) {
  char text[INET_ADDRSTRLEN] = {};
  in_addr a{};
  a.s_addr = ip;
  inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

}  // namespace

// Turns a failure code into the text for the user. The three credential codes share one text,
// which does not tell whether the name or the password was wrong.
std::optional<std::string> LoginFailText(uint64_t code) {
  switch (code) {
    case 22001:
    case 22002:
    case 22007: return std::string("用户名或密码错误！");
    // Nothing, unlike the default: the caller can tell a code without a text from an unknown one,
    // which gets the general text.
    case 159: return std::nullopt;
    case 161: return std::string("其他设备正在会议中，登录失败！");
    case kLoginFailNoConnection: return std::string("连接失败，请检查网络或服务器地址");
    case kLoginFailAccountInfo: return std::string("账户信息读取失败，请稍后再试。");
    default: return std::string("登录失败，请稍后再试。");
  }
}

// The LoginData made here is shared with NimboQenModel, so a change made through getLoginData is
// what the next sign-in step reads.
LoginModel::LoginModel() : loginData_(std::make_shared<LoginData>()), alive_(std::make_shared<bool>(true)) {
  NimboQenModel::setLoginData(loginData_);
  setLoginState(kLoginStateIdle);
  auto& center = foundation::NotificationCenter::defaultCenter();
  center.addObserver(this, netstate::kReachabilityChangedNotification,
                     [this](const foundation::Notification& n) {
                       const foundation::Value* v = n.value(netstate::kStatusKey);
                       // A missing status, or one that is not an integer, counts as 0, which
                       // reachabilityChanged takes as the network being gone.
                       const int32_t status = v != nullptr ? v->int32Value().value_or(0) : 0;
                       RunOnMain(alive_, [this, status] { reachabilityChanged(status); });
                     });
  // Each handler runs on the bridge queue: it copies what it needs and hands
  // it to the main queue.
  MtcSubscribeEvent(1375, this, [this](const foundation::Notification& n) {
    ShellLog("apsLoginResult");
    // The optional owns a full copy of the record, so the lambda does not depend on the
    // notification still being there when the main queue runs it.
    if (auto r = Record<TMtApsLoginErrcode_Api>(n, "TMtApsLoginErrcode_Api"))
      RunOnMain(alive_, [this, r] { apsLoginResult(*r); });
  });
  MtcSubscribeEvent(4071, this, [this](const foundation::Notification& n) {
    ShellLog("LoginModel:restGetPlatformAccountToken");
    if (auto r = Record<TRestErrorInfo_Api>(n, "TRestErrorInfo_Api"))
      RunOnMain(alive_, [this, r] { restGetPlatformAccountToken(*r); });
  });
  MtcSubscribeEvent(1402, this, [this](const foundation::Notification& n) {
    ShellLog("restPlatformApiLogin");
    if (auto r = Record<TRestErrorInfo_Api>(n, "TRestErrorInfo_Api"))
      RunOnMain(alive_, [this, r] { restPlatformApiLogin(*r); });
  });
  MtcSubscribeEvent(2109, this, [this](const foundation::Notification& n) {
    ShellLog("csvLoginResult");
    if (auto r = Int32(n, "EmRegFailedReason_Api"))
      RunOnMain(alive_, [this, r] { csvLoginResult(*r); });
  });
  MtcSubscribeEvent(6086, this, [this](const foundation::Notification& n) {
    ShellLog("restQueryUserInfo");
    const auto error = Record<TRestErrorInfo_Api>(n, "TRestErrorInfo_Api");
    const foundation::Value* v = n.value("TMTWbParse_Velt_EntUser_Api");
    // The size must match exactly before getBytes fills the structure. A reply that fails here
    // goes to accountInfoFailed instead of being dropped, because the sign-in waits for this
    // answer.
    if (!error || error->dwErrorId != kRestSuccess || v == nullptr ||
        v->size() != sizeof(TMTWbParse_Velt_EntUser_Api)) {
      const int32_t id = error ? static_cast<int32_t>(error->dwErrorId) : -1;
      ShellLog("LoginModel: the account information failed (error %d)", static_cast<int>(id));
      RunOnMain(alive_, [this] { accountInfoFailed("the platform's reply could not be read"); });
      return;
    }
    // Too large for a block's copy: shared.
    auto info = std::make_shared<TMTWbParse_Velt_EntUser_Api>();
    v->getBytes(info.get(), sizeof *info);
    RunOnMain(alive_, [this, info] { restGetAccountInfo(*info); });
  });
  MtcSubscribeEvent(2223, this, [this](const foundation::Notification& n) {
    ShellLog("receiveUserAnomalyNotify");
    if (auto r = Int32(n, "EmCvsErrorCode_Api"))
      RunOnMain(alive_, [this, r] { receiveUserAnomalyNotify(*r); });
  });
  readLastUserInformation();
}

// An event subscribed in the constructor must have its id in this list too. Unsubscribing comes
// first, so that no new work is queued while the rest is taken down.
LoginModel::~LoginModel() {
  for (u32 id : {1375u, 4071u, 1402u, 2109u, 6086u, 2223u}) MtcUnsubscribeEvent(id, this);
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
  // Work still queued with a weak copy finds it expired and leaves the captured this alone.
  alive_.reset();
  stopLoginTimer();
  stopLogoutTimer();
}

// ---- State ------------------------------------------------------------------------------------

void LoginModel::setLoginState(int32_t state) {
  ShellLog("Login,SetLoginState,oldState:%d,newState:%d", loginState_, state);
  loginState_ = state;
}

// Moves only when the state is still the expected one, so the first of two competing outcomes
// wins. A platform refusal that comes after the time-out finds the state idle, gets false, and is
// not reported a second time.
bool LoginModel::changeLoginState(int32_t from, int32_t to) {
  if (loginState_ != from) {
    ShellLog("Login,ChangeLoginState stop,oldState:%d,newState:%d", loginState_, to);
    return false;
  }
  ShellLog("Login,ChangeLoginState,oldState:%d,newState:%d", loginState_, to);
  loginState_ = to;
  return true;
}

// A result is stale after a cancel, or when no sign-in runs and the sign-in form is in front. Idle
// behind the main panel is not stale: there a late success is a reconnection and is let through.
bool LoginModel::staleResult() const {
  if (loginState_ == kLoginStateCancelled ||
      (loginState_ == kLoginStateIdle && viewControllerIsFirstResponse())) {
    ShellLog("_loginState == CancelLogin");
    return true;
  }
  return false;
}

// ---- Last user --------------------------------------------------------------------------------

void LoginModel::readLastUserInformation() {
  // Fills the shared object in place. Replacing it would leave NimboQenModel with the old one and
  // lose the version and model name that loginAps sends.
  lastuser::Account a = lastuser::Read();
  loginData_->userName = a.userName;
  loginData_->password = a.password;
  loginData_->isSavePassword = a.isSavePassword;
  loginData_->isAutoLogin = a.isAutoLogin;
  const auto automatic = ConfigFileController::getSystemSettingPathValueWithKey(kAutoConfigServerAddressKey);
  // Absent (the file is made after the login window on the first start) or
  // not a boolean: the setting's default, the platform's own host.
  loginData_->isAutoLoginAddress = !automatic || automatic->boolean().value_or(true);
  const auto address = ConfigFileController::getSystemSettingPathValueWithKey(kServerAddressKey);
  // An absent or non-text address becomes empty. setApsAddress uses it only when
  // isAutoLoginAddress is off.
  loginData_->address = address && address->string() != nullptr ? *address->string() : std::string();
}

// Called when a sign-in has succeeded and when a sign-out counted as the user's own completes,
// which may have cleared the password just before.
void LoginModel::saveLoginUserInformation() {
  // The answer comes on the login-user queue; the model may be gone by then.
  std::weak_ptr<bool> alive = alive_;
  lastuser::Save(*loginData_,
                 [this, alive] { RunOnMain(alive, [this] { passwordNotRemembered(); }); });
}

// Reports at most once for each model, although each later save may fail the same way. The flag is
// set even when no block is installed.
void LoginModel::passwordNotRemembered() {
  if (passwordNotRememberedReported_) return;
  passwordNotRememberedReported_ = true;
  if (passwordNotRememberedBlock) passwordNotRememberedBlock();
}

// ---- Signing in -------------------------------------------------------------------------------

bool LoginModel::isAutoLogin() const { return loginData_->isAutoLogin; }

void LoginModel::login(bool, bool) {
  RunOnMain(alive_, [this] {
    if (!NimboQenModel::getMtStarted()) {
      ShellLog("MtStarted :NO");
      return;
    }
    // Without this, a later signed-out result would count as the user's own, and logoutResult
    // would save the account and perhaps clear the password.
    logoutInitiative_ = false;
    runLogin();
  });
}

// Differs from login when there is no network: the caller gets the idle state through
// loginStateBlock, where runLogin would have called netWorkBlock.
void LoginModel::autoLogin() {
  RunOnMain(alive_, [this] {
    if (!NimboQenModel::getMtStarted()) {
      ShellLog("MtStarted :NO");
      return;
    }
    if (netstate::isEnableNetwork()) {
      runLogin();
    } else if (loginStateBlock) {
      loginStateBlock(kLoginStateIdle);
    }
  });
}

// Starts one attempt. The checks come before any change of state, so a refused start leaves a
// running attempt as it was. After a wrong password behind the main panel nothing starts until
// logoutWhenAutoLoginPasswordWrong clears the flag.
void LoginModel::runLogin() {
  if (isAutoLoginPasswordWrong_) return;
  if (!netstate::isEnableNetwork()) {
    if (netWorkBlock) netWorkBlock(false);
    return;
  }
  if (loginData_->userName.empty() || loginData_->password.empty()) return;
  // The access point takes 64 bytes of a password; a longer one cut there
  // would be another, wrong password.
  if (loginData_->password.size() > kPasswordMaxBytes) {
    ShellLog("login refused: the password is longer than %zu bytes", kPasswordMaxBytes);
    if (loginResultBlock) loginResultBlock(false, kLoginFailWrongPassword);
    return;
  }
  // The state must be set before the lookup starts, since addressResolved drops an answer that
  // comes in any other state.
  setLoginState(kLoginStateLoggingIn);
  apsAnswered_ = false;
  if (loginStateBlock) loginStateBlock(kLoginStateLoggingIn);
  setApsAddress();
  startLoginTimer();
}

void LoginModel::setApsAddress() {
  const std::string address =
      loginData_->isAutoLoginAddress ? appSettings().platformHost : loginData_->address;
  // Starts from an empty record, so the address of an earlier server cannot remain in it.
  tMtXApsServer_ = TMtXAPSvr_Api{};
  utf8text::Copy(tMtXApsServer_.achDomain, address, 128);
  // Gives each attempt its own number. If attempt 1 is cancelled during a slow lookup and attempt
  // 2 starts, the state is logging-in again, and only the number, 1 against 2, shows that the
  // first answer is old.
  const uint64_t generation = ++loginGeneration_;
  std::weak_ptr<bool> alive = alive_;
  // Read back from the record, so the name looked up is the one the record carries, even when the
  // copy had to cut it.
  const std::string host(tMtXApsServer_.achDomain);
  // The lookup blocks: a worker makes it, the main queue takes the answer.
  foundation::Queue::global().async([this, alive, generation, host] {
    // The worker uses no member: host and generation are copies, and this is used again only on
    // the main queue.
    uint32_t ip = 0;
    {
      foundation::BlockingRegion wait;
      ip = netstate::resolveIpv4(host);
    }
    RunOnMain(alive, [this, generation, ip] { addressResolved(generation, ip); });
  });
}

void LoginModel::addressResolved(uint64_t generation, uint32_t ip) {
  // The number catches a newer attempt; the state catches a cancel or a time-out with no newer
  // attempt after it.
  if (generation != loginGeneration_ || loginState_ != kLoginStateLoggingIn) {
    ShellLog("LoginModel: the address of an earlier sign-in resolved; dropped");
    return;
  }
  // Zero is a failed lookup. No request has gone out for this attempt yet, so there is nothing to
  // sign out of.
  if (ip == 0) {
    ShellLog("域名解析失败");
    setLoginState(kLoginStateIdle);
    if (loginPrepareBlock) loginPrepareBlock(false, true);
    return;
  }
  tMtXApsServer_.dwApsLoginIp = ip;
  tMtXApsServer_.bIsIpSvr = 1;
  // The access point is reached over HTTPS only, with the certificate checked.
  tMtXApsServer_.nReserved = 1;
  loginAps();
}

void LoginModel::loginAps() {
  CMtEntityCtrl* e = Entity();
  if (e == nullptr) return;
  // An earlier session at the access point is ended before the server list changes. The list must
  // be set before the sign-in command, whose parameters carry no address.
  e->GetLoginCtrl()->LogoutApsSvrCmd();
  auto list = std::make_unique<TMtXAPSvrList_Api>();
  *list = TMtXAPSvrList_Api{};
  list->atSrvAddrList[0] = tMtXApsServer_;
  list->bySrvAddrListNum = 1;
  e->GetConfigCtrl()->SetAPSListCfgCmd(list.get(), kSession);
  TMtApsLoginParam_Api param{};
  utf8text::Copy(param.achUserName, loginData_->userName, 64);
  utf8text::Copy(param.achPassword, loginData_->password, kPasswordMaxBytes);
  utf8text::Copy(param.achSoftwareVer, loginData_->version, 64);
  utf8text::Copy(param.achModelName, loginData_->modelName, 32);
  e->GetLoginCtrl()->LoginApsSvrCmd(param);
  memset(param.achPassword, 0, sizeof param.achPassword);
}

void LoginModel::apsLoginResult(const TMtApsLoginErrcode_Api& r) {
  if (staleResult()) return;
  // A refusal counts as an answer too: loginTimeout uses this flag to decide whether an access
  // point request is still open and has to be given up.
  apsAnswered_ = true;
  if (r.bIsSucess) {
    if (r.dwApsErrcode == kApsChangeGk) {
      ShellLog("apsLoginResult emLoginAPS_CHANGE_GK ");
      return;
    }
    if (r.dwApsErrcode == kApsChangeApsFail) {
      ShellLog("apsLoginResult emLoginAPS_CHANGE_APS_FAIL ");
      return;
    }
    ShellLog("登录aps成功");
    CMtEntityCtrl* e = Entity();
    if (e == nullptr) return;
    TMtPlatformApiAddr_Api addr{};
    e->GetConfigCtrl()->GetPlatformApiRt(&addr, kSession);
    // Covers both the token request and the platform sign-in after it. A failed token or any
    // answer to the sign-in clears it; a token that arrives does not, because the second request
    // follows at once.
    platformWaiting_ = true;
    e->GetMeetingCtrl()->RestGetPlatformAccountTokenReq(Dotted(addr.dwIp).c_str());
    return;
  }
  ShellLog("登录aps失败,bSucess:%d,dwHttpErrcode:%d,dwApsErroce:%d", 0, static_cast<int>(r.dwHttpErrcode),
           static_cast<int>(r.dwApsErrcode));
  // Only a sign-in in progress can fail here; in another state the refusal is logged and dropped.
  if (!changeLoginState(kLoginStateLoggingIn, kLoginStateIdle)) return;
  const bool mainPanelInFront = !viewControllerIsFirstResponse();
  // With HTTP status 200 the access point's own code counts: 22002 is reported as 22002, and 0 as
  // the generic failure. With another status only 22007 and the connection codes get through, and
  // the rest stay generic.
  uint64_t code = kLoginFailGeneric;
  if (r.dwHttpErrcode == 200) {
    // Behind the main panel the sign-in runs without the user, so a wrong password must stop
    // further attempts. With the form in front the user can correct it, and the flag stays off.
    if (r.dwApsErrcode == 22002 && mainPanelInFront) isAutoLoginPasswordWrong_ = true;
    code = r.dwApsErrcode != 0 ? r.dwApsErrcode : kLoginFailGeneric;
  } else if (r.dwApsErrcode == 22007) {
    if (mainPanelInFront) isAutoLoginPasswordWrong_ = true;
    code = 22007;
  } else if (r.dwApsErrcode >= kLoginFailNoConnection && r.dwApsErrcode <= kLoginFailNoReply) {
    // No reply at all: the code says what the connection met.
    code = r.dwApsErrcode;
  }
  loginFailed(code);
}

void LoginModel::restGetPlatformAccountToken(const TRestErrorInfo_Api& error) {
  if (staleResult()) return;
  if (error.dwErrorId != kRestSuccess) {
    platformWaiting_ = false;
    ShellLog("平台tocken失败,dwErrorID:%d", static_cast<int>(error.dwErrorId));
    // A refusal is an answer: the time-out is for silence only.
    if (changeLoginState(kLoginStateLoggingIn, kLoginStateIdle)) loginFailed(kLoginFailGeneric);
    return;
  }
  ShellLog("平台tocken成功");
  CMtEntityCtrl* e = Entity();
  if (e == nullptr) return;
  TMTMicroBlogLogin_Api login{};
  utf8text::Copy(login.achUserName, loginData_->userName, 48);
  utf8text::Copy(login.achPassword, loginData_->password, kPasswordMaxBytes);
  e->GetLoginCtrl()->LoginPlatformAPIReq(&login);
  memset(login.achPassword, 0, sizeof login.achPassword);
}

// Sends the registration; the answer comes as event 2109 and goes to csvLoginResult.
// reLoginCsvByLoginAtOtherDevice calls this alone and so repeats only the last step of the chain.
void LoginModel::loginCsv() {
  CMtEntityCtrl* e = Entity();
  if (e == nullptr) return;
  TNetAddr_Api addr{};
  e->GetConfigCtrl()->GetCsvRt(&addr, kSession);
  TMtRegistCsvInfo_Api info{};
  utf8text::Copy(info.achDeviceType, NimboQenModel::getMtTerminalTypeName(), 64);
  utf8text::Copy(info.achVersion, NimboQenModel::getMtAppVersion(), 64);
  info.bForceRegister = 1;
  e->GetConfigCtrl()->LoginCsvCmd(&addr, &info, kSession);
}

void LoginModel::restPlatformApiLogin(const TRestErrorInfo_Api& error) {
  if (staleResult()) return;
  // Cleared for success and refusal alike, since either one ends the wait for the platform.
  platformWaiting_ = false;
  if (error.dwErrorId != kRestSuccess) {
    ShellLog("平台登录失败:%d", static_cast<int>(error.dwErrorId));
    NimboQenModel::setLoginPlatformApiSuccess(false);
    if (changeLoginState(kLoginStateLoggingIn, kLoginStateIdle)) loginFailed(kLoginFailGeneric);
    return;
  }
  ShellLog("平台登录成功");
  NimboQenModel::setLoginPlatformApiSuccess(true);
  CMtEntityCtrl* e = Entity();
  if (e == nullptr) return;
  auto account = std::make_unique<TMTAccountManagerSystem_Api>();
  *account = TMTAccountManagerSystem_Api{};
  utf8text::Copy(account->achUserName, loginData_->userName, 64);
  // Both marks are set before the two requests go out, as the answers may come in either order. A
  // registration that comes first is parked in csvSignedInWaiting_ and finished by
  // restGetAccountInfo; account information that comes first leaves kRead, and csvLoginResult
  // finishes.
  accountStep_ = AccountStep::kAsked;
  csvSignedInWaiting_ = false;
  e->GetRmtContactCtrl()->RestGetAccountInfoReq(account.get(), kSession);
  loginCsv();
}

void LoginModel::csvLoginResult(int32_t reason) {
  if (staleResult()) {
    // Nothing shows a registration now (the form in front, or a cancel):
    // a retry of the service's own must not stay registered behind it.
    if (reason == kRegSignedIn) logoutCsv();
    return;
  }
  if (reason == kRegSignedOut) {
    ShellLog("csv注销成功");
    logoutResult();
    return;
  }
  if (reason == kRegSignedIn) {
    if (accountStep_ == AccountStep::kAsked) {
      ShellLog("csv登录成功; the account information is awaited");
      csvSignedInWaiting_ = true;
      return;
    }
    // The account information failed while the registration was under way. The failure has been
    // dealt with already, so the late registration is undone and not shown as a success.
    if (accountStep_ == AccountStep::kFailed) {
      ShellLog("csv登录成功 after the sign-in failed; signed out");
      logoutCsv();
      return;
    }
    csvSignedIn();
    return;
  }
  ShellLog("csv登录失败,emRegFailedReason=%d,", reason);
  csvSignedInWaiting_ = false;
  // The result is not checked: a registration lost while signed in is reported as well, and the
  // state then stays as it is.
  changeLoginState(kLoginStateLoggingIn, kLoginStateIdle);
  // Going through 32 unsigned bits keeps a negative reason within 32 bits: -1 becomes 4294967295
  // and is not sign-extended to 64 bits.
  loginFailed(static_cast<uint64_t>(static_cast<uint32_t>(reason)));
}

// The one place where a sign-in counts as done. The block runs before the state changes, so code
// called from it still finds the old state.
void LoginModel::csvSignedIn() {
  ShellLog("csv登录成功");
  if (loginResultBlock) loginResultBlock(true, 100);
  stopLoginTimer();
  saveLoginUserInformation();
  // Idle is accepted as well as logging-in: behind the main panel a reconnection may succeed after
  // the time-out has set the state to idle. A sign-out in progress is not overwritten.
  if (loginState_ == kLoginStateIdle || loginState_ == kLoginStateLoggingIn) {
    ShellLog("Login,ChangeLoginStates,oldState:%d,oldState1:%d,newState:%d", 1, 0, 3);
    loginState_ = kLoginStateLoggedIn;
  } else {
    ShellLog("Login,ChangeLoginStates stop,oldState:%d,oldState1:%d,newState:%d", 1, loginState_, 3);
  }
}

// Callers settle the state first, because the last test here depends on it. That test runs after
// the block and so sees the state and the front view as the block left them.
void LoginModel::loginFailed(uint64_t code) {
  if (loginResultBlock) loginResultBlock(false, code);
  stopLoginTimer();
  // With the form in front nothing later is shown (the stale-result rule),
  // so what the steps opened ends here, or a retry of the stack's own would
  // sign in behind a form that says failed. With the main panel in front a
  // later result is shown, and those retries are the reconnection.
  if (loginState_ == kLoginStateIdle && viewControllerIsFirstResponse()) logoutServers();
}

// Does not set virtualRoomId: restGetAccountInfo adds it from the access point's user record.
void LoginModel::translateMicroBlogInfo(const TMTWbParse_Velt_EntUser_Api& info, ContactData* data) {
  data->stid = utf8text::FromArray(info.achStid);
  data->jid = utf8text::FromArray(info.achJid);
  data->account = utf8text::FromArray(info.achAccount);
  data->email = utf8text::FromArray(info.achEntMail);
  data->e164 = utf8text::FromArray(info.achE164);
  data->mobileNumber = utf8text::FromArray(info.achMobileNum);
  data->userDomainStid = utf8text::FromArray(info.achUserDomainStid);
  data->userDomainName = utf8text::FromArray(info.achUserDomainName);
  data->deviceType = utf8text::FromArray(info.achDeviceType);
  data->name = utf8text::FromArray(info.achEntName);
  data->brief = utf8text::FromArray(info.achBrief);
}

void LoginModel::restGetAccountInfo(const TMTWbParse_Velt_EntUser_Api& info) {
  CMtEntityCtrl* e = Entity();
  if (e == nullptr) return;
  TMTUserInfoFromAps_Api user{};
  e->GetConfigCtrl()->GetUserInfoFromApsRt(&user, kSession);
  // Compares the platform's account with the one the access point signed in, up to the size of the
  // array, so a missing terminator does not run past it. Another account's details must not be
  // published.
  if (strncmp(user.achStid, info.achStid, sizeof user.achStid) != 0) {
    accountInfoFailed("the account information is another account's");
    return;
  }
  // A good reply after a failed one is dropped, because that failure has already ended the
  // sign-in.
  if (accountStep_ == AccountStep::kFailed) return;
  accountStep_ = AccountStep::kRead;
  ShellLog("设置登录账户的详细信息");
  auto data = std::make_shared<ContactData>();
  translateMicroBlogInfo(info, data.get());
  data->virtualRoomId = utf8text::FromArray(user.achVirtualRoomId);
  // Published only when completely filled: other threads may read it from here on, and they get it
  // as const.
  NimboQenModel::setLoginUserContactData(data);
  if (getLoginUserInfoBlock) getLoginUserInfoBlock(true);
  if (csvSignedInWaiting_) {
    csvSignedInWaiting_ = false;
    // The sign-in may have been cancelled while the registration was parked, so the test is made
    // again before success is reported.
    if (!staleResult()) csvSignedIn();
  }
}

void LoginModel::accountInfoFailed(const char* why) {
  if (accountStep_ != AccountStep::kAsked) {
    ShellLog("LoginModel: account information (%s) outside a sign-in; dropped", why);
    return;
  }
  // Set before the stale test below, so that a registration still under way is signed out by
  // csvLoginResult when it arrives.
  accountStep_ = AccountStep::kFailed;
  csvSignedInWaiting_ = false;
  ShellLog("账户信息读取失败: %s", why);
  if (staleResult()) return;
  if (!changeLoginState(kLoginStateLoggingIn, kLoginStateIdle)) return;
  // With the form in front this signs out of the servers itself, which is why the test below
  // covers only the other case.
  loginFailed(kLoginFailAccountInfo);
  // Nothing retries the account information: behind the panel too the
  // sign-in ends here, and what it opened with it.
  if (!viewControllerIsFirstResponse()) logoutServers();
}

// Only tells the interface, with the first argument true where logoutResult passes false. The
// state stays as it is and no sign-out is sent.
void LoginModel::receiveUserAnomalyNotify(int32_t) {
  if (logoutResultBlock) logoutResultBlock(true, false);
}

// ---- Cancelling and signing out ---------------------------------------------------------------

void LoginModel::cancelLogin() {
  RunOnMain(alive_, [this] {
    if (loginState_ != kLoginStateLoggingIn) {
      ShellLog("Login,ChangeLoginState stop,oldState:%d,newState:%d", loginState_, kLoginStateCancelled);
      return;
    }
    // The state changes before the sign-outs go out, so the signed-out notice they cause is stale
    // and is not shown as a sign-out.
    changeLoginState(kLoginStateLoggingIn, kLoginStateCancelled);
    stopLoginTimer();
    logoutServers();
  });
}

void LoginModel::logoutCsv() {
  CMtEntityCtrl* e = Entity();
  if (e == nullptr) return;
  TNetAddr_Api addr{};
  e->GetConfigCtrl()->GetCsvRt(&addr, kSession);
  e->GetConfigCtrl()->LogoutCsvCmd(&addr, kSession);
}

// Ends the sessions in the reverse order of the sign-in: signalling service, platform, access
// point. It leaves loginState_ to the caller and is called at whatever point the chain had
// reached.
void LoginModel::logoutServers() {
  logoutCsv();
  if (CMtEntityCtrl* e = Entity()) e->GetLoginCtrl()->RestPlatformAPILogOutCmd();
  NimboQenModel::setLoginPlatformApiSuccess(false);
  if (CMtEntityCtrl* e = Entity()) e->GetLoginCtrl()->LogoutApsSvrCmd();
}

void LoginModel::logoutAllServer() {
  logoutServers();
  // Signing-out is not a stale state, so the service's reason 90 still gets through to
  // logoutResult.
  setLoginState(kLoginStateLoggingOut);
}

// A user's sign-out completes at once. A system one waits for the service's answer, unless there
// is no network and no answer can come. While the wrong-password flag is set nothing is done.
void LoginModel::logout(bool byUser, bool) {
  RunOnMain(alive_, [this, byUser] {
    if (!NimboQenModel::getMtStarted()) {
      ShellLog("MtStarted :NO");
      return;
    }
    if (isAutoLoginPasswordWrong_) return;
    logoutInitiative_ = byUser;
    logoutAllServer();
    if (byUser) startLogoutTimer();
    if (!netstate::isEnableNetwork()) {
      logoutResult();
      return;
    }
    // A system logout completes with the signalling service's reason 90.
    if (!byUser) return;
    if (loginState_ == kLoginStateIdle || loginState_ == kLoginStateLoggingIn ||
        loginState_ == kLoginStateLoggingOut)
      logoutResult();
  });
}

void LoginModel::logoutResult() {
  stopLogoutTimer();
  setLoginState(kLoginStateIdle);
  if (logoutResultBlock) logoutResultBlock(false, logoutInitiative_);
  if (logoutInitiative_) {
    // Cleared before the save, so the store is not given a password the user does not want kept.
    // After a system sign-out it stays in memory, because the sign-in after a network change needs
    // it.
    if (!loginData_->isSavePassword) loginData_->clearPassword();
    saveLoginUserInformation();
  }
}

void LoginModel::logoutWhenAutoLoginPasswordWrong() {
  RunOnMain(alive_, [this] {
    // Makes logoutResult treat this as the user's own sign-out, so the account is saved and an
    // unremembered password is cleared.
    logoutInitiative_ = true;
    isAutoLoginPasswordWrong_ = false;
    // The form comes back: nothing of the refused sign-in may run behind it.
    logoutServers();
    logoutResult();
  });
}

void LoginModel::reLoginCsvByLoginAtOtherDevice() {
  RunOnMain(alive_, [this] { loginCsv(); });
}

// ---- Timers and the network -------------------------------------------------------------------

void LoginModel::startLoginTimer() {
  // A running timer is kept: a second attempt started during the first has only the rest of the
  // first one's time.
  if (loginTimeoutTimer_) return;
  std::weak_ptr<bool> alive = alive_;
  loginTimeoutTimer_ = foundation::Timer::schedule(
      foundation::Queue::main(), kLoginTimeout, false,
      [this, alive](foundation::Timer&) {
        if (alive.lock()) loginTimeout();
      },
      "login timeout");
}

// Does nothing without a timer. The reset is what lets startLoginTimer make a new one.
void LoginModel::stopLoginTimer() {
  if (!loginTimeoutTimer_) return;
  loginTimeoutTimer_->invalidate();
  loginTimeoutTimer_.reset();
}

void LoginModel::startLogoutTimer() {
  if (logoutTimeoutTimer_) return;
  std::weak_ptr<bool> alive = alive_;
  logoutTimeoutTimer_ = foundation::Timer::schedule(
      foundation::Queue::main(), kLogoutTimeout, false,
      [this, alive](foundation::Timer&) {
        // Silence counts as signed out: the state goes back to idle and the interface is told as
        // after an answer.
        if (alive.lock()) logoutResult();
      },
      "logout timeout");
}

void LoginModel::stopLogoutTimer() {
  if (!logoutTimeoutTimer_) return;
  logoutTimeoutTimer_->invalidate();
  logoutTimeoutTimer_.reset();
}

void LoginModel::loginTimeout() {
  stopLoginTimer();
  // Idle is set before loginFailed, whose sign-out behind the form depends on that state.
  setLoginState(kLoginStateIdle);
  // Read before loginFailed runs the interface's block.
  const bool apsWaiting = !apsAnswered_;
  loginFailed(kLoginFailGeneric);
  // Given up on, the access point's request ends here, its connection with
  // it (a server dripping its reply would keep it); with the form in front
  // loginFailed signed out of everything already.
  if (apsWaiting && !viewControllerIsFirstResponse()) {
    ShellLog("LoginModel: no answer of the access point within the time-out; its request given up");
    if (CMtEntityCtrl* e = Entity()) e->GetLoginCtrl()->LogoutApsSvrCmd();
  }
  // The token and platform-login steps the same: the platform's sign-out
  // cancels a request of theirs still waiting.
  if (platformWaiting_ && !viewControllerIsFirstResponse()) {
    ShellLog("LoginModel: no answer of the platform within the time-out; its requests given up");
    if (CMtEntityCtrl* e = Entity()) e->GetLoginCtrl()->RestPlatformAPILogOutCmd();
    NimboQenModel::setLoginPlatformApiSuccess(false);
  }
  platformWaiting_ = false;
}

void LoginModel::reachabilityChanged(int32_t status) {
  ShellLog("LoginModel reachabilityChanged _lastNetworkStatus:%d", lastNetworkStatus_);
  ShellLog("LoginModel reachabilityChanged currentStatus:%d", status);
  // With the form in front, or after a wrong password, nothing signs in by itself. An attempt
  // under way is ended now instead of waiting out its time.
  if (viewControllerIsFirstResponse() || isAutoLoginPasswordWrong_) {
    if (loginTimeoutTimer_) loginTimeout();
    lastNetworkStatus_ = status;
    return;
  }
  if (status != 0) {
    // Any change to a usable network rebuilds the sessions: a system sign-out, then a sign-in
    // after the delay. As a system sign-out it keeps the password that the sign-in needs.
    logout(false, false);
    std::weak_ptr<bool> alive = alive_;
    foundation::Queue::main().after(kReloginDelay, [this, alive] {
      if (alive.lock()) login(false, false);
    });
  } else {
    if (netWorkBlock) netWorkBlock(false);
    // Stopped so that the lost network is not followed by a sign-in failure from the time-out.
    stopLoginTimer();
    logout(false, false);
  }
  lastNetworkStatus_ = status;
}
